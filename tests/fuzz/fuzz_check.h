// What the fuzz targets hold every run to. A broken promise aborts, which the
// fuzzing engine and the replay both count as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)

namespace fuzz {

[[noreturn]] inline void broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// The message line of a run-time failure report for a read: one of the
// reader's or the number values' messages, with an item number from 1 to
// `items` where the message has one. Returns false for anything else.
inline bool read_failure_message(const std::string& line, int items) {
  static const std::regex with_item(
      "Runtime error: (?:Invalid string input in item (\\d+)"
      "|Zero repeat count in item (\\d+) of list input"
      "|Repeat count overflow in item (\\d+) of list input"
      "|Read type (?:INTEGER|REAL|CHARACTER) where (?:INTEGER|REAL|CHARACTER) was expected "
      "for item (\\d+)"
      "|Bad integer for item (\\d+) in list input"
      "|Integer overflow while reading item (\\d+)"
      "|Bad real number in item (\\d+) of list input)\n");
  if (line == "Runtime error: End of file\n") return true;
  std::smatch m;
  if (!std::regex_match(line, m, with_item)) return false;
  for (std::size_t i = 1; i < m.size(); ++i) {
    if (!m[i].matched) continue;
    const std::string digits = m[i].str();
    return digits.size() <= 2 && std::stoi(digits) >= 1 && std::stoi(digits) <= items;
  }
  return false;
}

// Splits a report into its location line and its message line; both end in
// LF, and nothing follows. Returns false when the text is not two such lines.
inline bool two_lines(const std::string& report, std::string& location, std::string& message) {
  const std::size_t first = report.find('\n');
  if (first == std::string::npos) return false;
  const std::size_t second = report.find('\n', first + 1);
  if (second == std::string::npos || second + 1 != report.size()) return false;
  location = report.substr(0, first + 1);
  message = report.substr(first + 1);
  return true;
}

}  // namespace fuzz
