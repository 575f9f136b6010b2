#include "textio/start_up.h"

#include <algorithm>
#include <cfenv>
#include <csignal>

#include "textio/connection.h"
#include "textio/os.h"

bool has_wildcards(std::string_view argument) {
  return argument.find_first_of("*?") != std::string_view::npos;
}

std::vector<std::string> expand_wildcards(const std::string& argument) {
  if (!has_wildcards(argument)) return {argument};
  std::vector<std::string> names = os::matching_names(argument);
  if (names.empty()) return {argument};
  std::sort(names.begin(), names.end());  // bytewise, whatever the locale
  return names;
}

std::vector<std::string> start_up(int argc, char** argv) {
  os::hold_standard_descriptors();
#ifdef SIGPIPE
  // A closed pipe on standard output must not end the run behind its back.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::fesetenv(FE_DFL_ENV);  // every exception masked, rounding to nearest
  start_standard_connections();

  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    for (std::string& name : expand_wildcards(argv[i])) arguments.push_back(std::move(name));
  }
  return arguments;
}
