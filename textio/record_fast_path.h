// The record fast path: a free-format read of the common record, plain
// values separated by blanks on one line that the transfer buffer holds
// whole, in one look at the record. See record_fast_path.cpp.
#pragma once

#include <cstdint>
#include <span>

#include "textio/connection.h"
#include "textio/free_format.h"

// Reads `items` from the record at which `in` stands and returns true, with
// exactly the values and position that the list grammar would give; or
// returns false having changed nothing, for the list grammar to read. Off
// (always false) when built without it or switched off for a test.
bool read_plain_record(connection& in, std::span<const item> items);

// As many records as the fast path can read, up to `most`, each followed by
// after(first + k) as free_format_read_records makes it; returns how many.
// Stops before the first record that it hands over.
std::int64_t read_plain_records(connection& in, std::span<const item> items, std::int64_t first,
                                std::int64_t most, record_done after);

// The switch for tests: false sends every read to the list grammar.
extern bool record_fast_path_on;
