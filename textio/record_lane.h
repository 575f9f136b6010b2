// The record lane: one whole cell record or node record taken at once from
// the transfer buffer, for the two records that make up nearly all of a
// mesh's files. It takes a record only where the general read would read it
// the same way (textio/record_lane_cut.h says why), and otherwise takes
// nothing, so that the general read reads the record from its first byte.
#pragma once

#include <cstddef>
#include <cstdint>

// The record shapes the lane serves. Cell record: a text label, then six
// integers. Node record: a text label, two reals, one integer.
struct cell_values {
  std::int32_t corner[3];
  std::int32_t neighbour[3];
};
struct node_values {
  float xy[2];
  std::int32_t marker;
};

namespace record_lane {

// The label's width: a text item of 32 characters, blank-filled, cut at 32.
inline constexpr std::size_t label_width = 32;

// Tries to take one whole record that starts at `first`, where a read
// begins: [first, held) are the bytes held, [held, readable) may be read but
// mean nothing; nothing at or past `readable` is read.
// Returns the number of bytes from `first` up to and including the record's
// LF when it took the record: `label` (label_width characters) and `out`
// then hold every item's value exactly as the general read would have left
// them. Returns 0 when it refuses: nothing was stored.
std::size_t take_cell(const char* first, const char* held, const char* readable, char* label,
                      cell_values& out);
std::size_t take_node(const char* first, const char* held, const char* readable, char* label,
                      node_values& out);

// Which implementation runs: "portable", "sse2" or "avx2".
const char* implementation();

}  // namespace record_lane
