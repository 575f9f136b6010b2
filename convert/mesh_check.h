// The checker's work for one mesh: its two files read with the converter's
// own readers, the first value they refuse named by file and line, and
// after a clean read what a mesh should not hold, one defect a line in the
// form compilers use ("FILE:LINE: error: TEXT" or "warning:").
#pragma once

#include <string>
#include <string_view>

// Exit statuses of tri2tec-check: the highest over its roots.
inline constexpr int check_clean = 0;   // no error (warnings may stand)
inline constexpr int check_errors = 1;  // an error was found
inline constexpr int check_impossible =
    2;  // a file could not be read, or the command line is wrong

// Lines of each kind of defect shown before the rest are only counted.
inline constexpr int lines_shown = 5;

// Checks ROOT.e and ROOT.n, appending its lines and its summary line to
// `out`; returns its status. Needs the failure observer of
// install_check_observer in place.
int check_mesh(std::string_view root, std::string& out);

// Makes every run-time failure of a read come back to check_mesh in place
// of ending the run. For the whole run of the checker.
void install_check_observer();
