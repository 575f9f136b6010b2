#include "convert/mesh_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "convert/file_lines.h"
#include "convert/locations.h"
#include "convert/mesh_input.h"
#include "convert/mesh_store.h"
#include "convert/orientation.h"
#include "textio/connection.h"
#include "textio/fixed_text.h"
#include "textio/free_format.h"
#include "textio/named_files.h"
#include "textio/os.h"

namespace {

// A run-time failure, handed back by the observer instead of ending the run.
struct refused {
  failure_kind kind;
  failure_location where;
  std::string message;
  std::int64_t record;
  std::int32_t item;
  std::int64_t offset;
};

[[noreturn]] void throw_refused(const failure& f) {
  throw refused{f.kind, f.where, std::string(f.message), f.record, f.item, f.offset};
}

// The names of the items of each record kind, for the line of a refused value.
const char* const cell_items[] = {"label",          "first corner",    "second corner",
                                  "third corner",   "first neighbour", "second neighbour",
                                  "third neighbour"};
const char* const node_items[] = {"label", "x", "y", "boundary marker"};

// "cell record 4, item 4 (third corner)" for a failure at `where` in the
// read of record `record` (0 for the count record).
std::string refused_item(const failure_location& where, std::int64_t record, int item) {
  namespace at = locations::mesh_input;
  const bool cells = where.number == at::element_count || where.number == at::cell_record;
  const bool count = where.number == at::element_count || where.number == at::node_count;
  std::string text =
      count ? "count record" : (cells ? "cell record " : "node record ") + std::to_string(record);
  if (item < 1) return text;
  text += ", item " + std::to_string(item);
  if (count && item == 1) return text + (cells ? " (number of cells)" : " (number of nodes)");
  const auto& names =
      cells ? std::span<const char* const>(cell_items) : std::span<const char* const>(node_items);
  if (!count && std::size_t(item) <= names.size())
    text += std::string(" (") + names[std::size_t(item - 1)] + ")";
  return text;
}

std::string plural(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A node number as the element file gives it: counted from 0.
std::int64_t in_file(std::int32_t stored) { return std::int32_t(std::uint32_t(stored) - 1u); }

// One kind of defect: its lines, the first few of which are shown.
struct defect {
  std::int64_t record;  // from 1, in the file the defect is in
  std::string text;
  std::int64_t other_record = 0;  // a record the text names, whose line is added
  line_query at{};
  line_query other{};
};
struct defect_kind {
  defect_kind(bool is_error, bool nodes, std::string more)
      : error(is_error), in_nodes(nodes), rest(std::move(more)) {}
  bool error;
  bool in_nodes;     // in the node file, else the element file
  std::string rest;  // what the "... and N more" line calls them
  std::vector<defect> found;
  std::int64_t count = 0;
  void add(std::int64_t record, std::string text, std::int64_t other_record = 0) {
    ++count;
    if (found.size() < std::size_t(lines_shown))
      found.push_back({record, std::move(text), other_record});
  }
};

// One input file of a mesh.
struct mesh_file {
  mesh_file(std::string file, bool node_file) : name(std::move(file)), nodes(node_file) {}
  std::string name;
  bool nodes;
  read_ends ends;           // where each read ended (mesh_input.h)
  bool read = false;        // read cleanly
  bool checkable = true;    // it exists and could be opened and read
  std::string error;        // the line of its refused value, or why it is not checkable
  line_query refused_at{};  // the line of that value
};

// Reads one file with the converter's reader, as the converter reads it.
void read_file(mesh_file& f, mesh_store& mesh) {
  if (!test_existence(f.name)) {
    f.checkable = false;
    f.error = f.name + ": error: the file does not exist";
    return;
  }
  // Its lines are found by reading it again, which a pipe cannot give.
  os::file_status st;
  if (os::status_by_name(f.name.c_str(), st) && st.fifo) {
    f.checkable = false;
    f.error = f.name + ": error: a named pipe, which cannot be read twice";
    return;
  }
  try {
    if (f.nodes)
      read_node_file(mesh, f.name, f.ends);
    else
      read_element_file(mesh, f.name, f.ends);
    f.read = true;
  } catch (const refused& r) {
    // The reader left the file connected.
    if (connection* c = r.where.connection > no_connection ? find_connection(r.where.connection)
                                                           : nullptr)
      close_connection(*c, nullptr);
    // Only what the file holds has a line: an open, a read or memory
    // refused leaves the file unchecked.
    if (r.kind != failure_kind::value_refused && r.kind != failure_kind::input_ended) {
      f.checkable = false;
      f.error = f.name + ": error: " + r.message;
      return;
    }
    f.refused_at.offset = r.offset;
    const std::int32_t item = r.kind == failure_kind::value_refused ? r.item : 0;
    f.error = refused_item(r.where, r.record, item) + ": " + r.message;
  }
}

// Whether a line after the counted records reads as a record of the file's
// kind: the converter's read of such a record, made on the line alone.
bool reads_as_record(std::string_view line, bool nodes) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return false;
  constexpr failure_location here{0, "convert/mesh_check.cpp", no_connection};
  fixed_text label;
  std::int32_t n[6] = {};
  float xy[2] = {};
  try {
    if (nodes)
      free_format_read(line, here,
                       {text_item(label), real_item(xy[0]), real_item(xy[1]), integer_item(n[0])});
    else
      free_format_read(
          line, here,
          {text_item(label), integer_item(n[0]), integer_item(n[1]), integer_item(n[2]),
           integer_item(n[3]), integer_item(n[4]), integer_item(n[5])});
  } catch (const refused&) {
    return false;
  }
  return true;
}

// What a mesh read cleanly should not hold.
struct findings {
  defect_kind corner_outside{true, false, "cells with a corner that names no node"};
  defect_kind corner_twice{true, false, "cells that name a node twice"};
  defect_kind not_finite{true, true, "nodes with a NaN or infinite coordinate"};
  defect_kind zero_area{false, false, "cells of zero area"};
  defect_kind turned{false, false, "cells turned the other way"};
  defect_kind unused{false, true, "nodes that no cell uses"};
  defect_kind same_place{false, true, "nodes at the coordinates of an earlier node"};
  defect_kind cells_after{false, false, "records after the counted cells"};
  defect_kind nodes_after{false, true, "records after the counted nodes"};
  defect_kind* all[9] = {&corner_outside, &corner_twice, &not_finite,  &zero_area,  &turned,
                         &unused,         &same_place,   &cells_after, &nodes_after};
};

const char* const corner_names[] = {"first", "second", "third"};

void check_cells(const mesh_store& mesh, findings& f) {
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
      f.corner_outside.add(k, "cell record " + std::to_string(k) + ": " + corner_names[i] +
                                  " corner " + std::to_string(in_file(c[i])) +
                                  " names no node: " + nodes);
    }
    const bool distinct = c[0] != c[1] && c[1] != c[2] && c[0] != c[2];
    if (!distinct) {
      const std::int32_t twice = c[0] == c[1] || c[0] == c[2] ? c[0] : c[1];
      f.corner_twice.add(k, "cell record " + std::to_string(k) + ": node " +
                                std::to_string(in_file(twice)) +
                                " is named twice among its corners");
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
      f.zero_area.add(
          k, "cell record " + std::to_string(k) + ": zero area, its corners lie on one line");
  }
  // The fewer are the ones turned the other way; at a tie, the clockwise.
  const int odd = clockwise <= anticlockwise ? -1 : 1;
  const std::int64_t most = odd < 0 ? anticlockwise : clockwise;
  const std::string against = std::string(odd < 0 ? "turned clockwise" : "turned anticlockwise") +
                              ", against " + plural(most, "cell", "cells") + " turned " +
                              (odd < 0 ? "anticlockwise" : "clockwise");
  for (std::int32_t k = 1; k <= ncell; ++k)
    if (turn[std::size_t(k - 1)] == odd)
      f.turned.add(k, "cell record " + std::to_string(k) + ": " + against);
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
void check_places(const mesh_store& mesh, std::vector<std::uint64_t>& places, findings& f) {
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
    f.same_place.add(k,
                     "node record " + std::to_string(k) + ": node " + std::to_string(k - 1) +
                         " is at the coordinates of node " + std::to_string(first - 1),
                     first);
}

void check_nodes(const mesh_store& mesh, findings& f) {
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
    const auto record = [k] { return "node record " + std::to_string(k) + ": "; };
    if (std::isfinite(p[0]) && std::isfinite(p[1])) {
      places.push_back(place_key(p));
    } else {
      const int i = std::isfinite(p[0]) ? 1 : 0;
      f.not_finite.add(
          k, record() + (i == 0 ? "x" : "y") + " is " + (std::isnan(p[i]) ? "NaN" : "infinite"));
    }
    if (!used[std::size_t(k)])
      f.unused.add(k, record() + "node " + std::to_string(k - 1) + " is a corner of no cell");
  }
  check_places(mesh, places, f);
}

// Finds the records after the counted ones, and the lines of those, of the
// defects in `f` and of the file's refused value; false when the file
// cannot be read.
bool place_lines(mesh_file& file, findings& f, defect_kind& after) {
  if (file.read) {
    const std::int64_t counted = std::int64_t(file.ends.size()) - 1;
    const std::string text = "a " + std::string(file.nodes ? "node" : "cell") +
                             " record after the " + plural(counted, "counted one", "counted ones") +
                             ": it is never read";
    const bool readable =
        lines_from(file.name, file.ends.back(), [&](std::int64_t offset, std::string_view line) {
          if (!reads_as_record(line, file.nodes)) return;
          ++after.count;
          if (after.found.size() < std::size_t(lines_shown)) {
            after.found.push_back({0, text});
            after.found.back().at.offset = offset;
          }
        });
    if (!readable) return false;
  }
  std::vector<line_query*> queries;
  if (!file.read) queries.push_back(&file.refused_at);
  for (defect_kind* kind : f.all) {
    if (kind->in_nodes != file.nodes) continue;
    for (defect& d : kind->found) {
      if (d.record > 0) d.at = {file.ends[std::size_t(d.record - 1)], true};
      queries.push_back(&d.at);
      if (d.other_record > 0) {
        d.other = {file.ends[std::size_t(d.other_record - 1)], true};
        queries.push_back(&d.other);
      }
    }
  }
  return queries.empty() || find_lines(file.name, queries);
}

void write_kind(const defect_kind& kind, const mesh_file& file, std::string& out) {
  const std::string severity = kind.error ? ": error: " : ": warning: ";
  for (const defect& d : kind.found) {
    out += file.name + ":" + std::to_string(d.at.line) + severity + d.text;
    if (d.other_record > 0) out += " (line " + std::to_string(d.other.line) + ")";
    out += '\n';
  }
  if (kind.count > std::int64_t(kind.found.size()))
    out += file.name + severity + "... and " +
           std::to_string(kind.count - std::int64_t(kind.found.size())) + " more " + kind.rest +
           ", " + std::to_string(kind.count) + " in all\n";
}

}  // namespace

void install_check_observer() { observe_failures(throw_refused); }

int check_mesh(std::string_view root, std::string& out) {
  mesh_store mesh;
  mesh_file files[2] = {mesh_file(std::string(root) + ".e", false),
                        mesh_file(std::string(root) + ".n", true)};
  read_file(files[0], mesh);
  read_file(files[1], mesh);
  findings f;
  const bool both_read = files[0].read && files[1].read;
  if (both_read) {
    check_cells(mesh, f);
    check_nodes(mesh, f);
  }
  int status = check_clean;
  std::int64_t errors = 0, warnings = 0;
  for (mesh_file& file : files) {
    if (file.checkable && !place_lines(file, f, file.nodes ? f.nodes_after : f.cells_after)) {
      file.checkable = false;
      file.error = file.name + ": error: the file could not be read again";
    }
    if (!file.checkable) {
      out += file.error + '\n';
      status = check_impossible;
    } else if (!file.read) {
      out +=
          file.name + ":" + std::to_string(file.refused_at.line) + ": error: " + file.error + '\n';
      status = std::max(status, check_errors);
      ++errors;
    }
  }
  for (const defect_kind* kind : f.all) {
    write_kind(*kind, files[kind->in_nodes ? 1 : 0], out);
    (kind->error ? errors : warnings) += kind->count;
  }
  if (errors > 0) status = std::max(status, check_errors);
  out += std::string(root) + ": ";
  if (status == check_impossible) {
    out += "not checked\n";
  } else if (!both_read) {
    out += plural(errors, "error", "errors") + ", reading stopped at the first refused value\n";
  } else {
    out += plural(mesh.ncell, "cell", "cells") + ", " + plural(mesh.nnode, "node", "nodes") + ": ";
    out += errors + warnings == 0
               ? std::string("no defects")
               : plural(errors, "error", "errors") + ", " + plural(warnings, "warning", "warnings");
    out += '\n';
  }
  return status;
}
