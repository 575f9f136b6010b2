#include "convert/mesh_defects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "convert/counted.h"
#include "convert/orientation.h"
#include "convert/plot_fields.h"
#include "convert/plot_precision.h"

namespace {

// A node number as the element file gives it: counted from 0.
std::int64_t in_file(std::int32_t stored) { return std::int32_t(std::uint32_t(stored) - 1u); }

std::string cell_record(std::int64_t k) { return "cell record " + std::to_string(k) + ": "; }
std::string node_record(std::int64_t k) { return "node record " + std::to_string(k) + ": "; }

// A count below 0 reads no record, and the plot file's zone record shows it
// as it is.
void check_count(std::int32_t count, const char* what, const char* record, const char* field,
                 defects_of_kind& d) {
  if (count >= 0) return;
  char shown[count_width];
  integer_field(count, count_width, shown);
  d.add({0, std::string("count record: the number of ") + what + ", " + std::to_string(count) +
                ", is negative: tri2tec reads no " + record + " and writes " + field + "=" +
                std::string(shown, count_width) + " in the plot file"});
}

const char* const corner_names[] = {"first", "second", "third"};

void check_cells(const mesh_store& mesh, mesh_defects& f) {
  const std::int32_t ncell = mesh.ncell, nnode = mesh.nnode;
  std::vector<std::int8_t> turn(std::size_t(std::max(ncell, 0)));
  std::int64_t anticlockwise = 0, clockwise = 0;
  const std::string nodes = nnode > 0 ? "the nodes are 0 to " + std::to_string(nnode - 1)
                                      : "the node file holds no nodes";
  for (std::int32_t k = 1; k <= ncell; ++k) {
    const std::int32_t* c = mesh.corners(k);
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
      if (c[i] >= 1 && c[i] <= nnode) continue;
      inside = false;
      f[defect_kind::corner_outside].add({k, cell_record(k) + corner_names[i] + " corner " +
                                                 std::to_string(in_file(c[i])) +
                                                 " names no node: " + nodes});
    }
    const bool distinct = c[0] != c[1] && c[1] != c[2] && c[0] != c[2];
    if (!distinct) {
      const std::int32_t twice = c[0] == c[1] || c[0] == c[2] ? c[0] : c[1];
      f[defect_kind::corner_twice].add({k, cell_record(k) + "node " +
                                               std::to_string(in_file(twice)) +
                                               " is named twice among its corners"});
    }
    if (!inside || !distinct) continue;
    const float* a = mesh.coordinates(c[0]);
    const float* b = mesh.coordinates(c[1]);
    const float* d = mesh.coordinates(c[2]);
    bool finite = true;
    for (const float* p : {a, b, d}) finite = finite && std::isfinite(p[0]) && std::isfinite(p[1]);
    if (!finite) continue;
    const int o = orientation(a, b, d);
    turn[std::size_t(k - 1)] = std::int8_t(o);
    if (o > 0) ++anticlockwise;
    if (o < 0) ++clockwise;
    if (o == 0)
      f[defect_kind::zero_area].add({k, cell_record(k) + "zero area, its corners lie on one line"});
  }
  // The fewer are the ones turned the other way; at a tie, the clockwise.
  const int odd = clockwise <= anticlockwise ? -1 : 1;
  const std::int64_t most = odd < 0 ? anticlockwise : clockwise;
  const std::string against = std::string(odd < 0 ? "turned clockwise" : "turned anticlockwise") +
                              ", against " + counted(most, "cell", "cells") + " turned " +
                              (odd < 0 ? "anticlockwise" : "clockwise");
  for (std::int32_t k = 1; k <= ncell; ++k)
    if (turn[std::size_t(k - 1)] == odd) f[defect_kind::turned].add({k, cell_record(k) + against});
}

// A finite coordinate as a key whose order is the coordinates' order, 0 and
// -0 being one place: x, then y.
std::uint32_t ordered(float v) {
  if (v == 0) v = 0;  // -0 is 0
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits >> 31 ? ~bits : bits | 0x80000000u;
}
std::uint64_t place_key(const float* p) {
  return std::uint64_t(ordered(p[0])) << 32 | ordered(p[1]);
}

// Sorts keys by 16 bits at a time, the lowest first.
void radix_sort(std::vector<std::uint64_t>& keys) {
  std::vector<std::uint64_t> other(keys.size());
  for (int shift = 0; shift < 64; shift += 16) {
    std::vector<std::size_t> start(65537);
    for (const std::uint64_t k : keys) ++start[((k >> shift) & 0xffff) + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    for (const std::uint64_t k : keys) other[start[(k >> shift) & 0xffff]++] = k;
    keys.swap(other);
  }
}

// Nodes at the place of an earlier node: `places` holds the keys of the
// finite nodes, in any order.
void check_places(const mesh_store& mesh, std::vector<std::uint64_t>& places, mesh_defects& f) {
  // Nearly always no two nodes share a place, which the places alone,
  // sorted, show; only where two do are the nodes themselves sorted.
  radix_sort(places);
  if (std::adjacent_find(places.begin(), places.end()) == places.end()) return;
  std::vector<std::int32_t> placed;  // the finite nodes, to be sorted by place
  placed.reserve(places.size());
  for (std::int32_t k = 1; k <= mesh.nnode; ++k) {
    const float* p = mesh.coordinates(k);
    if (std::isfinite(p[0]) && std::isfinite(p[1])) placed.push_back(k);
  }
  // Equal values are the same place: 0 and -0 are.
  const auto before = [&](std::int32_t a, std::int32_t b) {
    const float* p = mesh.coordinates(a);
    const float* q = mesh.coordinates(b);
    if (p[0] != q[0]) return p[0] < q[0];
    if (p[1] != q[1]) return p[1] < q[1];
    return a < b;
  };
  std::sort(placed.begin(), placed.end(), before);
  std::vector<std::pair<std::int32_t, std::int32_t>> again;  // node, the first at its place
  for (std::size_t i = 1, first = 0; i < placed.size(); ++i) {
    const float* p = mesh.coordinates(placed[first]);
    const float* q = mesh.coordinates(placed[i]);
    if (p[0] == q[0] && p[1] == q[1])
      again.emplace_back(placed[i], placed[first]);
    else
      first = i;
  }
  std::sort(again.begin(), again.end());
  for (const auto& [k, first] : again)
    f[defect_kind::same_place].add({k,
                                    node_record(k) + "node " + std::to_string(k - 1) +
                                        " is at the coordinates of node " +
                                        std::to_string(first - 1),
                                    first});
}

void check_nodes(const mesh_store& mesh, mesh_defects& f) {
  const std::int32_t ncell = mesh.ncell, nnode = mesh.nnode;
  if (nnode <= 0) return;
  std::vector<bool> used(std::size_t(nnode) + 1);
  for (std::int32_t k = 1; k <= ncell; ++k) {
    const std::int32_t* c = mesh.corners(k);
    for (int i = 0; i < 3; ++i)
      if (c[i] >= 1 && c[i] <= nnode) used[std::size_t(c[i])] = true;
  }
  std::vector<std::uint64_t> places;  // of the finite nodes
  places.reserve(std::size_t(nnode));
  for (std::int32_t k = 1; k <= nnode; ++k) {
    const float* p = mesh.coordinates(k);
    if (std::isfinite(p[0]) && std::isfinite(p[1])) {
      places.push_back(place_key(p));
    } else {
      // Where both are not finite, x is named.
      const int i = std::isfinite(p[0]) ? 1 : 0;
      f[defect_kind::not_finite].add({k, node_record(k) + (i == 0 ? "x" : "y") + " is " +
                                             (std::isnan(p[i]) ? "NaN" : "infinite")});
    }
    if (!used[std::size_t(k)])
      f[defect_kind::unused].add(
          {k, node_record(k) + "node " + std::to_string(k - 1) + " is a corner of no cell"});
  }
  check_places(mesh, places, f);
}

// What the plot file's fields do, the note that says why under the first.
void check_written(const mesh_store& mesh, mesh_defects& f) {
  const precision_losses losses = find_precision_losses(mesh);
  if (losses.empty()) return;
  // A map's mesh may have most of its cells here: a text only for those shown.
  const auto add = [](defects_of_kind& d, const auto& make) {
    if (d.shown.size() < std::size_t(lines_shown)) return d.add(make());
    ++d.count;
  };
  for (const merged_node& m : losses.merged)
    add(f[defect_kind::written_same_place], [&] {
      return defect{m.record, merged_text(mesh, m), m.first};
    });
  for (const std::int32_t k : losses.flat)
    add(f[defect_kind::written_flat], [&] { return defect{k, flat_text(k)}; });
  for (const std::int32_t k : losses.turned)
    add(f[defect_kind::written_turned], [&] { return defect{k, turned_text(k)}; });
  for (const defect_kind k :
       {defect_kind::written_same_place, defect_kind::written_flat, defect_kind::written_turned}) {
    if (f[k].shown.empty()) continue;
    f[k].shown.front().note = precision_note(mesh, losses);
    break;
  }
}

}  // namespace

mesh_defects find_defects(const mesh_store& mesh) {
  mesh_defects f;
  check_count(mesh.ncell, "cells", "cell record", "E", f[defect_kind::negative_cells]);
  check_count(mesh.nnode, "nodes", "node record", "N", f[defect_kind::negative_nodes]);
  check_cells(mesh, f);
  check_nodes(mesh, f);
  check_written(mesh, f);
  return f;
}
