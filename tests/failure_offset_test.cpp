// Where a failing value begins, as the reader hands it to a failure observer
// (textio/diagnostics.h), and where each record's read ended (read_ends of
// convert/mesh_input.h): the offsets that tri2tec-check turns into lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "convert/mesh_input.h"
#include "tests/support/each_record.h"
#include "tests/support/run_capture.h"
#include "textio/connection.h"
#include "textio/free_format.h"
#include "textio/named_files.h"
#include "textio/reader_hooks.h"

namespace {

constexpr failure_location here{33, "tests/failure_offset_test.cpp", 1};

struct observed {
  failure_kind kind;
  std::string message;
  std::int64_t record;
  std::int32_t item;
  std::int64_t offset;
};

[[noreturn]] void throw_observed(const failure& f) {
  throw observed{f.kind, std::string(f.message), f.record, f.item, f.offset};
}

class failure_offsets : public testing::Test {
protected:
  void SetUp() override {
    fresh_run();
    dir_ = std::filesystem::temp_directory_path() /
           ("offset-test-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    observe_failures(nullptr);
    fresh_run();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir_);
  }
  void write(const std::string& name, const std::string& content) {
    std::filesystem::remove(dir_ / name);
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  std::filesystem::path dir_;
};

// Two cell records' reads, of the kinds a cell record has: one read at a
// time, or both by the reads of records compiled for their kinds.
void read_two_cells(bool compiled_kinds) {
  fixed_text label;
  std::int32_t n[6] = {};
  const item items[] = {text_item(label),   integer_item(n[0]), integer_item(n[1]),
                        integer_item(n[2]), integer_item(n[3]), integer_item(n[4]),
                        integer_item(n[5])};
  constexpr item_kind text = item_kind::text, integer = item_kind::integer;
  if (compiled_kinds) {
    free_format_read_records(
        1, here, record_kinds<text, integer, integer, integer, integer, integer, integer>{}, items,
        2, [](std::int64_t) {});
    return;
  }
  for (int k = 0; k < 2; ++k) free_format_read_records(1, here, items, 1, [](std::int64_t) {});
}

// Records that fail, and where the failing value begins: at the first `@`,
// which is taken out; with no `@`, at the end of the file.
// The kind, record and item that the failure names come with it: the
// second record fails, at `item` (0 where the message names none).
struct offset_case {
  const char* text;
  const char* message;
  failure_kind kind;
  std::int32_t item;
};
constexpr failure_kind refused = failure_kind::value_refused, ended = failure_kind::input_ended;
const offset_case offset_cases[] = {
    {"7: 1 2 3 4 5 6\n8: 4 @4.0 5 1 -1 2\n", "Bad integer for item 3 in list input", refused, 3},
    {"7: 1 2 3 4 5 6\n8: 4 0 5 1 -1 @2147483648\n", "Integer overflow while reading item 7",
     refused, 7},
    {"7: 1 2 3 4 5 6\n@'8\nnine\r\nten'x 4 0 5 1 -1 2\n", "Invalid string input in item 1", refused,
     1},
    {"7: 1 2 3 4 5 6\n8: @0*1 0 5 1 -1 2\n", "Zero repeat count in item 2 of list input", refused,
     2},
    {"7: 1 2 3 4 5 6\n8: @200000001*1\n", "Repeat count overflow in item 2 of list input", refused,
     2},
    {"7: 1 2 3 4 5 6\n@2*'a\nb' 1 2 3\n",
     "Read type CHARACTER where INTEGER was expected for item 2", refused, 2},
    {"7: 1 2 3 4 5 6\n8: 1 2 3 4 5 2*@x\n", "Bad integer for item 7 in list input", refused, 7},
    {"7: 1 2 3 4 5 6\n8: 1 2 3 4 5 3*@x\n", "Bad integer for item 7 in list input", refused, 7},
    {"7: 1 2 3 4 5 6\r\n8: 1 2\r\n 3 @00000000000000000000000000000000000000000x 5 6\r\n",
     "Bad integer for item 5 in list input", refused, 5},
    {"7: 1 2 3 4 5 6\n8: 1 2 3\n", "End of file", ended, 5},
    {"7: 1 2 3 4 5 6\n8: 1 2 3 4 5 6 7", "End of file", ended, 7},
    {"7: 1 2 3 4 5 6\n'8: 1 2 3 4 5 6\n", "End of file", ended, 1},
};

// Each failure at every place around the edge of the first transfer buffer,
// and through transfer buffers of a few bytes, where every value runs across
// a refill: the offset is that of the value's first byte all the same.
TEST_F(failure_offsets, where_the_failing_value_begins) {
  observe_failures(throw_observed);
  for (const offset_case& c : offset_cases) {
    std::string record = c.text;
    const std::size_t at = record.find('@');
    if (at != std::string::npos) record.erase(at, 1);
    for (std::size_t pad = transfer_size - 48; pad <= transfer_size + 4; pad += 4) {
      for (const std::size_t buffer : {transfer_size, std::size_t(1), std::size_t(3)}) {
        if (buffer != transfer_size && pad != transfer_size - 48) continue;
        const bool compiled = pad % 8 == 0;
        SCOPED_TRACE(std::string(c.text) + " after " + std::to_string(pad) +
                     " blank lines, buffer " + std::to_string(buffer) +
                     (compiled ? ", kinds compiled" : ""));
        const std::string content = std::string(pad, '\n') + record;
        write("m.e", content);
        connect_file(1, "m.e", here);
        find_connection(1)->reset_buffer(buffer, 0);
        try {
          read_two_cells(compiled);
          ADD_FAILURE() << "the reads ended without a failure";
        } catch (const observed& o) {
          EXPECT_EQ(o.message, c.message);
          EXPECT_EQ(o.offset, std::int64_t(at == std::string::npos ? content.size() : pad + at));
          EXPECT_EQ(o.kind, c.kind);
          EXPECT_EQ(o.record, compiled ? 2 : 1);  // one record a read when not compiled
          EXPECT_EQ(o.item, c.item);
        }
        close_connection(*find_connection(1), nullptr);
      }
    }
  }
}

// Failures that have no place in a file's text carry none.
TEST_F(failure_offsets, opening_carries_no_offset) {
  observe_failures(throw_observed);
  std::filesystem::create_directory(dir_ / "d.e");
  try {
    connect_file(1, "d.e", here);
    ADD_FAILURE() << "a directory was connected";
  } catch (const observed& o) {
    EXPECT_EQ(o.kind, failure_kind::open_refused);
    EXPECT_EQ(o.offset, no_offset);
  }
}

// A required value that a read gives none is refused as a value of the
// wrong kind is, at the null that left it empty; so is a count that no
// value follows, which the reads of a mesh file require.
TEST_F(failure_offsets, required_value_not_given) {
  observe_failures(throw_observed);
  // The second item, not required, is given no value either, later.
  const char* const texts[] = {"@, ,\n",       "@/\n",     "@1* /\n",
                               "\n\n  @/ 5\n", "@3*, 7\n", "\r\n@;;\n"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string content = text;
    const std::size_t at = content.find('@');
    content.erase(at, 1);
    write("m.e", content);
    connect_file(1, "m.e", here);
    std::int32_t count = 4, other = 0;
    try {
      free_format_read(1, here, {required_integer_item(count), integer_item(other)});
      ADD_FAILURE() << "the read ended without a failure";
    } catch (const observed& o) {
      EXPECT_EQ(o.kind, failure_kind::value_refused);
      EXPECT_EQ(o.message, "Bad integer for item 1 in list input");
      EXPECT_EQ(o.item, 1);
      EXPECT_EQ(o.offset, std::int64_t(at));
    }
    close_connection(*find_connection(1), nullptr);
    mesh_store mesh;
    try {
      read_element_file(mesh, "m.e");
      ADD_FAILURE() << "the count was taken";
    } catch (const observed& o) {
      EXPECT_EQ(o.message, "Bad integer for item 1 in list input");
      EXPECT_EQ(o.offset, std::int64_t(at));
    }
    close_connection(*find_connection(1), nullptr);
  }
  // An item that need not be given keeps what it held.
  write("m.e", ", 5\n");
  connect_file(1, "m.e", here);
  std::int32_t kept = 4, count = 0;
  free_format_read(1, here, {integer_item(kept), required_integer_item(count)});
  EXPECT_EQ(kept, 4);
  EXPECT_EQ(count, 5);
}

// An observer that returns gets the report written after all, as without one.
void returning(const failure&) {}

TEST_F(failure_offsets, observer_that_returns_leaves_the_report) {
  observe_failures(returning);
  write("m.e", "x\n");
  const run_outcome r = run_capturing([&] {
    connect_file(1, "m.e", here);
    std::int32_t n = 0;
    free_format_read(1, here, {integer_item(n)});
  });
  EXPECT_EQ(r.status, status_run_failed);
  EXPECT_EQ(r.report,
            "At line 33 of file tests/failure_offset_test.cpp (unit = 1, file = 'm.e')\n"
            "Runtime error: Bad integer for item 1 in list input\n");
}

// Where each read of a file ended: after the count record, and after each
// record, whatever spans lines (a quoted label, a record continued on the
// next line); the last one is where the records after the counted ones begin.
TEST_F(failure_offsets, ends_of_the_reads_of_a_mesh) {
  const std::string cells =
      "3 cells\n"
      "\n"
      "0: 0 1 2 -1 -1 -1 rest\r\n"
      "'one\ntwo' 1 2 3\n"
      "  -1 -1 -1\n"
      "2: 0 2 3 -1 -1 -1\n"
      "----\n";
  write("m.e", cells);
  mesh_store mesh;
  read_ends ends;
  std::vector<std::string> labels;
  read_element_file(mesh, "m.e", ends, [&](std::int64_t k, std::string_view label) {
    EXPECT_EQ(k, std::ssize(labels) + 1);
    labels.emplace_back(label);
  });
  const read_ends expected = {8, 33, 60, 78};
  EXPECT_EQ(ends, expected);
  EXPECT_EQ(labels, (std::vector<std::string>{"0:", "onetwo", "2:"}));
  write("m.n", "1\n0: 0.5 0.25 1");
  ends.clear();
  read_node_file(mesh, "m.n", ends);
  EXPECT_EQ(ends, (read_ends{2, 15}));
}

// The same over many records, the lane's batches of them and the general
// reads of those it refuses among them: every read's end and every label,
// alike with the lane on and off; a record that a slash gives no label has
// none, whichever read took the record before it.
TEST_F(failure_offsets, ends_and_labels_of_many_records) {
  std::string cells = "150\n";
  read_ends expected = {4};
  std::vector<std::string> expected_labels;
  for (int k = 0; k < 150; ++k) {
    // Record 121 has no label: a slash ends its read before it.
    const std::string label = k == 120 ? "" : std::to_string(k).insert(0, 1, 'c') + ":";
    cells += k == 120 ? "/ the rest\n" : label;
    cells += k == 70    ? " 1, 2 3 4 5 6\n"
             : k == 100 ? " 1 2 3\n 4 5 6\n"
             : k == 120 ? ""
                        : " 1 2 3 4 5 6\n";
    expected.push_back(std::int64_t(cells.size()));
    expected_labels.push_back(label);
  }
  write("m.e", cells + "after\n");
  for (const bool lane : {true, false}) {
    use_record_lane(lane);
    mesh_store mesh;
    read_ends ends;
    std::vector<std::string> labels;
    read_element_file(mesh, "m.e", ends, [&](std::int64_t k, std::string_view label) {
      EXPECT_EQ(k, std::ssize(labels) + 1);
      labels.emplace_back(label);
    });
    EXPECT_EQ(ends, expected) << (lane ? "lane on" : "lane off");
    EXPECT_EQ(labels, expected_labels) << (lane ? "lane on" : "lane off");
    EXPECT_EQ(std::vector<std::int32_t>(mesh.corners(150), mesh.corners(150) + 3),
              (std::vector<std::int32_t>{2, 3, 4}));
  }
  use_record_lane(true);
}

}  // namespace
