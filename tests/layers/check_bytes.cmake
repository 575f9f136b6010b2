# cmake -DSOURCE=DIR -DWORK=DIR -P check_bytes.cmake
# The guard that keeps every test of what a byte is in the class table, tried
# on probe files: each line below is written into a textio file of its own,
# and the scan must refuse it or let it through as the table says.
set(scan ${SOURCE}/cmake/check_textio_bytes.cmake)
file(REMOVE_RECURSE ${WORK})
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
set(layer textio)
set(refusal "only textio/character_classes.h may compare")
set(tail ";")
include(${CMAKE_CURRENT_LIST_DIR}/probe_scan.cmake)

file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
