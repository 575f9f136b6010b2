// What the plot file's five significant digits do to a mesh: nodes whose
// coordinates differ but are written as the same two fields, and cells that
// the written coordinates make flat or turn the other way. Decided on the
// fields that the plot writer itself writes (exponent_field), read back as a
// viewer reads them: each the nearest single-precision value. A function of
// the store alone; about n log n in the nodes, linear in the cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/mesh_store.h"

// A node written as an earlier node is, though stored apart from it.
struct merged_node {
  std::int32_t record;  // the node's record, from 1
  std::int32_t first;   // the earliest node record written with the same fields
};

// Only nodes with finite coordinates take part, and only cells whose three
// corners are distinct nodes of the file, with finite coordinates, and that
// are not flat as stored: the checker names the others already.
struct precision_losses {
  std::vector<merged_node> merged;   // in record order
  std::vector<std::int32_t> flat;    // cell records whose written corners lie on one line
  std::vector<std::int32_t> turned;  // cell records that the written corners turn over
  bool empty() const { return merged.empty() && flat.empty() && turned.empty(); }
};

precision_losses find_precision_losses(const mesh_store& mesh);

// The warnings' texts, one a finding.
std::string merged_text(const mesh_store& mesh, const merged_node& m);
std::string flat_text(std::int32_t cell_record);
std::string turned_text(std::int32_t cell_record);

// The note under the first of them: what five digits keep where this mesh
// lies, and what to do. `losses` must not be empty.
std::string precision_note(const mesh_store& mesh, const precision_losses& losses);
