// The conversion from the root name to the summary lines: the whole control
// flow of the program. Every console line is written here.
#pragma once

#include <string>
#include <vector>

// Runs one conversion with the arguments after the program name (only the
// first is used) and ends the run.
[[noreturn]] void run_conversion(const std::vector<std::string>& arguments);
