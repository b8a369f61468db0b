# fdmatch_layer(NAME SOURCES ... [DEPENDS layer targets ...]
#               [PRIVATE_DEPENDS targets ...] [APART])
#
# A layer of the library: an object library compiled once, a static library
# of those objects for the fronts and the tests, and an include root of its
# own (PROJECT_BINARY_DIR/layers/NAME, holding NAME as a link to src/NAME),
# so that "NAME/x.h" is found only by targets that link the layer. DEPENDS
# are the layers (or other targets) its headers and sources include;
# PRIVATE_DEPENDS are seen by its sources alone, never by a caller (GDAL for
# the formats). The objects of every layer also make up libfdmatch, but for
# an APART layer's (one that needs what libfdmatch must not, as GDAL).
# Every layer's objects are position-independent, so that libfdmatch, static
# too, links into a shared object; no function of the library is replaced
# from outside it, so calls within it are inlined as in an executable.
function(fdmatch_include_root name out)
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(fdmatch_layer name)
  cmake_parse_arguments(LAYER "APART" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  fdmatch_include_root(${name} root)

  add_library(fdmatch_${name}_objects OBJECT ${LAYER_SOURCES})
  target_include_directories(fdmatch_${name}_objects PRIVATE ${root})
  target_link_libraries(fdmatch_${name}_objects
    PRIVATE ${LAYER_DEPENDS} ${LAYER_PRIVATE_DEPENDS} fdmatch_warnings)
  set_target_properties(fdmatch_${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(fdmatch_${name}_objects PRIVATE -fno-semantic-interposition)

  add_library(fdmatch_${name} STATIC $<TARGET_OBJECTS:fdmatch_${name}_objects>)
  target_include_directories(fdmatch_${name} PUBLIC ${root})
  target_link_libraries(fdmatch_${name} PUBLIC ${LAYER_DEPENDS} PRIVATE ${LAYER_PRIVATE_DEPENDS})

  if(NOT LAYER_APART)
    set_property(GLOBAL APPEND PROPERTY FDMATCH_LAYERS ${name})
  endif()
endfunction()
