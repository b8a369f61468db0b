# The layering, proved when the build is configured: for each layer (and
# each front), a source that includes a header of a layer it may not see
# must fail to compile with that target's include paths, and one that
# includes a header of a layer below it must compile, so that the check
# cannot pass with every include failing. The include paths are read from
# the targets themselves, as the build compiles them. A case that passed is
# not compiled again until the target's include paths change.

# The include directories a source of `target` is compiled with (or, with
# `as_user`, a source of a target that links it): its own, and the interface
# ones of everything it links, followed down, as they are in this tree.
function(fdmatch_include_paths target as_user out)
  set(paths)
  set(seen)
  set(pending ${target})
  if(as_user)
    set(first FALSE)
  else()
    set(first TRUE)
  endif()
  while(pending)
    list(POP_FRONT pending t)
    if(t MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(t ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    if(first AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(dirs ${t} INCLUDE_DIRECTORIES)
      get_target_property(links ${t} LINK_LIBRARIES)
    else()
      get_target_property(dirs ${t} INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(links ${t} INTERFACE_LINK_LIBRARIES)
    endif()
    set(first FALSE)
    if(dirs)
      list(APPEND paths ${dirs})
    endif()
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  list(TRANSFORM paths REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1")
  list(FILTER paths EXCLUDE REGEX "^\\$<INSTALL_INTERFACE:")
  list(REMOVE_DUPLICATES paths)
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# fdmatch_check_includes(TARGET t [AS_USER] ALLOWED header FORBIDDEN header...)
function(fdmatch_check_includes)
  cmake_parse_arguments(CHECK "AS_USER" "TARGET;ALLOWED" "FORBIDDEN" ${ARGN})
  if(NOT TARGET ${CHECK_TARGET})
    return()
  endif()
  fdmatch_include_paths(${CHECK_TARGET} "${CHECK_AS_USER}" paths)
  set(dir ${PROJECT_BINARY_DIR}/layer_check/${CHECK_TARGET})
  set(cases "${CHECK_ALLOWED}:TRUE")
  foreach(header IN LISTS CHECK_FORBIDDEN)
    list(APPEND cases "${header}:FALSE")
  endforeach()
  foreach(case IN LISTS cases)
    string(REPLACE ":" ";" case "${case}")
    list(GET case 0 header)
    list(GET case 1 expected)
    string(MAKE_C_IDENTIFIER "${header}" name)
    string(SHA1 signature "${CMAKE_CXX_COMPILER}|${paths}|${header}|${expected}")
    set(passed FDMATCH_LAYER_CHECK_${CHECK_TARGET}_${name})
    if("${${passed}}" STREQUAL "${signature}")
      continue()
    endif()
    file(WRITE ${dir}/${name}.cpp "#include \"${header}\"\nint fdmatch_layer_check_${name};\n")
    try_compile(compiled ${dir}/${name}
      SOURCES ${dir}/${name}.cpp
      CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${paths}" "-DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY"
      CXX_STANDARD 17
      OUTPUT_VARIABLE log)
    if(compiled AND NOT expected)
      message(FATAL_ERROR "layering: ${CHECK_TARGET} compiles with #include \"${header}\", a layer it may not see")
    elseif(NOT compiled AND expected)
      message(FATAL_ERROR "layering: ${CHECK_TARGET} does not compile with #include \"${header}\", a layer below it\n${log}")
    endif()
    set(${passed} ${signature} CACHE INTERNAL "the layering case passed for these include paths")
  endforeach()
endfunction()

set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# One header of each layer and front, bottom up.
set(common_h common/fdmatch_error.h)
set(polygon_h polygon/polygon_store.h)
set(contour_h contour/resample.h)
set(matrix_h matrix/matrix.h)
set(estimate_h estimate/angle.h)
set(matching_h matching/match_pass.h)
set(catalog_h catalog/assignment.h)
set(formats_h formats/vector_format.h)
set(driver_h driver/thread_count.h)
set(tools_h tools/command_line.h)

fdmatch_check_includes(TARGET fdmatch_common_objects ALLOWED fdmatch/fdmatch.h
  FORBIDDEN ${polygon_h} ${matrix_h})
fdmatch_check_includes(TARGET fdmatch_polygon_objects ALLOWED ${common_h}
  FORBIDDEN ${contour_h} ${matrix_h})
fdmatch_check_includes(TARGET fdmatch_contour_objects ALLOWED ${polygon_h}
  FORBIDDEN ${matrix_h} ${estimate_h})
fdmatch_check_includes(TARGET fdmatch_matrix_objects ALLOWED ${common_h}
  FORBIDDEN ${polygon_h} ${contour_h} ${estimate_h})
fdmatch_check_includes(TARGET fdmatch_estimate_objects ALLOWED ${matrix_h}
  FORBIDDEN ${contour_h} ${matching_h} ${catalog_h})
fdmatch_check_includes(TARGET fdmatch_matching_objects ALLOWED ${contour_h}
  FORBIDDEN ${catalog_h} ${formats_h} ${driver_h})
fdmatch_check_includes(TARGET fdmatch_catalog_objects ALLOWED ${estimate_h}
  FORBIDDEN ${matching_h} ${formats_h} ${tools_h})
fdmatch_check_includes(TARGET fdmatch_formats_objects ALLOWED ${polygon_h}
  FORBIDDEN ${catalog_h} ${driver_h} ${tools_h})
fdmatch_check_includes(TARGET fdmatch_driver ALLOWED ${matching_h}
  FORBIDDEN ${catalog_h} ${formats_h} ${tools_h})
fdmatch_check_includes(TARGET fdmatch_tools_lib ALLOWED ${matching_h}
  FORBIDDEN ${formats_h} ${catalog_h} ${driver_h})
fdmatch_check_includes(TARGET fdmatch_tools_commands ALLOWED ${formats_h}
  FORBIDDEN ${catalog_h} ${driver_h})
fdmatch_check_includes(TARGET fdmatch_tools_match ALLOWED ${catalog_h}
  FORBIDDEN ${driver_h})
# What links libfdmatch, as the tests of the public face do, sees the public
# headers alone.
fdmatch_check_includes(TARGET fdmatch_library AS_USER ALLOWED fdmatch/fdmatch.h
  FORBIDDEN ${common_h} ${catalog_h})
