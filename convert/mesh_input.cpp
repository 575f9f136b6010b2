#include "convert/mesh_input.h"

#include <cstdint>

#include "convert/locations.h"
#include "textio/connection.h"
#include "textio/fixed_text.h"
#include "textio/free_format.h"
#include "textio/named_files.h"

namespace {

// Both files are read through this connection, one after the other.
constexpr int mesh_unit = 1;

// This file's operations that can fail, numbered in convert/locations.h.
namespace loc {
namespace at = locations::mesh_input;
constexpr failure_location open_element{at::open_element, at::source, mesh_unit};
constexpr failure_location element_count{at::element_count, at::source, mesh_unit};
constexpr failure_location cell_record{at::cell_record, at::source, mesh_unit};
constexpr failure_location close_element{at::close_element, at::source, mesh_unit};
constexpr failure_location open_node{at::open_node, at::source, mesh_unit};
constexpr failure_location node_count{at::node_count, at::source, mesh_unit};
constexpr failure_location node_record{at::node_record, at::source, mesh_unit};
constexpr failure_location close_node{at::close_node, at::source, mesh_unit};
}  // namespace loc

// A count must be given: a record that starts with a null value is refused.
std::int32_t read_count(const failure_location& where) {
  std::int32_t count = 0;
  free_format_read(mesh_unit, where, {required_integer_item(count)});
  return count;
}

// Node numbers are counted from 0 in the file and from 1 in the store; any
// integer is taken, wrapping around past the largest.
std::int32_t counted_from_one(std::int32_t n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1u);
}

// The two records that make up nearly all of a mesh's files, for the
// reader, compiled for their kinds.
constexpr item_kind text = item_kind::text, integer = item_kind::integer, real = item_kind::real;
using cell_kinds = record_kinds<text, integer, integer, integer, integer, integer, integer>;
using node_kinds = record_kinds<text, real, real, integer>;

// What the checker learns of a file's reads: where each ended, and each
// record's label.
struct read_notes {
  read_ends& ends;
  const label_seen& labels;
};

// The reads of a file's records, each followed by `store`, the offset where
// each read ended appended to the notes' ends, and the label `label` holds
// handed on: for the checker, which so reads exactly as the conversion
// does, record lane included.
template <class Kinds, class Store>
void read_records_noting_ends(const failure_location& where, std::span<const item> items,
                              std::int32_t count, const read_notes& notes, const fixed_text& label,
                              Store& store) {
  const connection& in = *find_connection(mesh_unit);
  notes.ends.push_back(in.read_offset());
  free_format_read_records(mesh_unit, where, Kinds{}, items, count, [&](std::int64_t k) {
    if (notes.labels) notes.labels(k + 1, label.trimmed());
    store(k);
    notes.ends.push_back(in.read_offset());
  });
}

// The element file read into `mesh`; `noting_ends`, for the checker, also
// notes in `ends` where each read ended. The conversion's instantiation is
// the reading alone.
template <bool noting_ends>
void read_elements(mesh_store& mesh, std::string_view fne, const read_notes* notes) {
  connect_file(mesh_unit, fne, loc::open_element);
  mesh.ncell = read_count(loc::element_count);
  fixed_text label;                // parsed, then dropped
  std::int32_t neighbour[3] = {};  // parsed, then dropped
  // The corners are read here and then stored, so that one list of items
  // serves every record. Each read starts them at 0, as the store holds
  // them, for a corner that gets no value.
  std::int32_t read_corner[3] = {};
  const item items[] = {text_item(label),
                        integer_item(read_corner[0]),
                        integer_item(read_corner[1]),
                        integer_item(read_corner[2]),
                        integer_item(neighbour[0]),
                        integer_item(neighbour[1]),
                        integer_item(neighbour[2])};
  // The room for a cell is made before its record is read, as a failure to
  // make it is reported before anything wrong in the record.
  if (mesh.ncell >= 1) mesh.cell(1, loc::cell_record);
  const auto store = [&](std::int64_t k) {
    std::int32_t* corner = mesh.corners(k + 1);
    for (int i = 0; i < 3; ++i) {
      corner[i] = counted_from_one(read_corner[i]);
      read_corner[i] = 0;
    }
    if (k + 2 <= mesh.ncell) mesh.cell(k + 2, loc::cell_record);
  };
  if constexpr (noting_ends)
    read_records_noting_ends<cell_kinds>(loc::cell_record, items, mesh.ncell, *notes, label, store);
  else
    free_format_read_records(mesh_unit, loc::cell_record, cell_kinds{}, items, mesh.ncell, store);
  disconnect_file(mesh_unit, loc::close_element);
}

// The same for the node file.
template <bool noting_ends>
void read_nodes(mesh_store& mesh, std::string_view fnn, const read_notes* notes) {
  connect_file(mesh_unit, fnn, loc::open_node);
  mesh.nnode = read_count(loc::node_count);
  fixed_text label;         // parsed, then dropped
  std::int32_t marker = 0;  // boundary marker: parsed, then dropped
  // Read here and then stored; a coordinate that gets no value stays 0.
  float read_xy[2] = {};
  const item items[] = {text_item(label), real_item(read_xy[0]), real_item(read_xy[1]),
                        integer_item(marker)};
  if (mesh.nnode >= 1) mesh.point(1, loc::node_record);
  const auto store = [&](std::int64_t k) {
    float* xy = mesh.coordinates(k + 1);
    xy[0] = read_xy[0];
    xy[1] = read_xy[1];
    read_xy[0] = read_xy[1] = 0;
    if (k + 2 <= mesh.nnode) mesh.point(k + 2, loc::node_record);
  };
  if constexpr (noting_ends)
    read_records_noting_ends<node_kinds>(loc::node_record, items, mesh.nnode, *notes, label, store);
  else
    free_format_read_records(mesh_unit, loc::node_record, node_kinds{}, items, mesh.nnode, store);
  disconnect_file(mesh_unit, loc::close_node);
}

}  // namespace

void read_element_file(mesh_store& mesh, std::string_view fne) {
  read_elements<false>(mesh, fne, nullptr);
}
void read_element_file(mesh_store& mesh, std::string_view fne, read_ends& ends,
                       const label_seen& labels) {
  const read_notes notes{ends, labels};
  read_elements<true>(mesh, fne, &notes);
}
void read_node_file(mesh_store& mesh, std::string_view fnn) {
  read_nodes<false>(mesh, fnn, nullptr);
}
void read_node_file(mesh_store& mesh, std::string_view fnn, read_ends& ends,
                    const label_seen& labels) {
  const read_notes notes{ends, labels};
  read_nodes<true>(mesh, fnn, &notes);
}
