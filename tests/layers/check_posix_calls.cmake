# cmake -DNM=NM -DLIBRARY=libtextio.a -P check_posix_calls.cmake
# The POSIX-only operating-system layer is what macOS and the BSDs build, and
# CI cannot build for them: a call that only Linux has, come into the code
# that every POSIX system shares, would break their build unseen. None of
# the library's undefined symbols may be one.
set(linux_only mremap madvise)
execute_process(COMMAND ${NM} -u ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE listed)
if(NOT listed EQUAL 0 OR NOT symbols MATCHES "[ \t]U[ \t]+open")
  message(FATAL_ERROR "${NM} -u ${LIBRARY} did not list the library's calls")
endif()
set(found "")
foreach(name IN LISTS linux_only)
  if(symbols MATCHES "[ \t]U[ \t]+${name}\n")
    list(APPEND found ${name})
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "the POSIX-only layer calls what only Linux has: ${found}")
endif()
