// The record lane: whole records of a few layouts of items taken at once
// from the transfer buffer, for the records that make up nearly all of the
// files the reader is given. It takes a record only where the general read would read it
// the same way (textio/record_lane_cut.h says why), and otherwise takes
// nothing, so that the general read reads the record from its first byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "textio/items.h"

namespace record_lane {

// The records of a batch: where each item's values go (items.h), and where
// each record's read ends, from the batch's first byte (if `ends`).
struct batch {
  const column* items;
  std::size_t* ends = nullptr;
};

// A way to take records of one layout: tries to take at most `most` whole
// records in a row, the first at `first`, where a read begins: [first,
// held) are held, [held, readable) may be read but mean nothing, nothing
// past `readable` is read. Returns how many it took, each record's items in
// the columns exactly as the general read gives them; `used` is then past
// the last one's LF. It stops at the first record it refuses, of which
// nothing is stored.
using take = std::size_t (*)(const char* first, const char* held, const char* readable,
                             std::size_t most, const batch& out, std::size_t& used);

// The way for records whose items are of `kinds`, each text of text_width
// (fixed_text.h); null where the lane has none. It has ways for a text then
// six integers, and for a text, two reals and an integer.
take way_for(std::span<const item_kind> kinds);

// Which implementation runs: "portable", "sse2" or "avx2".
const char* implementation();

}  // namespace record_lane
