// A second free-format reader, for tests only: the read written out the
// plain way, one character at a time from a byte string, with every rule in
// the order a reader of the rules meets it, and nothing made fast. Tests and
// a fuzz target hold the real reader's every outcome to it: the values, the
// position after each read and the failure that ends a run.
//
// It shares nothing with textio but the item list (kinds, widths and
// destinations): the characters' meanings, the grammar, the numbers and
// their rounding are all its own.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "textio/free_format.h"

namespace reference {

// The bytes a read takes its characters from: a file's content from some
// point on, or an in-memory text, which is one record.
struct source {
  std::string_view bytes;
  bool memory = false;     // an in-memory text rather than a file
  std::size_t at = 0;      // the next byte to take
  bool ended = false;      // the last record end was delivered
  bool connected = false;  // for a file: connected already (its source ended when empty)
};

// How one read ended.
struct outcome {
  bool failed = false;
  std::string message;  // the failure's message line, without its prefix
  bool at_slash = false;
  std::size_t after_slash = 0;  // where in the bytes the slash that completed the read ended
};

// One free-format read of `items` from `from`, which stands at the start of
// a record; on success `from.at` is where the next read starts.
outcome read(source& from, std::span<const item> items);

// The exact binary32 nearest to a decimal number: digits (with at most one
// point) times ten to `exponent`, ties to even; a sign of its own.
float nearest_binary32(std::string_view mantissa, long long exponent, bool negative);

}  // namespace reference
