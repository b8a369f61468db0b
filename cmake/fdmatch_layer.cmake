# fdmatch_layer(NAME SOURCES ... [DEPENDS layer targets ...])
#
# A layer of the library: an object library compiled once, a static library
# of those objects for the fronts and the tests, and an include root of its
# own (PROJECT_BINARY_DIR/layers/NAME, holding NAME as a link to src/NAME),
# so that "NAME/x.h" is found only by targets that link the layer. The
# objects of every layer also make up libfdmatch.
function(fdmatch_include_root name out)
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(fdmatch_layer name)
  cmake_parse_arguments(LAYER "" "" "SOURCES;DEPENDS" ${ARGN})
  fdmatch_include_root(${name} root)

  add_library(fdmatch_${name}_objects OBJECT ${LAYER_SOURCES})
  target_include_directories(fdmatch_${name}_objects PRIVATE ${root})
  target_link_libraries(fdmatch_${name}_objects PRIVATE ${LAYER_DEPENDS} fdmatch_warnings)

  add_library(fdmatch_${name} STATIC $<TARGET_OBJECTS:fdmatch_${name}_objects>)
  target_include_directories(fdmatch_${name} PUBLIC ${root})
  target_link_libraries(fdmatch_${name} PUBLIC ${LAYER_DEPENDS})

  set_property(GLOBAL APPEND PROPERTY FDMATCH_LAYERS ${name})
endfunction()
