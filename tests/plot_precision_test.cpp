// What the plot file's five significant digits do: nodes written as one
// point though stored apart, cells that the written coordinates make flat
// or turn over. Map coordinates (x about 179830 on a spacing of a few units)
// lose both; a mesh of small coordinates loses nothing.
#include "convert/plot_precision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "convert/plot_fields.h"

namespace {

constexpr failure_location here{0, "tests/plot_precision_test.cpp", 0};

struct point {
  float x, y;
};
struct corners {
  std::int32_t a, b, c;  // counted from 1, as stored
};

void fill(mesh_store& mesh, const std::vector<point>& nodes, const std::vector<corners>& cells) {
  mesh.nnode = std::int32_t(nodes.size());
  mesh.ncell = std::int32_t(cells.size());
  for (std::size_t k = 1; k <= nodes.size(); ++k) {
    float* p = mesh.point(std::int64_t(k), here);
    p[0] = nodes[k - 1].x;
    p[1] = nodes[k - 1].y;
  }
  for (std::size_t k = 1; k <= cells.size(); ++k) {
    std::int32_t* c = mesh.cell(std::int64_t(k), here);
    c[0] = cells[k - 1].a;
    c[1] = cells[k - 1].b;
    c[2] = cells[k - 1].c;
  }
}

std::vector<std::pair<std::int32_t, std::int32_t>> pairs(const precision_losses& l) {
  std::vector<std::pair<std::int32_t, std::int32_t>> p;
  for (const merged_node& m : l.merged) p.emplace_back(m.record, m.first);
  return p;
}

using records = std::vector<std::int32_t>;
using node_pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// x about 179830 in steps of 2: five digits keep steps of 10 there.
TEST(plot_precision, map_coordinates) {
  mesh_store mesh;
  fill(mesh,
       {{179830, 5540},
        {179832, 5540},
        {179830, 5542},
        {179832, 5542},  // nodes 1 to 4
        {179850, 20},
        {179846, 17},
        {179830, 0}},  // 5 to 7
       {{1, 2, 3},     // corners 1 and 2 written as one point: flat
        {2, 4, 3},     // 4 and 3 written as one point: flat
        {7, 5, 6},     // 6 at x 179846 is written at 179850, over the line 7-5: turned
        {7, 5, 3}});   // far enough from every rounding: kept
  const precision_losses l = find_precision_losses(mesh);
  EXPECT_EQ(pairs(l), (node_pairs{{2, 1}, {4, 3}}));
  EXPECT_EQ(l.flat, (records{1, 2}));
  EXPECT_EQ(l.turned, (records{3}));
  EXPECT_EQ(merged_text(mesh, l.merged[0]),
            "node record 2: in the plot file node 1 is at the point of node 0 (0.17983E+06, "
            "0.55400E+04), though their coordinates differ");
  EXPECT_EQ(flat_text(1),
            "cell record 1: flat in the plot file, whose coordinates put its corners on one line");
  EXPECT_EQ(turned_text(3),
            "cell record 3: turned the other way in the plot file, by the "
            "rounding of its coordinates there");
  EXPECT_EQ(precision_note(mesh, l),
            "the plot file writes each coordinate with five significant digits, so that near "
            "0.17983E+06 it keeps steps of 10 alone; subtracting one point of the mesh from every "
            "node's coordinates before converting keeps more of their differences");
}

// The note's steps, from the decade of the first finding's larger coordinate.
TEST(plot_precision, note_steps) {
  struct step_case {
    float x, y;  // of two nodes, the second 1 part in 10^6 away in x
    const char* near_and_step;
  };
  const step_case cases[] = {
      {1.0f, 0.5f, "near 0.10000E+01 it keeps steps of 0.0001 alone"},
      {0.5f, 2000.0f, "near 0.20000E+04 it keeps steps of 0.1 alone"},
      {3.0e20f, 1.0f, "near 0.30000E+21 it keeps steps of 1E16 alone"},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.near_and_step);
    mesh_store mesh;
    fill(mesh, {{c.x, c.y}, {c.x * (1 + 1e-6f), c.y}}, {});
    const precision_losses l = find_precision_losses(mesh);
    ASSERT_EQ(pairs(l), (node_pairs{{2, 1}}));
    EXPECT_NE(precision_note(mesh, l).find(c.near_and_step), std::string::npos)
        << precision_note(mesh, l);
  }
}

// The same mesh moved to the origin keeps every difference.
TEST(plot_precision, clean_meshes_give_nothing) {
  mesh_store moved;
  fill(moved, {{0, 40}, {2, 40}, {0, 42}, {2, 42}, {20, -5500}, {16, -5503}, {0, -5520}},
       {{1, 2, 3}, {2, 4, 3}, {7, 5, 6}, {7, 5, 3}});
  EXPECT_TRUE(find_precision_losses(moved).empty());

  // The generator's plate: a 3 x 3 grid of quarters and halves.
  mesh_store plate;
  fill(plate,
       {{0, 0},
        {0.5f, 0},
        {1, 0},
        {0, 0.25f},
        {0.5f, 0.25f},
        {1, 0.25f},
        {0, 0.5f},
        {0.5f, 0.5f},
        {1, 0.5f}},
       {{1, 2, 5}, {1, 5, 4}, {2, 3, 6}, {2, 6, 5}, {4, 5, 8}, {4, 8, 7}, {5, 6, 9}, {5, 9, 8}});
  EXPECT_TRUE(find_precision_losses(plate).empty());
}

// What the checker names otherwise takes no part: nodes stored at one place
// (0 and -0 included, which are written apart), coordinates that are not
// finite, corners outside the nodes or named twice, cells flat as stored.
TEST(plot_precision, leaves_out_what_is_named_elsewhere) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  mesh_store mesh;
  fill(mesh,
       {{179830, 5540},
        {179830, 5540},
        {0.0f, 1},
        {-0.0f, 1},
        {nan, 1},
        {nan, 1},
        {inf, 2},
        {inf, 2},
        {179832, 5540},
        {179831, 5541}},
       {{1, 2, 3},     // 1 and 2 stored at one place: flat as stored
        {1, 9, 12},    // a corner outside the nodes
        {1, 9, 9},     // a node named twice
        {5, 1, 9},     // a corner that is not finite
        {1, 9, 10}});  // written as one point, though not flat as stored
  const precision_losses l = find_precision_losses(mesh);
  // Node 9 is written as node 1 is (0.17983E+06, 0.55400E+04); 10 is not
  // (its y is 0.55410E+04).
  EXPECT_EQ(pairs(l), (node_pairs{{9, 1}}));
  EXPECT_EQ(l.flat, (records{5}));
  EXPECT_TRUE(l.turned.empty());
}

// Against a brute-force count over random map meshes: every pair of nodes
// compared by the writer's fields, and each cell's turn computed in whole
// numbers from the fields read by strtof (the coordinates are whole
// numbers, and so are their rounded forms).
TEST(plot_precision, against_pairs_and_whole_numbers) {
  std::mt19937 random(20270105);
  std::size_t merged_in_all = 0, flat_in_all = 0, turned_in_all = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const int n = 200;
    // Ten written x, and y written exactly: many nodes merge, some cells fall flat or turn.
    std::uniform_int_distribution<int> dx(0, 99), dy(0, 20);
    std::vector<point> nodes;
    for (int i = 0; i < n; ++i)
      nodes.push_back(
          {float(179000 + dx(random)), float(round % 2 ? 5000 + dy(random) : dy(random))});
    std::uniform_int_distribution<std::int32_t> corner(1, n);
    std::vector<corners> cells;
    for (int i = 0; i < 400; ++i) cells.push_back({corner(random), corner(random), corner(random)});
    mesh_store mesh;
    fill(mesh, nodes, cells);

    std::vector<std::array<char, 2 * exponent_field_width>> fields(std::size_t(n) + 1);
    std::vector<std::int64_t> wx(std::size_t(n) + 1), wy(std::size_t(n) + 1);
    for (int k = 1; k <= n; ++k) {
      exponent_field(nodes[std::size_t(k - 1)].x, fields[std::size_t(k)].data());
      exponent_field(nodes[std::size_t(k - 1)].y,
                     fields[std::size_t(k)].data() + exponent_field_width);
      const std::string x(fields[std::size_t(k)].data(), exponent_field_width);
      const std::string y(fields[std::size_t(k)].data() + exponent_field_width,
                          exponent_field_width);
      wx[std::size_t(k)] = std::llround(std::strtof(x.c_str(), nullptr));
      wy[std::size_t(k)] = std::llround(std::strtof(y.c_str(), nullptr));
    }
    node_pairs merged;
    for (int k = 1; k <= n; ++k) {
      int first = k;
      for (int j = 1; j < k && first == k; ++j)
        if (fields[std::size_t(j)] == fields[std::size_t(k)]) first = j;
      const point& p = nodes[std::size_t(k - 1)];
      const point& q = nodes[std::size_t(first - 1)];
      if (first < k && (p.x != q.x || p.y != q.y)) merged.emplace_back(k, first);
    }
    records flat, turned;
    const auto turn = [](std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                         std::int64_t cx, std::int64_t cy) {
      const std::int64_t d = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
      return (d > 0) - (d < 0);
    };
    for (int k = 1; k <= int(cells.size()); ++k) {
      const corners& c = cells[std::size_t(k - 1)];
      if (c.a == c.b || c.b == c.c || c.a == c.c) continue;
      const auto sx = [&](std::int32_t i) { return std::int64_t(nodes[std::size_t(i - 1)].x); };
      const auto sy = [&](std::int32_t i) { return std::int64_t(nodes[std::size_t(i - 1)].y); };
      const int stored = turn(sx(c.a), sy(c.a), sx(c.b), sy(c.b), sx(c.c), sy(c.c));
      if (stored == 0) continue;
      const auto x = [&](std::int32_t i) { return wx[std::size_t(i)]; };
      const auto y = [&](std::int32_t i) { return wy[std::size_t(i)]; };
      const int shown = turn(x(c.a), y(c.a), x(c.b), y(c.b), x(c.c), y(c.c));
      if (shown == 0)
        flat.push_back(k);
      else if (shown != stored)
        turned.push_back(k);
    }
    const precision_losses l = find_precision_losses(mesh);
    EXPECT_EQ(pairs(l), merged);
    EXPECT_EQ(l.flat, flat);
    EXPECT_EQ(l.turned, turned);
    merged_in_all += merged.size();
    flat_in_all += flat.size();
    turned_in_all += turned.size();
  }
  // Each kind was met, so that the comparisons above mean something.
  EXPECT_GT(merged_in_all, 0u);
  EXPECT_GT(flat_in_all, 0u);
  EXPECT_GT(turned_in_all, 0u);
}

}  // namespace
