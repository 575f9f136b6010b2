# cmake -DSTAMP=FILE -P check_convert_includes.cmake FILE...
# Fails when a convert file includes a header of the reader's insides (the
# grammar, the character source, number values, the record lane, the hook
# for tests): convert reads through free_format.h, and classifies bytes by
# the class table alone.
# Touches STAMP when none does.
cmake_policy(SET CMP0057 NEW)
set(public connection.h diagnostics.h fixed_text.h free_format.h items.h memory_pages.h
           named_files.h os.h start_up.h character_classes.h)
set(bad "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  set(file "${CMAKE_ARGV${i}}")
  if(NOT file MATCHES "/convert/[^/]+\\.(h|cpp)$")
    continue()
  endif()
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"textio/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"textio/([^\"]*)\".*" "\\1" header "${line}")
    if(NOT header IN_LIST public)
      string(APPEND bad "${file}: #include \"textio/${header}\"\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "convert may include only textio's public headers (${public}):\n${bad}")
endif()
file(TOUCH "${STAMP}")
