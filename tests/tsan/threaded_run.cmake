# Runs fdmatch on the bundled examples at 1, 2 and 7 threads and fails when
# a run fails (a race halts it under ThreadSanitizer), writes to standard
# error, or writes a byte of its console or listings unlike the run on one
# thread.
#
#   cmake -DFDMATCH=... -DEXAMPLES=... -DWORK=... -P threaded_run.cmake
set(outputs console.txt a.dat b.dat c.dat d.dat out.dat out1.dat x.dat y.dat)
foreach(threads 1 2 7)
  set(dir ${WORK}/${threads})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/names.txt "${EXAMPLES}/map.txt\n${EXAMPLES}/candidates.txt\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env FDMATCH_THREADS=${threads} ${FDMATCH}
    WORKING_DIRECTORY ${dir}
    INPUT_FILE ${dir}/names.txt OUTPUT_FILE ${dir}/console.txt ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "fdmatch on ${threads} threads: exit ${status}\n${errors}")
  endif()
  if(NOT threads EQUAL 1)
    foreach(name IN LISTS outputs)
      file(SHA256 ${WORK}/1/${name} serial)
      file(SHA256 ${dir}/${name} threaded)
      if(NOT serial STREQUAL threaded)
        message(FATAL_ERROR "${name} on ${threads} threads differs from the run on one")
      endif()
    endforeach()
  endif()
endforeach()
