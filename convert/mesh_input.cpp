#include "convert/mesh_input.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "convert/locations.h"
#include "convert/mesh_records.h"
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

// The cell records into the store: a batch's corners straight into the
// corner table, stored plus 1; the label and the neighbours read, so
// checked, and dropped. A record the general read takes fills the items.
class cells_into_store : public records_destination {
public:
  explicit cells_into_store(mesh_store& mesh) : records_destination(list_), mesh_(mesh) {}
  // The room for a cell is made before its record is read, as a failure to
  // make it is reported before anything wrong in the record.
  std::int64_t room(std::int64_t k, std::span<column, most_columns> into) override {
    std::int32_t* const corner = mesh_.cell(k + 1, loc::cell_record);
    std::ranges::fill(into, column{});
    for (std::size_t i = 0; i < 3; ++i)
      into[mesh_records::cell::first_corner + i] = {reinterpret_cast<char*>(corner + i),
                                                    3 * sizeof(std::int32_t), 1};
    return mesh_.cells_ready() - k;
  }
  // Each read starts the corners at 0, as the store holds them, for a corner
  // that gets no value.
  void read(std::int64_t k) override {
    std::int32_t* const corner = mesh_.corners(k + 1);
    for (std::size_t i = 0; i < 3; ++i) {
      corner[i] = counted_from_one(read_corner_[i]);
      read_corner_[i] = 0;
    }
  }

protected:
  mesh_store& mesh_;
  fixed_text label_;                // parsed, then dropped
  std::int32_t neighbour_[3] = {};  // parsed, then dropped
  std::int32_t read_corner_[3] = {};
  // In the order of mesh_records::cell.
  const item list_[mesh_records::cell::names.size()] = {text_item(label_),
                                                        integer_item(read_corner_[0]),
                                                        integer_item(read_corner_[1]),
                                                        integer_item(read_corner_[2]),
                                                        integer_item(neighbour_[0]),
                                                        integer_item(neighbour_[1]),
                                                        integer_item(neighbour_[2])};
};

// The node records into the store: a batch's coordinates straight into the
// coordinate table; the label and the marker read and dropped.
class nodes_into_store : public records_destination {
public:
  explicit nodes_into_store(mesh_store& mesh) : records_destination(list_), mesh_(mesh) {}
  std::int64_t room(std::int64_t k, std::span<column, most_columns> into) override {
    float* const xy = mesh_.point(k + 1, loc::node_record);
    std::ranges::fill(into, column{});
    into[mesh_records::node::x] = {reinterpret_cast<char*>(xy), 2 * sizeof(float), 0};
    into[mesh_records::node::y] = {reinterpret_cast<char*>(xy + 1), 2 * sizeof(float), 0};
    return mesh_.points_ready() - k;
  }
  // A coordinate that gets no value stays 0.
  void read(std::int64_t k) override {
    float* const xy = mesh_.coordinates(k + 1);
    xy[0] = read_xy_[0];
    xy[1] = read_xy_[1];
    read_xy_[0] = read_xy_[1] = 0;
  }

protected:
  mesh_store& mesh_;
  fixed_text label_;         // parsed, then dropped
  std::int32_t marker_ = 0;  // boundary marker: parsed, then dropped
  float read_xy_[2] = {};
  // In the order of mesh_records::node.
  const item list_[mesh_records::node::names.size()] = {
      text_item(label_), real_item(read_xy_[0]), real_item(read_xy_[1]), integer_item(marker_)};
};

// What the checker learns of a file's reads: where each ended, and each
// record's label.
struct read_notes {
  read_ends& ends;
  const label_seen& labels;
};

// A destination that also notes, for the checker, where each read ended
// and each record's label: batches of a few records, whose labels and ends
// the lane puts here.
template <class into_store, std::size_t label_item>
class noting final : public into_store {
public:
  noting(mesh_store& mesh, const read_notes& notes)
      : into_store(mesh), notes_(notes), in_(*find_connection(mesh_unit)) {
    notes_.ends.push_back(in_.read_offset());
  }
  std::int64_t room(std::int64_t k, std::span<column, most_columns> into) override {
    const std::int64_t n = into_store::room(k, into);
    if (notes_.labels) into[label_item] = {labels_[0], text_width, 0};
    return std::min<std::int64_t>(n, batch);
  }
  std::size_t* ends() override { return ends_; }
  void taken(std::int64_t k, std::int64_t n, const std::size_t* ends, std::int64_t from) override {
    for (std::int64_t i = 0; i < n; ++i) {
      if (notes_.labels) notes_.labels(k + 1 + i, trim_blanks({labels_[i], text_width}));
      notes_.ends.push_back(from + std::int64_t(ends[i]));
    }
  }
  void read(std::int64_t k) override {
    if (notes_.labels) notes_.labels(k + 1, this->label_.trimmed());
    // A label that a read gives no value (a slash first) is none, not the
    // label of the record before, which the lane's records never leave.
    this->label_ = fixed_text();
    into_store::read(k);
    notes_.ends.push_back(in_.read_offset());
  }

private:
  static constexpr std::int64_t batch = 64;
  const read_notes& notes_;
  const connection& in_;
  char labels_[batch][text_width];
  std::size_t ends_[batch];
};

// A file's `count` records, of the layout `record`, into the store; with
// notes, for the checker, also where each read ended and the labels.
template <class into_store, class record>
void read_records(mesh_store& mesh, const failure_location& where, std::int32_t count,
                  const read_notes* notes) {
  if (notes) {
    noting<into_store, record::label> to(mesh, *notes);
    free_format_read_records(mesh_unit, where, typename record::kinds{}, to, count);
  } else {
    into_store to(mesh);
    free_format_read_records(mesh_unit, where, typename record::kinds{}, to, count);
  }
}

void read_elements(mesh_store& mesh, std::string_view fne, const read_notes* notes) {
  connect_file(mesh_unit, fne, loc::open_element);
  mesh.ncell = read_count(loc::element_count);
  read_records<cells_into_store, mesh_records::cell>(mesh, loc::cell_record, mesh.ncell, notes);
  disconnect_file(mesh_unit, loc::close_element);
}

void read_nodes(mesh_store& mesh, std::string_view fnn, const read_notes* notes) {
  connect_file(mesh_unit, fnn, loc::open_node);
  mesh.nnode = read_count(loc::node_count);
  read_records<nodes_into_store, mesh_records::node>(mesh, loc::node_record, mesh.nnode, notes);
  disconnect_file(mesh_unit, loc::close_node);
}

}  // namespace

void read_element_file(mesh_store& mesh, std::string_view fne) {
  read_elements(mesh, fne, nullptr);
}
void read_element_file(mesh_store& mesh, std::string_view fne, read_ends& ends,
                       const label_seen& labels) {
  const read_notes notes{ends, labels};
  read_elements(mesh, fne, &notes);
}
void read_node_file(mesh_store& mesh, std::string_view fnn) { read_nodes(mesh, fnn, nullptr); }
void read_node_file(mesh_store& mesh, std::string_view fnn, read_ends& ends,
                    const label_seen& labels) {
  const read_notes notes{ends, labels};
  read_nodes(mesh, fnn, &notes);
}
