// The checker's report of one mesh: one defect a line in the form compilers
// use ("FILE:LINE: error: TEXT" or "warning:"), the kinds in the order of
// their table, and a summary line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/mesh_defects.h"

// Exit statuses of tri2tec-check: the highest over its roots.
inline constexpr int check_clean = 0;   // no error (warnings may stand)
inline constexpr int check_errors = 1;  // an error was found
inline constexpr int check_impossible =
    2;  // a file could not be read, or the command line is wrong

// What became of one input file of a mesh.
struct checked_file {
  std::string name;
  bool read = false;      // read cleanly
  bool checkable = true;  // it exists and could be opened and read
  std::string error;      // the text of its refused value, or the line of why it is not checkable
  std::int64_t refused_line = 0;
  std::vector<std::string> notes;  // "note:" lines under the refused value's error
};

// Appends the report of the mesh `root` to `out` and returns its status:
// what tri2tec would do with the root itself, where that is a warning
// (`root_warning`, empty for none), the files' errors, then the defects
// found (their lines filled in), then the summary, which counts `ncell`
// cells and `nnode` nodes where both files were read.
int write_report(std::string_view root, std::string_view root_warning,
                 const checked_file (&files)[2], const mesh_defects& found, std::int32_t ncell,
                 std::int32_t nnode, std::string& out);
