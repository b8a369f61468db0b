# cmake --install of the built tree, then three programs of their own built
# against that installation alone: a consumer project configured with
# find_package(fdmatch); a shared object that links the static library and
# a program that loads it; and the consumer built again from the flags
# pkg-config gives.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

function(expect_output program expected)
  execute_process(COMMAND ${program} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${program} printed '${out}' (status ${status}), not '${expected}'\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${INSTALL_PREFIX} ${CONSUMER_BUILD} ${SHARED_BUILD})
run(${CMAKE_COMMAND} --install ${FDMATCH_BINARY_DIR} --prefix ${INSTALL_PREFIX})

# The public headers are installed, every one, and nothing else is.
file(GLOB_RECURSE public RELATIVE ${PUBLIC_HEADERS} ${PUBLIC_HEADERS}/*)
file(GLOB_RECURSE installed RELATIVE ${INSTALL_PREFIX}/include ${INSTALL_PREFIX}/include/*)
list(TRANSFORM public PREPEND fdmatch/)
list(SORT public)
list(SORT installed)
cmake_policy(SET CMP0057 NEW)
if(NOT "fdmatch/fdmatch.h" IN_LIST installed OR NOT "${installed}" STREQUAL "${public}")
  message(FATAL_ERROR "installed headers: ${installed}\nthe public ones: ${public}")
endif()
foreach(internal catalog/map_catalogue.h map_catalogue.h fdmatch/catalog/map_catalogue.h
                 fdmatch/common/outline.h)
  if(EXISTS ${INSTALL_PREFIX}/include/${internal})
    message(FATAL_ERROR "an internal header is installed: include/${internal}")
  endif()
endforeach()

# The documents go with the library: the README and docs/ under the
# documentation directory, their links kept, and the man pages where they
# were made.
foreach(document share/doc/fdmatch/README.md share/doc/fdmatch/docs/guide.md
                 share/doc/fdmatch/docs/errors.md share/doc/fdmatch/docs/architecture.md)
  if(NOT EXISTS ${INSTALL_PREFIX}/${document})
    message(FATAL_ERROR "not installed: ${document}")
  endif()
endforeach()
if(EXISTS ${FDMATCH_BINARY_DIR}/man/fdmatch.1 AND NOT EXISTS ${INSTALL_PREFIX}/share/man/man1/fdmatch.1)
  message(FATAL_ERROR "the man page fdmatch(1) is made but not installed")
endif()

set(flags "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_PREFIX_PATH=${INSTALL_PREFIX}"
  "-DCMAKE_CXX_FLAGS=${CONSUMER_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_FLAGS}"
  "-DCMAKE_SHARED_LINKER_FLAGS=${CONSUMER_FLAGS}")
run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${CONSUMER_BUILD} ${flags})
run(${CMAKE_COMMAND} --build ${CONSUMER_BUILD})
set(consumer_output "owned 1 0\nloaded 1 0\n")
expect_output(${CONSUMER_BUILD}/consumer "${consumer_output}")

run(${CMAKE_COMMAND} -S ${SHARED_SOURCE} -B ${SHARED_BUILD} ${flags})
run(${CMAKE_COMMAND} --build ${SHARED_BUILD})
expect_output(${SHARED_BUILD}/loader "triangle 1 square 0\n")

set(ENV{PKG_CONFIG_PATH} ${INSTALL_PREFIX}/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs fdmatch
  RESULT_VARIABLE status OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find fdmatch in ${INSTALL_PREFIX}/lib/pkgconfig")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
# pkg-config gives no run path: a shared libfdmatch is found through its
# libdir, as a user's LD_LIBRARY_PATH or rpath would find it.
execute_process(COMMAND pkg-config --variable=libdir fdmatch
  OUTPUT_VARIABLE pc_libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(sanitizer_flags UNIX_COMMAND "${CONSUMER_FLAGS}")
run(${CXX} -std=c++17 ${sanitizer_flags} ${CONSUMER_SOURCE}/consumer.cpp ${pc_flags}
  -Wl,-rpath,${pc_libdir} -o ${CONSUMER_BUILD}/consumer_from_pkg_config)
expect_output(${CONSUMER_BUILD}/consumer_from_pkg_config "${consumer_output}")
