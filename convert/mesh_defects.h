// What a mesh should not hold, found in the mesh store alone, after both of
// its files were read cleanly: each kind of defect a row of one table, and
// for each kind how many there are and the first few, by record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/mesh_store.h"

// Lines of each kind of defect shown before the rest are only counted.
inline constexpr int lines_shown = 5;

enum class defect_kind : std::uint8_t {
  cells_numbering,  // found as the element file is read: a label breaks the numbering
  nodes_numbering,  // the same in the node file
  decimal_comma,    // the node file's first record reads a decimal comma as two values
  negative_cells,
  negative_nodes,
  corner_outside,
  corner_twice,
  not_finite,
  zero_area,
  turned,
  unused,
  same_place,
  written_same_place,  // the plot file's five digits make two nodes one point
  written_flat,        // ... make a cell flat
  written_turned,      // ... turn a cell over
  cells_after,         // found in the element file itself, not in the store
  nodes_after,         // found in the node file itself
};

enum class severity : std::uint8_t { error, warning };
enum class mesh_file : std::uint8_t { element, node };

// A kind of defect: how bad it is, the file its lines point into, and what
// the line that counts the ones not shown ("... and N more NOUN, M in all")
// calls one of them and more than one; and where it stands in the report.
struct defect_row {
  defect_kind kind;
  severity level;
  mesh_file file;
  const char* one;
  const char* many;
  // Found while the file is read, before any value it refuses: reported
  // before that refusal, which it may explain.
  bool before_refusal = false;
};

// In the order of the report.
inline constexpr defect_row defect_rows[] = {
    {defect_kind::cells_numbering, severity::error, mesh_file::element,
     "label that breaks the numbering", "labels that break the numbering", true},
    {defect_kind::nodes_numbering, severity::error, mesh_file::node,
     "label that breaks the numbering", "labels that break the numbering", true},
    {defect_kind::decimal_comma, severity::error, mesh_file::node, "record with a decimal comma",
     "records with a decimal comma"},
    {defect_kind::negative_cells, severity::error, mesh_file::element, "negative count",
     "negative counts"},
    {defect_kind::negative_nodes, severity::error, mesh_file::node, "negative count",
     "negative counts"},
    {defect_kind::corner_outside, severity::error, mesh_file::element, "corner that names no node",
     "corners that name no node"},
    {defect_kind::corner_twice, severity::error, mesh_file::element, "cell that names a node twice",
     "cells that name a node twice"},
    {defect_kind::not_finite, severity::error, mesh_file::node,
     "node with a NaN or infinite coordinate", "nodes with a NaN or infinite coordinate"},
    {defect_kind::zero_area, severity::warning, mesh_file::element, "cell of zero area",
     "cells of zero area"},
    {defect_kind::turned, severity::warning, mesh_file::element, "cell turned the other way",
     "cells turned the other way"},
    {defect_kind::unused, severity::warning, mesh_file::node, "node that no cell uses",
     "nodes that no cell uses"},
    {defect_kind::same_place, severity::warning, mesh_file::node,
     "node at the coordinates of an earlier node", "nodes at the coordinates of an earlier node"},
    {defect_kind::written_same_place, severity::warning, mesh_file::node,
     "node written at the point of an earlier node",
     "nodes written at the point of an earlier node"},
    {defect_kind::written_flat, severity::warning, mesh_file::element, "cell written flat",
     "cells written flat"},
    {defect_kind::written_turned, severity::warning, mesh_file::element, "cell written turned over",
     "cells written turned over"},
    {defect_kind::cells_after, severity::warning, mesh_file::element,
     "record after the counted cells", "records after the counted cells"},
    {defect_kind::nodes_after, severity::warning, mesh_file::node, "record after the counted nodes",
     "records after the counted nodes"},
};
inline constexpr std::size_t defect_kinds = std::size(defect_rows);

constexpr const defect_row& row_of(defect_kind k) { return defect_rows[std::size_t(k)]; }
static_assert([] {
  for (std::size_t i = 0; i < defect_kinds; ++i)
    if (std::size_t(defect_rows[i].kind) != i) return false;
  return true;
}());

// One defect: the record it is in and what the report says of it. Its
// lines are filled in by whoever finds the lines of records.
struct defect {
  static constexpr std::int64_t none = -1;
  std::int64_t record;  // from 1, in its file; 0 for the count record; none: past the counted ones
  std::string text;
  std::int64_t other_record = none;  // a record the text names, whose line is added
  std::int64_t offset = none;        // for a defect that no record of the store holds
  std::string note = {};  // a "note:" line under it, where the cause is more than the text says
  std::int64_t line = 0;
  std::int64_t other_line = 0;
};

// The defects of one kind: how many, and the first lines_shown of them.
struct defects_of_kind {
  std::int64_t count = 0;
  std::vector<defect> shown;
  void add(defect d) {
    ++count;
    if (shown.size() < std::size_t(lines_shown)) shown.push_back(std::move(d));
  }
};

struct mesh_defects {
  std::array<defects_of_kind, defect_kinds> of;
  defects_of_kind& operator[](defect_kind k) { return of[std::size_t(k)]; }
  const defects_of_kind& operator[](defect_kind k) const { return of[std::size_t(k)]; }
};

// Every defect of the store's mesh, what the plot file's five significant
// digits do to it included, apart from what only the files show: the
// records after the counted ones, and labels that break the numbering.
mesh_defects find_defects(const mesh_store& mesh);
