# libfdmatch: the objects of every layer as one library (static by default,
# shared with BUILD_SHARED_LIBS; position-independent either way), installed
# with the public headers alone (include/fdmatch/, whose fdmatch.h includes
# the rest), a CMake package (find_package(fdmatch) gives fdmatch::fdmatch)
# and a pkg-config file (pkg-config --cflags --libs fdmatch). The layers'
# headers are the library's own and are not installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

get_property(fdmatch_layers GLOBAL PROPERTY FDMATCH_LAYERS)
set(fdmatch_objects)
foreach(layer IN LISTS fdmatch_layers)
  list(APPEND fdmatch_objects $<TARGET_OBJECTS:fdmatch_${layer}_objects>)
endforeach()

add_library(fdmatch_library ${fdmatch_objects})
add_library(fdmatch::fdmatch ALIAS fdmatch_library)
set_target_properties(fdmatch_library PROPERTIES
  OUTPUT_NAME fdmatch
  EXPORT_NAME fdmatch
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  POSITION_INDEPENDENT_CODE ON)
target_include_directories(fdmatch_library INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(fdmatch_library INTERFACE cxx_std_17)
# The catalogue matcher runs its candidates on threads of its own.
find_package(Threads REQUIRED)
target_link_libraries(fdmatch_library PUBLIC Threads::Threads)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/fdmatch
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

install(TARGETS fdmatch_library EXPORT fdmatch_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT fdmatch_targets
  NAMESPACE fdmatch::
  FILE fdmatch-targets.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fdmatch)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/fdmatch-config.cmake.in
  ${PROJECT_BINARY_DIR}/fdmatch-config.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fdmatch)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/fdmatch-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/fdmatch-config.cmake
  ${PROJECT_BINARY_DIR}/fdmatch-config-version.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fdmatch)

# The pkg-config file names the library and the threads it needs (a static
# link needs nothing more), its paths relative to where it is installed, so
# that an installation moved or made with --prefix still finds itself.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(fdmatch_pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH fdmatch_pc_up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" fdmatch_pc_up "${fdmatch_pc_up}")
  set(fdmatch_pc_prefix "\${pcfiledir}/${fdmatch_pc_up}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(fdmatch_pc_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(fdmatch_pc_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/fdmatch.pc.in ${PROJECT_BINARY_DIR}/fdmatch.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/fdmatch.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
