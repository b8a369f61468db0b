# libfdmatch: the objects of every layer as one library (static by default,
# shared with BUILD_SHARED_LIBS), installed with its headers under
# include/fdmatch/ and a CMake package: find_package(fdmatch) gives
# fdmatch::fdmatch.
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
  SOVERSION ${PROJECT_VERSION_MAJOR})
target_include_directories(fdmatch_library INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/fdmatch>)
target_compile_features(fdmatch_library INTERFACE cxx_std_17)

foreach(layer IN LISTS fdmatch_layers)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${layer}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fdmatch/${layer}
    FILES_MATCHING PATTERN "*.h")
endforeach()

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
