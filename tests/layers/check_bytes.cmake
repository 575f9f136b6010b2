# cmake -DSOURCE=DIR -DWORK=DIR -P check_bytes.cmake
# The guard that keeps every test of what a byte is in the class table, tried
# on probe files: each line below is written into a file of its own in
# textio or convert, and the scan must refuse it or let it through as the
# table says.
set(scan ${SOURCE}/cmake/check_bytes.cmake)
file(REMOVE_RECURSE ${WORK})
set(failures "")
set(refusal "only textio/character_classes.h may compare")
set(tail ";")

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
  "fixed_text.h|  const auto first = text.find_first_not_of(\" \\t\")|yes"
  "character_classes.h|  if (c == ',') return|no"
  "named_files.cpp|  if (name.find('\\0') != npos) return|no"
  "start_up.cpp|  if (argument.find_first_of(\"*?\") == npos) return|no"
  "number_values.cpp|  magnitude = magnitude * 10 + std::uint32_t(c - '0')|no"
  "number_values.cpp|  text += 'e'|no"
  "number_values.cpp|  const auto at = text.find(\"item \")|no"
  "scanner.h|  inline constexpr char lf = chars::lf|no"
  "list_grammar.cpp|  // a comma: c == ','|no"
  "list_grammar.cpp|  fail(\"the text c == ','\")|no"
  "list_grammar.cpp|  if (chars::is(c, chars::kind::comma)) return|no")
set(layer textio)
include(${CMAKE_CURRENT_LIST_DIR}/probe_scan.cmake)

# The same in convert, where no file is left out.
set(cases
  "plot_fields.cpp|  return {digits, (text[7] == '-' ? -e : e) + 1}|yes"
  "check_main.cpp|  } else if (a.size() > 1 && a.front() == '-') {|yes"
  "conversion.cpp|  if (path.find_first_of(\"'\\\"$\") != npos) return {}|yes"
  "conversion.cpp|  const std::size_t first = text.find_first_not_of(\" \\t\")|yes"
  "mesh_check.cpp|  if (line.find_last_not_of(\" \\t\\r\") == npos) return false|yes"
  "named_files.cpp|  if (name.find('\\0') != npos) return|yes"
  "plot_fields.cpp|  out[9] = q < 0 ? '-' : '+'|no"
  "plot_fields.cpp|  std::memset(out, '*', width)|no"
  "plot_fields.cpp|  *--at = char('0' + magnitude)|no"
  "check_main.cpp|  if (a.ends_with(\".e\")) return|no"
  "check_main.cpp|  if (chars::is_minus(a.front())) return|no")
set(layer convert)
include(${CMAKE_CURRENT_LIST_DIR}/probe_scan.cmake)

file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
