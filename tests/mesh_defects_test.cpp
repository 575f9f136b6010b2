// The checker's findings on meshes built in memory, without files: what
// each kind of defect says and which records it names, and the report's
// lines for them.
#include "convert/mesh_defects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "convert/check_report.h"

namespace {

constexpr failure_location here{0, "tests/mesh_defects_test.cpp", no_connection};

struct point {
  float x, y;
};
struct cell {
  std::int32_t a, b, c;  // counted from 0, as the element file gives them
};

// A store filled as the readers fill it: corners counted from 1.
void fill(mesh_store& mesh, const std::vector<point>& nodes, const std::vector<cell>& cells) {
  mesh.nnode = std::int32_t(nodes.size());
  mesh.ncell = std::int32_t(cells.size());
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    float* xy = mesh.point(std::int64_t(k) + 1, here);
    xy[0] = nodes[k].x;
    xy[1] = nodes[k].y;
  }
  for (std::size_t k = 0; k < cells.size(); ++k) {
    std::int32_t* c = mesh.cell(std::int64_t(k) + 1, here);
    c[0] = cells[k].a + 1;
    c[1] = cells[k].b + 1;
    c[2] = cells[k].c + 1;
  }
}

// The texts of one kind's shown defects, each after its record.
std::vector<std::string> texts(const mesh_defects& found, defect_kind kind) {
  std::vector<std::string> out;
  for (const defect& d : found[kind].shown) out.push_back(std::to_string(d.record) + " " + d.text);
  return out;
}

// Four nodes of a unit square, 0 1 at the bottom, 3 2 at the top.
const std::vector<point> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr cell anticlockwise_low{0, 1, 2}, anticlockwise_high{0, 2, 3};
constexpr cell clockwise_low{0, 2, 1}, clockwise_high{0, 3, 2};

TEST(mesh_defects, turned_cells_are_the_fewer) {
  mesh_store mesh;
  fill(mesh, square, {anticlockwise_low, anticlockwise_high, clockwise_high});
  EXPECT_EQ(texts(find_defects(mesh), defect_kind::turned),
            (std::vector<std::string>{"3 cell record 3: turned clockwise, against 2 cells turned "
                                      "anticlockwise"}));
  mesh_store other;
  fill(other, square, {clockwise_low, anticlockwise_high, clockwise_high});
  EXPECT_EQ(texts(find_defects(other), defect_kind::turned),
            (std::vector<std::string>{"2 cell record 2: turned anticlockwise, against 2 cells "
                                      "turned clockwise"}));
}

// As many one way as the other: the clockwise ones are named.
TEST(mesh_defects, at_a_tie_the_clockwise_are_turned) {
  for (const auto& cells : {std::vector<cell>{anticlockwise_low, clockwise_high},
                            std::vector<cell>{clockwise_high, anticlockwise_low}}) {
    mesh_store mesh;
    fill(mesh, square, cells);
    const mesh_defects found = find_defects(mesh);
    ASSERT_EQ(found[defect_kind::turned].count, 1);
    const defect& d = found[defect_kind::turned].shown.at(0);
    EXPECT_EQ(mesh.corners(d.record)[1], clockwise_high.b + 1);
    EXPECT_EQ(d.text, "cell record " + std::to_string(d.record) +
                          ": turned clockwise, against 1 cell turned anticlockwise");
  }
}

// The coordinate named is the first that is not finite, and what it is.
TEST(mesh_defects, the_first_coordinate_not_finite_is_named) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  mesh_store mesh;
  fill(mesh, {{nan, inf}, {inf, nan}, {1, -inf}, {nan, 0}, {-inf, -inf}}, {});
  EXPECT_EQ(texts(find_defects(mesh), defect_kind::not_finite),
            (std::vector<std::string>{"1 node record 1: x is NaN", "2 node record 2: x is infinite",
                                      "3 node record 3: y is infinite", "4 node record 4: x is NaN",
                                      "5 node record 5: x is infinite"}));
}

// 0 and -0 are one place, also where no other two nodes share one (the
// places are then told apart by their sorted keys alone).
TEST(mesh_defects, minus_zero_is_the_place_of_zero) {
  for (const std::vector<point>& nodes :
       {std::vector<point>{{0, 1}, {2, 3}, {-0.0f, 1}}, std::vector<point>{{5, -0.0f}, {5, 0}},
        std::vector<point>{{-0.0f, -0.0f}, {1, 1}, {0, 0}}}) {
    mesh_store mesh;
    fill(mesh, nodes, {});
    const mesh_defects found = find_defects(mesh);
    ASSERT_EQ(found[defect_kind::same_place].count, 1);
    const defect& d = found[defect_kind::same_place].shown.at(0);
    EXPECT_EQ(d.record, std::int64_t(nodes.size()));
    EXPECT_EQ(d.other_record, 1);
  }
  mesh_store apart;
  fill(apart, {{0, 1}, {1, 0}, {-0.0f, 2}, {std::nextafter(0.0f, 1.0f), 1}}, {});
  EXPECT_EQ(find_defects(apart)[defect_kind::same_place].count, 0);
}

TEST(mesh_defects, corners_and_nodes) {
  mesh_store mesh;
  fill(mesh, square, {{0, 1, 4}, {2, 2, 3}, {-1, 7, 3}, {0, 1, 2}});
  const mesh_defects found = find_defects(mesh);
  EXPECT_EQ(texts(found, defect_kind::corner_outside),
            (std::vector<std::string>{"1 cell record 1: third corner 4 names no node: the nodes "
                                      "are 0 to 3",
                                      "3 cell record 3: first corner -1 names no node: the nodes "
                                      "are 0 to 3",
                                      "3 cell record 3: second corner 7 names no node: the nodes "
                                      "are 0 to 3"}));
  EXPECT_EQ(texts(found, defect_kind::corner_twice),
            (std::vector<std::string>{"2 cell record 2: node 2 is named twice among its corners"}));
  EXPECT_EQ(found[defect_kind::unused].count, 0);
  mesh_store flat;
  fill(flat, {{0, 0}, {1, 1}, {2, 2}, {9, 9}}, {{0, 1, 2}});
  const mesh_defects on_a_line = find_defects(flat);
  EXPECT_EQ(texts(on_a_line, defect_kind::zero_area),
            (std::vector<std::string>{"1 cell record 1: zero area, its corners lie on one line"}));
  EXPECT_EQ(texts(on_a_line, defect_kind::unused),
            (std::vector<std::string>{"4 node record 4: node 3 is a corner of no cell"}));
}

// What tri2tec does with a count below 0: it reads no record, and the plot
// file's zone record shows the count.
TEST(mesh_defects, a_negative_count_is_an_error) {
  mesh_store mesh;
  mesh.ncell = -14;
  mesh.nnode = -2147483647 - 1;
  const mesh_defects found = find_defects(mesh);
  EXPECT_EQ(texts(found, defect_kind::negative_cells),
            (std::vector<std::string>{"0 count record: the number of cells, -14, is negative: "
                                      "tri2tec reads no cell record and writes E=     -14 in the "
                                      "plot file"}));
  EXPECT_EQ(texts(found, defect_kind::negative_nodes),
            (std::vector<std::string>{"0 count record: the number of nodes, -2147483648, is "
                                      "negative: tri2tec reads no node record and writes "
                                      "N=******** in the plot file"}));
  EXPECT_EQ(row_of(defect_kind::negative_cells).level, severity::error);
  mesh_store empty;
  EXPECT_EQ(find_defects(empty)[defect_kind::negative_cells].count, 0);
}

// The line after the first few counts the rest in the kind's own noun, one
// or many as the count says: corners are counted as corners.
TEST(check_report, the_more_line_names_what_it_counts) {
  mesh_store mesh;
  fill(mesh, square, {{4, 5, 6}, {7, 8, 9}, {0, 1, 2}});
  mesh_defects found = find_defects(mesh);
  ASSERT_EQ(found[defect_kind::corner_outside].count, 6);
  for (defects_of_kind& kind : found.of)
    for (defect& d : kind.shown) d.line = d.record + 1;
  checked_file files[2];
  files[0].name = "m.e";
  files[0].read = true;
  files[1].name = "m.n";
  files[1].read = true;
  std::string out;
  EXPECT_EQ(write_report("m", "", files, found, mesh.ncell, mesh.nnode, out), check_errors);
  EXPECT_EQ(out,
            "m.e:2: error: cell record 1: first corner 4 names no node: the nodes are 0 to 3\n"
            "m.e:2: error: cell record 1: second corner 5 names no node: the nodes are 0 to 3\n"
            "m.e:2: error: cell record 1: third corner 6 names no node: the nodes are 0 to 3\n"
            "m.e:3: error: cell record 2: first corner 7 names no node: the nodes are 0 to 3\n"
            "m.e:3: error: cell record 2: second corner 8 names no node: the nodes are 0 to 3\n"
            "m.e: error: ... and 1 more corner that names no node, 6 in all\n"
            "m.n:5: warning: node record 4: node 3 is a corner of no cell\n"
            "m: 3 cells, 4 nodes: 6 errors, 1 warning\n");
  found[defect_kind::corner_outside].count = 8;
  out.clear();
  write_report("m", "", files, found, mesh.ncell, mesh.nnode, out);
  EXPECT_NE(out.find("m.e: error: ... and 3 more corners that name no node, 8 in all\n"),
            std::string::npos);
}

}  // namespace
