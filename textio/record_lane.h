// The record lane: whole records of a few kinds of items taken at once from
// the transfer buffer, for the two records that make up nearly all of a
// mesh's files. It takes a record only where the general read would read it
// the same way (textio/record_lane_cut.h says why), and otherwise takes
// nothing, so that the general read reads the record from its first byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/items.h"

namespace record_lane {

// The width of the text item that opens each record the lane serves.
inline constexpr std::size_t label_width = 32;

// The records of a batch: where each item's values go (items.h), and where
// each record's read ends, from the batch's first byte (if `ends`).
struct batch {
  const column* items;
  std::size_t* ends = nullptr;
};

// Tries to take at most `most` whole records in a row, the first at `first`,
// where a read begins: [first, held) are held, [held, readable) may be read
// but mean nothing, nothing past `readable` is read. Returns how many it
// took, each record's items in the columns exactly as the general read
// gives them; `used` is then past the last one's LF. It stops at the first
// record it refuses, of which nothing is stored.
// Cells: a text label, six integers. Nodes: a text label, two reals, one integer.
std::size_t take_cells(const char* first, const char* held, const char* readable, std::size_t most,
                       const batch& out, std::size_t& used);
std::size_t take_nodes(const char* first, const char* held, const char* readable, std::size_t most,
                       const batch& out, std::size_t& used);

// Which implementation runs: "portable", "sse2" or "avx2".
const char* implementation();

}  // namespace record_lane
