# Fails when a library archive defines a mutable global or function-static
# variable: nm's B, b (zeroed data) and D, d (initialised data) symbols. A
# magic-static's guard (_ZGV...), the compiler's type information and
# virtual tables, and the immutable objects named below are the only ones
# allowed. Each is named as GCC and as clang mangle it: clang marks no
# internal linkage (L) and names the complete-object constructor (C1) where
# GCC names the unified one (C4).
#
#   cmake -DNM=nm -DARCHIVES="a.a;b.a" -P no_mutable_globals.cmake
set(allowed
  # The Fourier angle table of the resampled contour: built once, then only read.
  _ZZN7fdmatch12_GLOBAL__N_19table_forEiE24resampled_contour_angles
  # Whether the vector cosines and sines give the C library's bits here:
  # decided once, then only read.
  _ZZN7fdmatch24vector_cos_sin_availableEvE9available
  # The tools' --help option record: const, in relocated read-only data.
  _ZN7fdmatch12_GLOBAL__N_1L11help_optionE
  _ZN7fdmatch12_GLOBAL__N_111help_optionE
  # GDAL's drivers registered once per process, behind a std::once_flag.
  _ZZN7fdmatch12gdal_sessionC4EvE10registered
  _ZZN7fdmatch12gdal_sessionC1EvE10registered
  # The names a fatal signal removes before the process ends: signals are
  # the process's, so the table of what they clean up is too.
  _ZN7fdmatch12_GLOBAL__N_114signal_cleanupE
  # The written match layers' field table: const, in relocated read-only data.
  _ZN7fdmatch12_GLOBAL__N_1L6fieldsE
  _ZN7fdmatch12_GLOBAL__N_16fieldsE)

set(offending)
foreach(archive IN LISTS ARCHIVES)
  execute_process(COMMAND ${NM} --defined-only ${archive}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${archive}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ ([BbDd]) (.+)$")
      set(symbol ${CMAKE_MATCH_2})
      if(symbol MATCHES "^_ZGV")
        continue()
      endif()
      # Type information and virtual tables (of a std::function's or a
      # std::thread's callable) are the compiler's, read-only after
      # relocation.
      if(symbol MATCHES "^_ZT[ISV]")
        continue()
      endif()
      list(FIND allowed ${symbol} at)
      if(at EQUAL -1)
        list(APPEND offending "${archive}: ${symbol}")
      endif()
    endif()
  endforeach()
endforeach()

if(offending)
  list(JOIN offending "\n  " shown)
  message(FATAL_ERROR "mutable globals or function statics:\n  ${shown}")
endif()
