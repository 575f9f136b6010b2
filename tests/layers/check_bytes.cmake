# cmake -DSOURCE=DIR -DWORK=DIR -P check_bytes.cmake
# The guard that keeps every test of what a byte is in the class table, tried
# on probe files: each line below is written into a textio file of its own,
# and the scan must refuse it or let it through as the table says.
set(scan ${SOURCE}/cmake/check_textio_bytes.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/textio)
set(failures "")

# probe file | line | scan must refuse it
set(cases
  "list_grammar.cpp|  if (c == ',') return|yes"
  "scanner.h|    case '/': complete()|yes"
  "scanner.h|    case '\\r':|yes"
  "free_format.cpp|  if ('\\n' != c) break|yes"
  "number_values.cpp|  if (c >= '0' && c <= '9')|yes"
  "record_fast_path.cpp|  const void* lf = std::memchr(p, '\\n', n)|yes"
  "number_values.cpp|  const std::size_t point = text.find('.')|yes"
  "fixed_text.h|  while (text.back() == ' ') text.remove_suffix(1)|yes"
  "character_classes.h|  if (c == ',') return|no"
  "named_files.cpp|  if (name.find('\\0') != npos) return|no"
  "number_values.cpp|  magnitude = magnitude * 10 + std::uint32_t(c - '0')|no"
  "number_values.cpp|  text += 'e'|no"
  "scanner.h|  inline constexpr char lf = chars::lf|no"
  "list_grammar.cpp|  // a comma: c == ','|no"
  "list_grammar.cpp|  fail(\"the text c == ','\")|no"
  "list_grammar.cpp|  if (chars::is(c, chars::kind::comma)) return|no")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 line)
  list(GET parts 2 refused)
  file(REMOVE_RECURSE ${WORK}/textio)
  file(MAKE_DIRECTORY ${WORK}/textio)
  file(WRITE ${WORK}/textio/${name} "${line};\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSTAMP=${WORK}/stamp -P ${scan} ${WORK}/textio/${name}
                  RESULT_VARIABLE status ERROR_VARIABLE said)
  if(refused AND (status EQUAL 0 OR NOT said MATCHES "only textio/character_classes.h may compare"))
    string(APPEND failures "the scan let through, in ${name}: ${line}\n")
  elseif(NOT refused AND NOT status EQUAL 0)
    string(APPEND failures "the scan refused, in ${name}: ${line}\n${said}\n")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
