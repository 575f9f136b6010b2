// The generator's numbering of records: labels 0:, 1:, ... compared with the
// records' places, the first record that breaks it named missing or doubled,
// and the generator's closing lines told from records.
#include "convert/label_numbering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct numbering_case {
  const char* name;
  std::vector<std::string> labels;
  bool follows;          // after the last label
  int break_record;      // 0: no finding
  numbering_break kind;  // where there is one
  std::int64_t label;
  std::int64_t other_record;
};

constexpr auto missing = numbering_break::missing;
constexpr auto doubled = numbering_break::doubled;

const numbering_case numbering_cases[] = {
    {"generator's", {"0:", "1:", "2:", "3:"}, true, 0, missing, 0, 0},
    {"no tail", {"0", "1", "2"}, true, 0, missing, 0, 0},
    {"one record missing", {"0:", "1:", "3:", "4:"}, false, 3, missing, 3, 0},
    {"three missing", {"0:", "1:", "5:"}, false, 3, missing, 5, 0},
    {"first record missing", {"1:", "2:"}, false, 0, missing, 0, 0},  // never followed
    {"one doubled", {"0:", "1:", "2:", "2:", "3:"}, false, 4, doubled, 2, 3},
    {"out of place", {"0:", "1:", "2:", "3:", "1:"}, false, 5, doubled, 1, 2},
    {"first doubled", {"0:", "0:", "1:"}, false, 2, doubled, 0, 1},
    // Only the first break is named: what follows it is shifted anyway.
    {"second break unnamed", {"0:", "2:", "2:", "9:"}, false, 2, missing, 2, 0},
    // A file numbered otherwise, or not at all, gets no finding.
    {"from 1", {"1:", "2:", "4:"}, false, 0, missing, 0, 0},
    {"words", {"a", "b", "b"}, false, 0, missing, 0, 0},
    {"leading zero", {"0:", "01:", "1:"}, false, 0, missing, 0, 0},
    {"tail changes", {"0:", "1:", "2", "2"}, false, 0, missing, 0, 0},
    {"signed", {"0:", "+1:", "1:"}, false, 0, missing, 0, 0},
    {"number too long", {"0:", "1234567890123456789:"}, false, 0, missing, 0, 0},
    {"empty", {}, false, 0, missing, 0, 0},
};

TEST(label_numbering, first_break) {
  for (const numbering_case& c : numbering_cases) {
    SCOPED_TRACE(c.name);
    label_numbering n(true);
    for (const std::string& l : c.labels) n.add(l);
    EXPECT_EQ(n.follows(), c.follows);
    ASSERT_EQ(n.first_break().has_value(), c.break_record > 0);
    if (!n.first_break()) continue;
    const label_break& b = *n.first_break();
    EXPECT_EQ(b.record, c.break_record);
    EXPECT_EQ(b.kind, c.kind);
    EXPECT_EQ(b.label, c.label);
    EXPECT_EQ(b.other_record, c.other_record);
  }
}

label_break break_of(bool nodes, std::vector<std::string> labels) {
  label_numbering n(nodes);
  for (const std::string& l : labels) n.add(l);
  return n.first_break().value();
}

TEST(label_numbering, texts) {
  const label_break one = break_of(true, {"0:", "1:", "3:"});
  EXPECT_EQ(one.text,
            "node record 3 has the label 3: where 2: was due: the record of node 2 is "
            "missing before this line");
  EXPECT_EQ(one.note,
            "tri2tec numbers the nodes by their place in the file and never reads the "
            "labels: from this line on, cells that name node 2 get the node labelled "
            "3:, and so on for every later node");
  EXPECT_EQ(break_of(false, {"0:", "4:"}).text,
            "cell record 2 has the label 4: where 1: was due: the records of cells 1 to 3 are "
            "missing before this line");
  const label_break twice = break_of(true, {"0:", "1:", "1:"});
  EXPECT_EQ(
      twice.text,
      "node record 3 repeats the label 1: of node record 2: a record is doubled at this line");
  EXPECT_EQ(twice.note,
            "tri2tec numbers the nodes by their place in the file and never reads "
            "the labels: from this line on, cells that name node 2 get the node "
            "labelled 1:, and so on for every later node");
  const label_break cell = break_of(false, {"0:", "1:", "2:", "0:"});
  EXPECT_EQ(cell.text,
            "cell record 4 repeats the label 0: of cell record 1: a record is doubled "
            "or out of place at this line");
  EXPECT_EQ(cell.note, "");  // a cell moves no other cell
}

struct line_case {
  const char* line;
  closing_line is;
};

const line_case line_cases[] = {
    {"----------------------------------------------------------------", closing_line::dashes},
    {"  --------\r", closing_line::dashes},
    {"-------", closing_line::none},  // too short to be the generator's
    {"----- -----", closing_line::none},
    {"  Elements: 8", closing_line::count},
    {"  Nodes: 9\r", closing_line::count},
    {"Nodes:9", closing_line::count},
    {"  Nodes: ", closing_line::none},
    {"  Nodes: 9x", closing_line::none},
    {"  nodes: 9", closing_line::none},
    {"   8:  1.0e+00 5.0e-01  1", closing_line::none},
    {"", closing_line::none},
};

TEST(label_numbering, generator_closing_lines) {
  for (const line_case& c : line_cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(generator_closing_line(c.line), c.is);
  }
}

TEST(label_numbering, count_beyond_records) {
  const short_of_count nodes = records_short_of_count(14, 13, true);
  EXPECT_EQ(nodes.text,
            "the count says 14 nodes, but 13 records stand before the generator's closing lines");
  EXPECT_EQ(nodes.note,
            "tri2tec reads as many records as the count says, and took the closing "
            "lines for a node record: a record was deleted, or the count is too "
            "large; make the count 13, or put the missing records back");
  EXPECT_EQ(records_short_of_count(1, 0, false).text,
            "the count says 1 cell, but 0 records stand before the generator's closing lines");
  EXPECT_EQ(records_short_of_count(2, 1, false).text,
            "the count says 2 cells, but 1 record stands before the generator's closing lines");
}

}  // namespace
