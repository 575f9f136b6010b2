// A count and the noun that agrees with it, for the checker's texts:
// "1 cell", "3 cells".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline std::string counted(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}
