// The record lane: one whole cell record or node record taken at once from
// the transfer buffer, for the two records that make up nearly all of a
// mesh's files. It takes a record only where the general read would read it
// the same way (textio/record_lane_cut.h says why), and otherwise takes
// nothing, so that the general read reads the record from its first byte.
#pragma once

#include <cstddef>
#include <cstdint>

// The records the lane serves, each with where the next record starts, from
// the call's first byte. Cell: a text label, six integers. Node: a text
// label, two reals, one integer.
struct cell_values {
  char label[32];  // a text item of 32 characters: blank-filled, cut at 32
  std::int32_t corner[3];
  std::int32_t neighbour[3];
  std::size_t next;
};
struct node_values {
  char label[32];
  float xy[2];
  std::int32_t marker;
  std::size_t next;
};

namespace record_lane {

inline constexpr std::size_t label_width = sizeof cell_values::label;

// Tries to take at most `most` whole records in a row, the first at `first`,
// where a read begins: [first, held) are held, [held, readable) may be read
// but mean nothing, nothing past `readable` is read. Returns how many it
// took: out[i] holds record i's items exactly as the general read leaves
// them, and out[i].next is past its LF. It stops at the first record it
// refuses, of which nothing is stored.
std::size_t take_records(const char* first, const char* held, const char* readable,
                         std::size_t most, cell_values* out);
std::size_t take_records(const char* first, const char* held, const char* readable,
                         std::size_t most, node_values* out);

// Which implementation runs: "portable", "sse2" or "avx2".
const char* implementation();

}  // namespace record_lane
