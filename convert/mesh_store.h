// The mesh store: the corner nodes of every cell and the coordinates of
// every node, as the two readers leave them for the plot writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/diagnostics.h"

inline constexpr std::int32_t mxc = 100001;  // cells reserved at the start of the run
inline constexpr std::int32_t mxn = 80001;   // nodes reserved at the start of the run

// Zero-filled memory that grows (without copying where the system can move
// pages): untouched pages cost nothing, so reserving more than a mesh uses
// is free.
class zeroed_table {
public:
  explicit zeroed_table(std::size_t bytes);
  ~zeroed_table();
  zeroed_table(const zeroed_table&) = delete;
  zeroed_table& operator=(const zeroed_table&) = delete;

  // Makes at least `bytes` usable, of `whole` that the count asks for in
  // all; memory that cannot be had ends the run, reported at `where`.
  void reserve(std::size_t bytes, std::size_t whole, const failure_location& where) {
    if (bytes > ready_) prepare(bytes, whole, where);
  }
  void* data() const { return data_; }
  // Bytes from the start that may be written without asking again.
  std::size_t ready() const { return ready_; }

private:
  void prepare(std::size_t bytes, std::size_t whole, const failure_location& where);
  void* data_;
  std::size_t size_;
  std::size_t ready_ = 0;  // bytes from the start whose pages are in place
};

struct mesh_store {
  std::int32_t ncell = 0;  // cells, as the element file's count record gives it
  std::int32_t nnode = 0;  // nodes, as the node file's count record gives it

  mesh_store();

  // Corners 1 to 3 of cell k (k from 1), counted from 1, made available
  // first when needed.
  std::int32_t* cell(std::int64_t k, const failure_location& where) {
    node.reserve(std::size_t(k) * 3 * sizeof(std::int32_t),
                 std::size_t(std::uint32_t(ncell)) * 3 * sizeof(std::int32_t), where);
    return corners(k);
  }
  std::int32_t* corners(std::int64_t k) const {
    return static_cast<std::int32_t*>(node.data()) + (k - 1) * 3;
  }
  // Cells 1 to this one have room now.
  std::int64_t cells_ready() const {
    return std::int64_t(node.ready() / (3 * sizeof(std::int32_t)));
  }

  // x and y of node k (k from 1).
  float* point(std::int64_t k, const failure_location& where) {
    xy.reserve(std::size_t(k) * 2 * sizeof(float),
               std::size_t(std::uint32_t(nnode)) * 2 * sizeof(float), where);
    return coordinates(k);
  }
  float* coordinates(std::int64_t k) const { return static_cast<float*>(xy.data()) + (k - 1) * 2; }
  // Nodes 1 to this one have room now.
  std::int64_t points_ready() const { return std::int64_t(xy.ready() / (2 * sizeof(float))); }

private:
  zeroed_table node;  // cell-to-node table: three corners per cell
  zeroed_table xy;    // coordinate table: x and y per node
};
