// The real reader against the reference reader (tests/support/reference_reader.h)
// on the same bytes and the same items: read after read from a file until
// the run ends, and one read of an in-memory text. Every read's values, bit
// for bit, the position it leaves the file at, and the failure that ends the
// run must be the same.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "textio/free_format.h"

namespace reference_check {

struct item_list {
  std::vector<item_kind> kinds;
  std::vector<std::size_t> widths;  // text items only
};

// How the real reader is made to read the file.
struct reading {
  std::size_t buffer = 8192;            // the transfer buffer's size
  std::size_t chunk = std::size_t(-1);  // the most bytes that one system read delivers
  char stale = '\n';                    // what the buffer holds before any transfer
  bool known_kinds = true;     // cell and node records: offered to the record lane
  bool many_per_call = false;  // all reads in one free_format_read_records
};

// The first difference, described; empty when there is none.
std::string compare_file(const std::string& content, const item_list& list, const reading& how);
std::string compare_text(const std::string& text, const item_list& list);

}  // namespace reference_check
