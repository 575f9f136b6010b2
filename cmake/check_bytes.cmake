# cmake -DSTAMP=FILE -P check_bytes.cmake FILE...
# Fails when a file of textio or convert other than the class table compares
# a byte with a character literal (==, !=, <, >, a case label, or a search
# such as memchr or find for one) or searches for a set of bytes given as a
# string (find_first_of and its kin): what a byte is, to a read and to the
# programs, is said in textio/character_classes.h alone. Writing a byte is
# no comparison. Touches STAMP when no file does.
#
# Not scanned: the class table itself, and the files of textio whose bytes
# are names and arguments rather than records (the system calls, start-up's
# wildcard patterns, names of files).
set(bad "")
math(EXPR last "${CMAKE_ARGC} - 1")
set(char_literal "'([^'\\\\]|\\\\.[0-7]*)'")
set(byte_set_search "(find_first_of|find_first_not_of|find_last_of|find_last_not_of|strpbrk|strspn|strcspn)")
foreach(i RANGE ${last})
  set(file "${CMAKE_ARGV${i}}")
  if(NOT file MATCHES "/(textio|convert)/[^/]+\\.(h|cpp)$")
    continue()
  endif()
  if(file MATCHES "/textio/(character_classes\\.h|os[^/]*|start_up\\.[^/]*|named_files\\.[^/]*)$")
    continue()
  endif()
  file(STRINGS "${file}" lines)
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    # What a comment or a string says is no comparison.
    string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" code "${line}")
    string(REGEX REPLACE "//.*$" "" code "${code}")
    if(code MATCHES "(==|!=|<=|>=|[<>]|case)[ \t]*${char_literal}"
       OR code MATCHES "${char_literal}[ \t]*([=!]=|[<>]=?)"
       OR code MATCHES "(memchr|memrchr|strchr|find[a-z_]*|count)[ \t]*\\([^;]*${char_literal}"
       OR code MATCHES "${byte_set_search}[ \t]*\\([^;]*\"\"")
      string(APPEND bad "${file}:${n}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR
          "only textio/character_classes.h may compare a byte with a character:\n${bad}")
endif()
file(TOUCH "${STAMP}")
