// Start-up, before the converter runs: the standard connections, the
// floating-point environment, and the arguments with their wildcards expanded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Returns the arguments after the program name.
std::vector<std::string> start_up(int argc, char** argv);

// Whether an argument is a pattern of names: it holds * or ?.
bool has_wildcards(std::string_view argument);

// An argument holding * or ? becomes the existing names it matches, in
// bytewise order; with no match it stays as typed. Only * and ? are special,
// and neither matches a leading dot.
std::vector<std::string> expand_wildcards(const std::string& argument);
