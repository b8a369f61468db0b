# cmake --install of the built tree, then a consumer project configured with
# find_package(fdmatch), built and run.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${INSTALL_PREFIX} ${CONSUMER_BUILD})
run(${CMAKE_COMMAND} --install ${FDMATCH_BINARY_DIR} --prefix ${INSTALL_PREFIX})
foreach(header fdmatch/matching/match_pass.h fdmatch/polygon/polygon_reader.h)
  if(NOT EXISTS ${INSTALL_PREFIX}/include/${header})
    message(FATAL_ERROR "not installed: include/${header}")
  endif()
endforeach()
run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${CONSUMER_BUILD}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${INSTALL_PREFIX}
  "-DCMAKE_CXX_FLAGS=${CONSUMER_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_FLAGS}")
run(${CMAKE_COMMAND} --build ${CONSUMER_BUILD})
execute_process(COMMAND ${CONSUMER_BUILD}/consumer ${FIXTURES}/e2e/square_side_10.txt
  RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "best 0 0\n")
  message(FATAL_ERROR "the consumer printed '${out}' (status ${status})")
endif()
