#include "textio/start_up.h"

#include <algorithm>
#include <cfenv>
#include <csignal>
#include <glob.h>

#include "textio/connection.h"
#include "textio/os.h"

std::vector<std::string> expand_wildcards(const std::string& argument) {
  if (argument.find_first_of("*?") == std::string::npos) return {argument};
  // Brackets and backslashes are ordinary characters: escape them so that
  // the pattern matcher sees only * and ? as special.
  std::string pattern;
  for (const char c : argument) {
    if (c == '[' || c == ']' || c == '\\') pattern.push_back('\\');
    pattern.push_back(c);
  }
  glob_t found{};
  std::vector<std::string> names;
  if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) names.emplace_back(found.gl_pathv[i]);
  }
  ::globfree(&found);
  if (names.empty()) return {argument};
  std::sort(names.begin(), names.end());  // bytewise, whatever the locale
  return names;
}

std::vector<std::string> start_up(int argc, char** argv) {
  os::hold_standard_descriptors();
  // A closed pipe on standard output must not end the run behind its back.
  std::signal(SIGPIPE, SIG_IGN);
  std::fesetenv(FE_DFL_ENV);  // every exception masked, rounding to nearest
  start_standard_connections();

  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    for (std::string& name : expand_wildcards(argv[i])) arguments.push_back(std::move(name));
  }
  return arguments;
}
