// The records of a mesh's two files that follow each count record, defined
// once: the kinds of their items, for the reader, and each item's name, for
// the lines that point at a refused value.
#pragma once

#include <array>
#include <cstddef>

#include "textio/items.h"

namespace mesh_records {

constexpr item_kind text = item_kind::text, integer = item_kind::integer, real = item_kind::real;

// A cell: its label, its three corners (node numbers counted from 0) and
// its three neighbours.
struct cell {
  using kinds = record_kinds<text, integer, integer, integer, integer, integer, integer>;
  static constexpr std::array names = {"label",          "first corner",    "second corner",
                                       "third corner",   "first neighbour", "second neighbour",
                                       "third neighbour"};
  static constexpr std::size_t label = 0, first_corner = 1, first_neighbour = 4;
};

// A node: its label, x, y and its boundary marker.
struct node {
  using kinds = record_kinds<text, real, real, integer>;
  static constexpr std::array names = {"label", "x", "y", "boundary marker"};
  static constexpr std::size_t label = 0, x = 1, y = 2, marker = 3;
};

static_assert(cell::names.size() == std::size(cell::kinds::all));
static_assert(node::names.size() == std::size(node::kinds::all));

}  // namespace mesh_records
