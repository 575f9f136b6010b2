// One free-format read, for the reader's entry points (free_format.cpp):
// the grammar itself is in list_grammar.cpp, out of every caller's sight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "textio/connection.h"
#include "textio/diagnostics.h"
#include "textio/items.h"

class list_reader {
public:
  // Reads of `items`, with room for the widest text item's characters.
  explicit list_reader(std::span<const item> items);
  // Reads the items from `in`, which stands at the start of a record, and
  // leaves it at the start of the record after the last one the read took
  // characters from; every failure ends the run, reported at `where`.
  // Returns where the slash that completed the read ended, in the source,
  // if a slash did. `record` is the read's number among a file's records,
  // from 1 (0 for any other read), which a failure names.
  std::optional<std::size_t> read(connection& in, const failure_location& where,
                                  std::int64_t record = 0);

private:
  std::span<const item> items_;
  std::string text_;  // room for a text value's first characters
};
