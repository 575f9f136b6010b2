// Names that a wildcard matches, with the POSIX pattern matcher.
#include <glob.h>

#include "textio/os.h"

namespace os {

std::vector<std::string> matching_names(const std::string& pattern) {
  // Brackets and backslashes are ordinary characters: escaped, so that the
  // matcher sees only * and ? as special.
  std::string escaped;
  for (const char c : pattern) {
    if (c == '[' || c == ']' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  glob_t found{};
  std::vector<std::string> names;
  if (::glob(escaped.c_str(), 0, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) names.emplace_back(found.gl_pathv[i]);
  }
  ::globfree(&found);
  return names;
}

}  // namespace os
