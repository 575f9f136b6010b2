#include "textio/free_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>
#include <unistd.h>

#include "tests/support/each_record.h"
#include "tests/support/reference_reader.h"
#include "tests/support/run_capture.h"
#include "textio/character_classes.h"
#include "textio/named_files.h"
#include "textio/reader_hooks.h"

namespace {

constexpr failure_location here{33, "tests/free_format_test.cpp", 1};
constexpr failure_location in_memory{13, "tests/free_format_test.cpp", no_connection};

std::string report(int location, const std::string& message, const std::string& file = "m.e") {
  return "At line " + std::to_string(location) +
         " of file tests/free_format_test.cpp (unit = 1, file = '" + file +
         "')\nRuntime error: " + message + "\n";
}

class file_reads : public testing::Test {
protected:
  void SetUp() override {
    fresh_run();
    dir_ = std::filesystem::temp_directory_path() /
           ("ff-test-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    fresh_run();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir_);
  }
  // Writes `content` as m.e and connects it as unit 1. A fresh file each
  // time: ext4 writes a file cut to nothing and filled again out to disk at
  // its close, which in a loop of reads costs more than the reads.
  void open(const std::string& content) {
    std::filesystem::remove(dir_ / "m.e");
    std::ofstream(dir_ / "m.e", std::ios::binary) << content;
    connect_file(1, "m.e", here);
  }
  std::filesystem::path dir_;
};

struct cell {
  fixed_text label;
  std::int32_t n[6] = {-9, -9, -9, -9, -9, -9};
};

// A cell record's items: its label and six integers.
std::array<item, 7> cell_items(cell& c) {
  return {text_item(c.label),   integer_item(c.n[0]), integer_item(c.n[1]), integer_item(c.n[2]),
          integer_item(c.n[3]), integer_item(c.n[4]), integer_item(c.n[5])};
}

void read_cell(cell& c) {
  free_format_read(
      1, here,
      {text_item(c.label), integer_item(c.n[0]), integer_item(c.n[1]), integer_item(c.n[2]),
       integer_item(c.n[3]), integer_item(c.n[4]), integer_item(c.n[5])});
}

TEST_F(file_reads, node_record_text_reals_integer) {
  open("   12:  0.500000  1.25e+00   1\n");
  fixed_text label;
  float x = 0, y = 0;
  std::int32_t marker = 0;
  free_format_read(1, here, {text_item(label), real_item(x), real_item(y), integer_item(marker)});
  EXPECT_EQ(label.view(), "12:                             ");
  EXPECT_EQ(x, 0.5f);
  EXPECT_EQ(y, 1.25f);
  EXPECT_EQ(marker, 1);
}

TEST_F(file_reads, cell_record_rest_never_looked_at) {
  open("  7:  4  0  5   1 -1  2   9 9 9  0.5 0.25 1 x'y\n8: 1 2 3 4 5 6\n");
  cell c;
  read_cell(c);
  EXPECT_EQ(c.label.trimmed(), "7:");
  EXPECT_EQ(std::vector<int>(c.n, c.n + 6), (std::vector<int>{4, 0, 5, 1, -1, 2}));
  read_cell(c);
  EXPECT_EQ(c.label.trimmed(), "8:");
  EXPECT_EQ(c.n[5], 6);
}

// A record split over lines, blank lines and lines of blanks between values,
// and the next read starting on the record after the last one taken from.
TEST_F(file_reads, records_and_blank_lines) {
  for (const std::string eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(eol == "\n" ? "LF" : "CR LF");
    open("7: 4 0 5" + eol + eol + "   \t " + eol + "1 -1 2" + eol + "8: 1 2 3 4 5 6" + eol);
    cell c;
    read_cell(c);
    EXPECT_EQ(std::vector<int>(c.n, c.n + 6), (std::vector<int>{4, 0, 5, 1, -1, 2}));
    read_cell(c);
    EXPECT_EQ(c.label.trimmed(), "8:");
    disconnect_file(1, here);
  }
}

struct three_ints_case {
  std::string text;
  std::int32_t a, b, c;  // -9: kept its value
};

// Separators, null values and the slash, read into three integer items.
const three_ints_case three_ints_cases[] = {
    {"4,0,5\n", 4, 0, 5},
    {"4 , 0 ; 5\n", 4, 0, 5},
    {"4\t0\t5\n", 4, 0, 5},
    {"4,,5\n", 4, -9, 5},
    {"4;;5\n", 4, -9, 5},
    {",4,5\n", -9, 4, 5},
    {";4,5\n", -9, 4, 5},
    {"4/5\n", 4, -9, -9},
    {"4 / 5\n", 4, -9, -9},
    {"/4\n", -9, -9, -9},
    {"4,\n5,6\n", 4, 5, 6},         // a record end counts as a blank
    {"4,\n,6\n", 4, -9, 6},         // two commas with a record end between
    {"4\n,5,6\n", 4, 5, 6},         // a comma opening a record separates the value before
    {"4\n;5,6\n", 4, -9, 5},        // a semicolon opening a record is a null value
    {"4\n\n   \n5\n6\n", 4, 5, 6},  // blank records never make null values
    {"4 \n ,\n5 6\n", 4, 5, 6},     // a comma alone on a record after a value
    {"4\n/\n5 6\n", 4, -9, -9},
    {"2*7 8\n", 7, 7, 8},
    {"3*7\n", 7, 7, 7},
    {"5*7\n", 7, 7, 7},     // repetitions past the last item are dropped
    {"2* 8\n", -9, -9, 8},  // repeated null values
    {"1 2*\n", 1, -9, -9},
    {"1 2*", 1, -9, -9},  // the end of the source after the asterisk separates too
    {"1*5 6 7\n", 5, 6, 7},
    {"+1 -2 007\n", 1, -2, 7},
    {"\r4 5 6\n", 4, 5, 6},  // a CR on its own before the first value is a blank
    {"\r,4 5\n", -9, 4, 5},  // ... so that a comma after it is a null value
    {"4,5,\r\n,6\n", 4, 5, -9},
    {"2*7/\n", 7, 7, -9},      // a pending repeat goes before the slash
    {"4;\n,5 6\n", 4, -9, 5},  // a semicolon is a separator: the comma opening the record is a null
    {"4\r \n5 6\n", 4, 5, 6},  // a CR on its own, blanks, then the record end
    {"4\r\r\n,5 6\n", 4, 5,
     6},  // a CR on its own, then the record end: a comma opening the next separates
};

TEST_F(file_reads, separators_nulls_slash_repeats) {
  for (const three_ints_case& t : three_ints_cases) {
    SCOPED_TRACE(t.text);
    open(t.text);
    std::int32_t a = -9, b = -9, c = -9;
    free_format_read(1, here, {integer_item(a), integer_item(b), integer_item(c)});
    EXPECT_EQ(a, t.a);
    EXPECT_EQ(b, t.b);
    EXPECT_EQ(c, t.c);
    disconnect_file(1, here);
  }
}

// After a read that ends on the CR of a CR LF pair, the next read starts on
// the next record, as it would with LF line ends.
TEST_F(file_reads, crlf_pair_is_one_record_end) {
  for (const std::string eol : {"\n", "\r\n"}) {
    open("5," + eol + ",7" + eol + "8" + eol);
    std::int32_t a = -9, b = -9;
    free_format_read(1, here, {integer_item(a)});
    free_format_read(1, here, {integer_item(b)});
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, -9);  // the record starts with a comma: a null value
    free_format_read(1, here, {integer_item(b)});
    EXPECT_EQ(b, 8);
    disconnect_file(1, here);
  }
}

// Reads one after another, each of the items its kinds name (t: text of 32,
// i: integer, r: real), as a file's records are read: what each read gave
// ("_" for an item that kept its value), or the failure that ended them.
struct read_sequence_case {
  std::string content;
  std::vector<std::string> reads;
  std::string seen;
};

const read_sequence_case read_sequence_cases[] = {
    // A CR on its own after a comma ends the read there; the next read
    // starts after it, on the same line.
    {"5,\r7\n8\n", {"i", "i", "i"}, "5;7;8;"},
    {"5,\r\n,7\n8\n", {"i", "i", "i"}, "5;_;8;"},
    {"5 \r7 9\n8\n", {"i", "i"}, "5;8;"},
    // A record that ends in a comma before its line end: the comma opening
    // the next record makes a null value there, with either line end. (The
    // first read of a file finds its buffer empty: a record before them
    // puts them in a full one.)
    {"0\n7: 4 0 5 1 -1 2 ,\r\n,5\n", {"i", "tiiiiii", "i"}, "0;[7:] 4 0 5 1 -1 2;_;"},
    {"0\n7: 4 0 5 1 -1 2 ,\n,5\n", {"i", "tiiiiii", "i"}, "0;[7:] 4 0 5 1 -1 2;_;"},
    {"0\n7: 4 0 5 1 -1 2,\r\n,5\n", {"i", "tiiiiii", "i"}, "0;[7:] 4 0 5 1 -1 2;_;"},
    {"0\n7: 4 0 5 1 -1 2 ,\r\n5\n", {"i", "tiiiiii", "i"}, "0;[7:] 4 0 5 1 -1 2;5;"},
    // The last record without LF: more than a separator after the read's
    // last value meets the end of the file, wherever the buffer's bytes end.
    {"0\n1 2\r", {"i", "i"}, "0;End of file"},
    {"0\n1  2\r", {"i", "i"}, "0;End of file"},
    {"0\n1 2", {"i", "i"}, "0;End of file"},
    {"0\n1 ,", {"i", "i"}, "0;1;"},
    {"0\n1 2\r", {"i", "ii", "i"}, "0;1 2;End of file"},
    // A read after the records that a count asks for starts on the next one.
    {"2\n1: 1 2 3 4 5 6\n2: 1 2 3 4 5 6\n# made by hand\n",
     {"i", "tiiiiii", "tiiiiii"},
     "2;[1:] 1 2 3 4 5 6;[2:] 1 2 3 4 5 6;"},
    {"1\n1: 1 2 3 4 5 6\n2: 1 2 3 4 5 6\n3\n",
     {"i", "tiiiiii", "i"},
     "1;[1:] 1 2 3 4 5 6;Bad integer for item 1 in list input"},
    {"2\n1: 1.5 2 3\n2: -0.25 4 0\n\n", {"i", "trri", "trri"}, "2;[1:] 1.5 2 3;[2:] -0.25 4 0;"},
    // A CR on its own, a blank, then another: the read skips to the LF.
    {"5\r \r6\n7\n", {"i", "i"}, "5;7;"},
};

// Each case through a full buffer and tiny ones, with every read on its own and with runs of like
// reads in one call. The buffer holds LF bytes beyond what each transfer delivers, as a buffer does
// after a longer transfer, which no read may take for data.
TEST_F(file_reads, reads_one_after_another) {
  for (const read_sequence_case& c : read_sequence_cases) {
    {
      for (const std::size_t size : {transfer_size, std::size_t(7), std::size_t(1)}) {
        for (const bool grouped : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << c.content << " size " << size << (grouped ? " grouped" : ""));
          std::string seen;
          const run_outcome r = run_capturing([&] {
            open(c.content);
            find_connection(1)->reset_buffer(size, '\n');
            for (std::size_t k = 0; k < c.reads.size();) {
              std::size_t same = 1;
              while (grouped && k + same < c.reads.size() && c.reads[k + same] == c.reads[k])
                ++same;
              const std::string& kinds = c.reads[k];
              std::vector<fixed_text> texts(kinds.size(), fixed_text(std::string(32, '\x7f')));
              std::vector<std::int32_t> ints(kinds.size(), INT32_MIN);
              std::vector<float> reals(kinds.size(), -1e30f);
              std::vector<item> items;
              for (std::size_t i = 0; i < kinds.size(); ++i)
                items.push_back(kinds[i] == 't'   ? text_item(texts[i])
                                : kinds[i] == 'i' ? integer_item(ints[i])
                                                  : real_item(reals[i]));
              free_format_read_records(1, here, items, std::int64_t(same), [&](std::int64_t) {
                for (std::size_t i = 0; i < kinds.size(); ++i) {
                  if (i > 0) seen += ' ';
                  if (kinds[i] == 't') {
                    if (texts[i].chars[0] == '\x7f') {
                      seen += '_';
                    } else {
                      seen.append("[").append(texts[i].trimmed()).append("]");
                    }
                    texts[i] = fixed_text(std::string(32, '\x7f'));
                  } else if (kinds[i] == 'i') {
                    seen += ints[i] == INT32_MIN ? "_" : std::to_string(ints[i]);
                    ints[i] = INT32_MIN;
                  } else {
                    char v[32];
                    std::snprintf(v, sizeof v, "%g", double(reals[i]));
                    seen += reals[i] == -1e30f ? "_" : v;
                    reals[i] = -1e30f;
                  }
                }
                seen += ';';
              });
              k += same;
            }
          });
          const std::string message_prefix = "Runtime error: ";
          if (r.ended) {
            const std::size_t at = r.report.find(message_prefix);
            ASSERT_NE(at, std::string::npos) << r.report;
            seen += r.report.substr(at + message_prefix.size(),
                                    r.report.size() - at - message_prefix.size() - 1);
          }
          EXPECT_EQ(seen, c.seen);
          disconnect_file(1, here);
        }
      }
    }
  }
}

// A repeat count read a piece at a time, however small the pieces, gives
// the failure that the same count held whole gives.
TEST_F(file_reads, repeat_counts_in_any_buffer) {
  const std::pair<std::string, std::string> cases[] = {
      {"200000000*x", "[x]"},
      {"200000001*x", "Repeat count overflow in item 1 of list input"},
      {"2000000000*x", "Repeat count overflow in item 1 of list input"},
      {"4294967297*x", "Repeat count overflow in item 1 of list input"},
      {"99999999999999999999*x", "Repeat count overflow in item 1 of list input"},
      {"0000000000000*x", "Zero repeat count in item 1 of list input"},
      {"00000000000001*x", "[x]"},
  };
  for (const auto& [value, want] : cases) {
    for (const std::size_t size : {transfer_size, std::size_t(7), std::size_t(3), std::size_t(1)}) {
      SCOPED_TRACE(testing::Message() << value << " size " << size);
      fixed_text t("KEEP");
      const run_outcome r = run_capturing([&] {
        open(value + "\n");
        find_connection(1)->reset_buffer(size, 0);
        free_format_read(1, here, {text_item(t)});
      });
      if (r.ended) {
        EXPECT_EQ(r.report, report(33, want));
      } else {
        EXPECT_EQ(std::string("[").append(t.trimmed()).append("]"), want);
      }
      disconnect_file(1, here);
    }
  }
}

// A repeat count before a number is split off by the reader, not by number
// values: the same outcome whether the value lies whole in the buffer or
// comes a piece at a time.
TEST_F(file_reads, repeat_counts_before_numbers_in_any_buffer) {
  struct repeat_case {
    std::string record;
    bool real;
    std::string want;  // the three items, _ where one kept its value, or the failure
  };
  const repeat_case cases[] = {
      {"3*1.5 /", true, "1.5 1.5 1.5"},
      {"12* /", true, "_ _ _"},
      {"2*,7 /", true, "_ _ 7"},
      {"35 /", true, "35 _ _"},
      {"00*", true, "Zero repeat count in item 1 of list input"},
      {"00*x", false, "Zero repeat count in item 1 of list input"},
      {"99999999999999999999*1", true, "Repeat count overflow in item 1 of list input"},
      {"200000001*1", false, "Repeat count overflow in item 1 of list input"},
      {"-3*1", true, "Bad real number in item 1 of list input"},
      {".5*3", true, "Bad real number in item 1 of list input"},
      {"1e5*3", true, "Bad real number in item 1 of list input"},
      {"2*1.5*2", true, "Bad real number in item 1 of list input"},
      {"*5", false, "Bad integer for item 1 in list input"},
      {"3*-7 /", false, "-7 -7 -7"},
      {"3*+ /", false, "Bad integer for item 1 in list input"},
      {"99999999999 /", false, "Integer overflow while reading item 1"},
  };
  for (const repeat_case& c : cases) {
    for (const std::size_t size : {transfer_size, std::size_t(7), std::size_t(3), std::size_t(1)}) {
      SCOPED_TRACE(testing::Message()
                   << c.record << (c.real ? " real" : " integer") << " size " << size);
      float reals[3] = {-1, -1, -1};
      std::int32_t ints[3] = {-1, -1, -1};
      const run_outcome r = run_capturing([&] {
        open(c.record + "\n");
        find_connection(1)->reset_buffer(size, 0);
        if (c.real)
          free_format_read(1, here,
                           {real_item(reals[0]), real_item(reals[1]), real_item(reals[2])});
        else
          free_format_read(1, here,
                           {integer_item(ints[0]), integer_item(ints[1]), integer_item(ints[2])});
      });
      if (r.ended) {
        EXPECT_EQ(r.report, report(33, c.want));
      } else {
        std::string seen;
        for (int i = 0; i < 3; ++i) {
          char v[32];
          if (c.real)
            std::snprintf(v, sizeof v, "%g", double(reals[i]));
          else
            std::snprintf(v, sizeof v, "%d", int(ints[i]));
          if (i > 0) seen += ' ';
          seen += (c.real ? reals[i] == -1 : ints[i] == -1) ? "_" : v;
        }
        EXPECT_EQ(seen, c.want);
      }
      disconnect_file(1, here);
    }
  }
}

TEST_F(file_reads, repeated_real_and_texts) {
  open("3: 2*1.5 1\n");
  fixed_text label;
  float x = 0, y = 0;
  std::int32_t marker = 0;
  free_format_read(1, here, {text_item(label), real_item(x), real_item(y), integer_item(marker)});
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, 1.5f);
  EXPECT_EQ(marker, 1);
  disconnect_file(1, here);

  open("3* 5 1 -1 2\n");
  cell c;
  read_cell(c);
  EXPECT_EQ(c.label.trimmed(), "");  // kept its blank value
  EXPECT_EQ(std::vector<int>(c.n, c.n + 6), (std::vector<int>{-9, -9, 5, 1, -1, 2}));
}

// A repeated text is cut or blank-filled to each item it reaches, however
// much wider that item is than the first.
TEST_F(file_reads, repeated_text_to_wider_items) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"2*'abcdefgh' 1", {"abc", "abcdefgh", "1"}},
      {"2*abcdefgh 1", {"abc", "abcdefgh", "1"}},
      {"3*12345", {"123", "12345", "12345"}},
  };
  for (const auto& [record, want] : cases) {
    SCOPED_TRACE(record);
    open(record + "\n");
    char narrow[3];
    fixed_text wide, last;
    free_format_read(1, here, {text_item(narrow, 3), text_item(wide), text_item(last)});
    EXPECT_EQ(std::string(narrow, 3), want[0]);
    EXPECT_EQ(wide.trimmed(), want[1]);
    EXPECT_EQ(last.trimmed(), want[2]);
    disconnect_file(1, here);
  }
}

// The last record without a line end.
TEST_F(file_reads, last_record_without_line_end) {
  open("1 2");
  std::int32_t a = 0, b = 0;
  free_format_read(1, here, {integer_item(a), integer_item(b)});
  EXPECT_EQ(b, 2);
  disconnect_file(1, here);

  for (const std::string tail : {" ", " ,", "\t;"}) {
    open("1" + tail);
    free_format_read(1, here, {integer_item(a)});
    EXPECT_EQ(a, 1);
    disconnect_file(1, here);
  }

  for (const std::string tail : {" 2", " /", ",,", " 2\r"}) {
    SCOPED_TRACE(tail);
    const run_outcome r = run_capturing([&] {
      open("1" + tail);
      free_format_read(1, here, {integer_item(a)});
    });
    EXPECT_EQ(r.status, status_run_failed);
    EXPECT_EQ(r.report, report(33, "End of file"));
  }
}

TEST_F(file_reads, end_of_file) {
  const std::string cases[] = {"", "7: 1 2", "7: 1 2 3 4 5 6\n", "\n\n  \n", "'abc\n"};
  for (const std::string& content : cases) {
    SCOPED_TRACE(content);
    const run_outcome r = run_capturing([&] {
      open(content);
      cell c;
      read_cell(c);
      read_cell(c);
    });
    EXPECT_EQ(r.status, status_run_failed);
    EXPECT_EQ(r.report, report(33, "End of file"));
  }
}

// A file whose lines end in CR alone is one record.
TEST_F(file_reads, cr_only_line_ends) {
  const run_outcome r = run_capturing([&] {
    open("2\r1: 0 1 2 -1 -1 -1\r2: 0 2 3 -1 -1 -1\r");
    std::int32_t n = 0;
    free_format_read(1, here, {integer_item(n)});
  });
  EXPECT_EQ(r.report, report(33, "End of file"));
}

struct failure_case {
  std::string text;
  std::string message;
};

const failure_case failure_cases[] = {
    {"7: 4 x 5 1 -1 2\n", "Bad integer for item 3 in list input"},
    {"7: 4 4.0 5 1 -1 2\n", "Bad integer for item 3 in list input"},
    {"7: 4 0 5 1 -1 2147483648\n", "Integer overflow while reading item 7"},
    {"7: 4 0 5 1 -1 -2147483648\n", "Integer overflow while reading item 7"},
    {"'7'x 4 0 5 1 -1 2\n", "Invalid string input in item 1"},
    {"7: 0*1 0 5 1 -1 2\n", "Zero repeat count in item 2 of list input"},
    {"7: 00*1 0 5 1 -1 2\n", "Zero repeat count in item 2 of list input"},
    {"7: 200000001*1\n", "Repeat count overflow in item 2 of list input"},
    {"0*x 4 0 5 1 -1 2\n", "Zero repeat count in item 1 of list input"},
    {"2*5 1 2 3\n", "Read type CHARACTER where INTEGER was expected for item 2"},
    {"7: 1 2 3 4 5 2*x\n", "Bad integer for item 7 in list input"},
    {"7: 2*3*4 5\n", "Bad integer for item 2 in list input"},
    {"7: 4 0\v 5 1 -1 2\n", "Bad integer for item 3 in list input"},  // no blank
    {"7: 4 0\f 5 1 -1 2\n", "Bad integer for item 3 in list input"},
    {"\xEF\xBB\xBF"
     "7: 1 2 3 4 5 6\n",
     ""},  // a label may start with anything
};

TEST_F(file_reads, failures_name_the_item) {
  for (const failure_case& f : failure_cases) {
    SCOPED_TRACE(f.text);
    const run_outcome r = run_capturing([&] {
      open(f.text);
      cell c;
      read_cell(c);
    });
    if (f.message.empty()) {
      EXPECT_FALSE(r.ended);
    } else {
      EXPECT_EQ(r.status, status_run_failed);
      EXPECT_EQ(r.report, report(33, f.message));
    }
  }
}

TEST_F(file_reads, wrong_kind_names_value_then_item) {
  const run_outcome r = run_capturing([&] {
    open("3*1.5\n");
    float x = 0, y = 0;
    std::int32_t n = 0;
    free_format_read(1, here, {real_item(x), real_item(y), integer_item(n)});
  });
  EXPECT_EQ(r.report, report(33, "Read type REAL where INTEGER was expected for item 3"));
}

TEST_F(file_reads, byte_order_mark_is_a_bad_count) {
  const run_outcome r = run_capturing([&] {
    open(
        "\xEF\xBB\xBF"
        "2\n");
    std::int32_t n = 0;
    free_format_read(1, here, {integer_item(n)});
  });
  EXPECT_EQ(r.report, report(33, "Bad integer for item 1 in list input"));
}

// Values cut by the edge of the transfer buffer, and a CR LF pair split
// between two transfers, read the same as anywhere else.
TEST_F(file_reads, values_across_buffer_edges) {
  for (std::size_t pad = transfer_size - 12; pad <= transfer_size + 2; ++pad) {
    SCOPED_TRACE(pad);
    open(std::string(pad, ' ') + "1.25 -7\r\n3 4\r\n");
    float x = 0;
    std::int32_t a = 0, b = 0;
    free_format_read(1, here, {real_item(x), integer_item(a)});
    free_format_read(1, here, {integer_item(b)});
    EXPECT_EQ(x, 1.25f);
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, 3);
    disconnect_file(1, here);
  }
}

// Every value, CR LF pair and repeat count cut by a refill somewhere: the
// same records through transfer buffers of 1, 2, 3 and 7 bytes read exactly
// as through a full one.
TEST_F(file_reads, tiny_transfer_buffers) {
  const std::string content =
      "  12:  0.500000  1.25e+00   1\r\n"
      "7: 4 0 5 1 -1 2 9 9 9 0.5\n"
      "2*'a b' 3*7 2*\n"
      "123456789012345678901234567890123456789x 2*-1.5 7\n"
      "'it''s', 1.0+5;-2147483647\n"
      "3*abc 2*\"q\"! 16\n"
      "last 1 2";
  const auto read_all = [&](std::size_t buffer_size) {
    open(content);
    find_connection(1)->reset_buffer(buffer_size, 0);
    std::string seen;
    const auto text = [&](const fixed_text& t) {
      seen.append("[").append(t.trimmed()).append("]");
    };
    const auto number = [&](double v) { seen += std::to_string(v) + " "; };
    fixed_text t[5];
    float x = 0, y = 0;
    std::int32_t n[7] = {};
    free_format_read(1, here, {text_item(t[0]), real_item(x), real_item(y), integer_item(n[0])});
    text(t[0]), number(x), number(y), number(n[0]);
    cell c;
    read_cell(c);
    text(c.label);
    for (const std::int32_t v : c.n) number(v);
    free_format_read(1, here,
                     {text_item(t[0]), text_item(t[1]), integer_item(n[0]), integer_item(n[1]),
                      integer_item(n[2]), integer_item(n[3]), integer_item(n[4])});
    text(t[0]), text(t[1]);
    for (int i = 0; i < 5; ++i) number(n[i]);
    free_format_read(1, here, {text_item(t[0]), real_item(x), real_item(y), integer_item(n[0])});
    text(t[0]), number(x), number(y), number(n[0]);
    free_format_read(1, here, {text_item(t[0]), real_item(x), integer_item(n[0])});
    text(t[0]), number(x), number(n[0]);
    free_format_read(
        1, here,
        {text_item(t[0]), text_item(t[1]), text_item(t[2]), text_item(t[3]), text_item(t[4])});
    for (const fixed_text& v : t) text(v);
    free_format_read(1, here, {text_item(t[0]), integer_item(n[0]), integer_item(n[1])});
    text(t[0]), number(n[0]), number(n[1]);
    disconnect_file(1, here);
    return seen;
  };
  const std::string full = read_all(transfer_size);
  EXPECT_EQ(full,
            "[12:]0.500000 1.250000 1.000000 "
            "[7:]4.000000 0.000000 5.000000 1.000000 -1.000000 2.000000 "
            "[a b][a b]7.000000 7.000000 7.000000 0.000000 0.000000 "
            "[12345678901234567890123456789012]-1.500000 -1.500000 7.000000 "
            "[it's]100000.000000 -2147483647.000000 "
            "[abc][abc][abc][q][q]"
            "[last]1.000000 2.000000 ");
  for (const std::size_t size : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7)}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(read_all(size), full);
  }
}

// Values longer than the transfer buffer are taken a piece at a time and
// kept only as far as their items need them: they read as the same values
// held whole do, failures included.
TEST_F(file_reads, values_longer_than_the_buffer) {
  const std::string zeros(300, '0');
  const std::string content =
      zeros + "12345678901234567890123456789012345 " + zeros + "7 -" + zeros + "2147483647 '" +
      zeros + "''x' 2*" + zeros + "9 +" + zeros + ".5e-" + zeros + "3\n" +  //
      zeros + "3*" + zeros + "1.5 2*x" + zeros + " 12" + zeros + "x*7\n" +  //
      zeros + "99999999999 1\n";
  const auto read_all = [&](std::size_t buffer_size) {
    open(content);
    find_connection(1)->reset_buffer(buffer_size, 0);
    std::string seen;
    fixed_text t[4];
    std::int32_t n[2] = {};
    float x[3] = {};
    free_format_read(1, here,
                     {text_item(t[0]), integer_item(n[0]), integer_item(n[1]), text_item(t[1]),
                      text_item(t[2]), text_item(t[3]), real_item(x[0])});
    for (const fixed_text& v : t) seen.append("[").append(v.trimmed()).append("]");
    seen += std::to_string(n[0]) + " " + std::to_string(n[1]) + " " + std::to_string(x[0]) + " ";
    free_format_read(1, here,
                     {real_item(x[0]), real_item(x[1]), real_item(x[2]), text_item(t[0]),
                      text_item(t[1]), text_item(t[2])});
    for (const float v : x) seen += std::to_string(v) + " ";
    for (int i = 0; i < 3; ++i) seen.append("[").append(t[i].trimmed()).append("]");
    const run_outcome r = run_capturing([&] { free_format_read(1, here, {integer_item(n[0])}); });
    return seen + r.report;
    return seen;
  };
  const std::string full = read_all(transfer_size);
  const std::string z32 = zeros.substr(0, 32);
  EXPECT_EQ(full, "[" + z32 + "][" + z32 + "][" + z32 + "][" + z32 + "]7 -2147483647 0.000500 " +
                      "1.500000 1.500000 1.500000 [x" + zeros.substr(0, 31) + "][x" +
                      zeros.substr(0, 31) + "][12" + zeros.substr(0, 30) + "]" +
                      report(33, "Integer overflow while reading item 1"));
  for (const std::size_t size : {std::size_t(1), std::size_t(7), std::size_t(64)}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(read_all(size), full);
  }
}

struct edge_case {
  std::string text;
  std::int32_t a, b;  // -9: kept its value
  std::string t;      // KEEP: kept its value
};

// What can follow a run of plain values, and values longer than the 64
// bytes that the reader classifies at once.
const edge_case edge_cases[] = {
    {"1 2 3", 1, 2, "3"},
    {"-1 +2 x!", -1, 2, "x!"},
    {"1 2 'x y'", 1, 2, "x y"},
    {"1 2\t3", 1, 2, "3"},
    {"1 2 2*x", 1, 2, "x"},
    {"1 1*7 z", 1, 7, "z"},
    {"1 2,x", 1, 2, "x"},
    {"1 2 ,x", 1, 2, "x"},
    {"1 2;;x", 1, 2, "KEEP"},
    {"1 2/x", 1, 2, "KEEP"},
    {"1 2\r\nx", 1, 2, "x"},
    {"1 2\rx", 1, 2, "x"},
    {"1 2\n\n  x", 1, 2, "x"},
    {"1 2 x\x01y", 1, 2, "x\x01y"},
    {"1 2 f(x)#1'\"$%&", 1, 2, "f(x)#1'\"$%&"},  // punctuation inside a value is plain
    {"000000000001 2 x", 1, 2, "x"},
    {"1 2 abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!", 1, 2,
     "abcdefghijklmnopqrstuvwxyz012345"},
    {"1 2 1234567890abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ x", 1, 2,
     "1234567890abcdefghijklmnopqrstuv"},
    {"1 2 " + std::string(70, ' ') + "x", 1, 2, "x"},
    {"1 2 \fx", 1, 2, "\fx"},  // form feed and vertical tab are no blanks
};

// Each record with every number of blanks before it from none to past two
// blocks, and placed across the end of the transfer buffer: each value and
// each of the characters after it lands on both sides of the edge of a
// block, and of the buffer. A record before it fills the buffer, so that
// the record is read from a full one. The next read must start on the next
// record.
TEST_F(file_reads, values_across_block_edges) {
  std::vector<std::size_t> leads;
  for (std::size_t lead = 0; lead <= 140; ++lead) leads.push_back(lead);
  for (std::size_t lead = transfer_size - 90; lead <= transfer_size + 4; ++lead)
    leads.push_back(lead);
  {
    for (const edge_case& e : edge_cases) {
      for (const std::size_t lead : leads) {
        SCOPED_TRACE(e.text + " after " + std::to_string(lead) + " blanks");
        open("0\n" + std::string(lead, ' ') + e.text + "\n9\n");
        std::int32_t a = -9, b = -9, next = -9;
        fixed_text t("KEEP");
        free_format_read(1, here, {integer_item(a)});
        free_format_read(1, here, {integer_item(a), integer_item(b), text_item(t)});
        free_format_read(1, here, {integer_item(next)});
        EXPECT_EQ(a, e.a);
        EXPECT_EQ(b, e.b);
        EXPECT_EQ(t.trimmed(), e.t);
        EXPECT_EQ(next, 9);
        disconnect_file(1, here);
        if (HasFailure()) break;
      }
    }
  }
}

// After the last value, a CR on its own, blanks that end anywhere about the
// edge of a block, then another CR: the blanks keep the read from ending
// there, so it skips to the LF and the next read takes the next record.
TEST_F(file_reads, lone_cr_then_blanks_across_block_edges) {
  for (std::size_t lead = 0; lead <= 140; ++lead) {
    for (const std::size_t blanks : {std::size_t(0), std::size_t(1)}) {
      SCOPED_TRACE(std::to_string(lead) + " blanks before, " + std::to_string(blanks) + " after");
      const std::string content =
          std::string(lead, ' ') + "5\r" + std::string(blanks + lead, ' ') + "\r6\n7\n";
      open(content);
      std::int32_t a = -9, b = -9;
      free_format_read(1, here, {integer_item(a)});
      free_format_read(1, here, {integer_item(b)});
      EXPECT_EQ(a, 5);
      EXPECT_EQ(b, blanks + lead == 0 ? 6 : 7);
      disconnect_file(1, here);
      if (HasFailure()) return;
    }
  }
}

// Records read by the grammar compiled for their kinds give exactly what
// the reader written out the plain way gives: values and position, or the
// same failure; and the next read starts where it should. Each record has a
// separator, record end or value that a path of its own could take wrong.
const std::string known_kinds_records[] = {
    "  7:  4  0  5   1 -1  2   9 9 9  0.5 0.25 1 x'y\n",
    "7: 4 0 5 1 -1 2\r\n",
    "\t7:\t4 0 5 1 -1 2\rx\n",  // a CR on its own acts as a blank
    "7: 4 0 5 1 -1 2\t,x\n",
    "7: 4 0 5 1 -1 2 /\n",
    "7: 4 0 5 1 -1 2,x\n",
    "7: 4 0 5 1 -1 2/\n",
    "7: 4 0 5 1 -1 2, \rx\n",  // a lone CR after a comma ends the read there
    "7: 4 0 5 1 -1 2 \r\rx\n",
    "7: 4 0 5 1 -1 2 \r \n",
    "7: 4 0 5 1 -1 2 " + std::string(200, 'z') + "\n",
    std::string(100, ' ') + "7: 4 0 5 1 -1 2\n",
    "x1234567890123456789012345678901234567890 4 0 5 1 -1 2\n",
    "7: 4 0 5\n1 -1 2\n",  // the read goes on into the next record
    "7: 4,0 5 1 -1 2\n",
    "7: 4 0 5 1 -1 x\n",
    "7: 4 0 5 1 -1 2147483648\n",
    "3*7: 4 0 5 1 -1 2\n",
    "7: 2*4 0 5 1*-1 2\n",
    "7: 4 0 5 1 2*\n",
    "'7:' 4 0 5 1 -1 2\n",
    "7: 4 0 5 1 -1 2*\n",
    "7:\r 4 0 5 1 -1 2\n",
    "\n7: 4 0 5 1 -1 2\n",
    ", 4 0 5 1 -1 2\n",
    "x" + std::string(70, 'y') + " 4 0 5 1 -1 2\n",
    "7,: 4 0 5 1 -1 2\n",
    "7: 4 0 5 1 -1 \x01"
    "2\n",
};

TEST_F(file_reads, known_kinds_read_as_the_plain_reader) {
  constexpr item_kind t = item_kind::text, i = item_kind::integer;
  for (const bool known : {true, false}) {
    use_record_lane(known);
    for (const std::string& record : known_kinds_records) {
      SCOPED_TRACE(record + (known ? " record lane on" : " record lane off"));
      const std::string content = record + "8: 1 2 3 4 5 6\n";
      cell c, next;
      std::size_t position = 0;
      const std::array<item, 7> items = cell_items(c);
      const run_outcome r = run_capturing([&] {
        open(content);
        free_format_read_records(1, here, record_kinds<t, i, i, i, i, i, i>{}, items, 2,
                                 [&](std::int64_t k) {
                                   if (k > 0) return;
                                   next = c;
                                   position = std::size_t(find_connection(1)->read_offset());
                                 });
      });
      cell plain;
      const item plain_items[] = {text_item(plain.label),   integer_item(plain.n[0]),
                                  integer_item(plain.n[1]), integer_item(plain.n[2]),
                                  integer_item(plain.n[3]), integer_item(plain.n[4]),
                                  integer_item(plain.n[5])};
      reference::source from{content};
      const reference::outcome o = reference::read(from, plain_items);
      if (o.failed) {
        EXPECT_EQ(r.report, report(33, o.message));
      } else {
        EXPECT_EQ(next.label, plain.label);
        EXPECT_EQ(std::vector<int>(next.n, next.n + 6), std::vector<int>(plain.n, plain.n + 6));
        EXPECT_EQ(position, from.at);
        const reference::outcome second = reference::read(from, plain_items);
        if (second.failed) {
          EXPECT_EQ(r.report, report(33, second.message));
        } else {
          EXPECT_FALSE(r.ended) << r.report;
          EXPECT_EQ(c.label, plain.label);
          EXPECT_EQ(std::vector<int>(c.n, c.n + 6), std::vector<int>(plain.n, plain.n + 6));
        }
      }
      disconnect_file(1, here);
      fresh_run();
    }
  }
  use_record_lane(true);
}

// Many records through one call read as one call per record does, with the
// kinds known when compiled and looked up, and a failure names the record's
// item as ever.
TEST_F(file_reads, many_records_per_call) {
  const std::string content =
      "0: 1 2 3 4 5 6\n1: 7 8\n 9 10 11 12 trailing\r\n2: 3*5 6 7 8\n\n3: 1,2 3 4 5 6 7\n"
      "4: 9 9 9 9 9 9";
  constexpr item_kind t = item_kind::text, i = item_kind::integer;
  for (const bool known : {true, false}) {
    SCOPED_TRACE(known ? "record lane on" : "record lane off");
    use_record_lane(known);
    open(content);
    cell c;
    const std::array<item, 7> items = cell_items(c);
    std::string seen;
    free_format_read_records(
        1, here, record_kinds<t, i, i, i, i, i, i>{}, items, 5, [&](std::int64_t k) {
          seen.append(std::to_string(k)).append("[").append(c.label.trimmed()).append("]");
          for (const std::int32_t v : c.n) seen.append(" ").append(std::to_string(v));
          seen.append(";");
        });
    EXPECT_EQ(seen,
              "0[0:] 1 2 3 4 5 6;1[1:] 7 8 9 10 11 12;2[2:] 5 5 5 6 7 8;3[3:] 1 2 3 4 5 6;"
              "4[4:] 9 9 9 9 9 9;");
    disconnect_file(1, here);
    const run_outcome r = run_capturing([&] {
      open("0: 1 2 3 4 5 6\n1: 1 2 3 4 x 6\n");
      free_format_read_records(1, here, record_kinds<t, i, i, i, i, i, i>{}, items, 2,
                               [](std::int64_t) {});
    });
    EXPECT_EQ(r.report, report(33, "Bad integer for item 6 in list input"));
  }
  use_record_lane(true);
}

// Records the lane takes many at a time: after(k) sees record k's values
// and the connection right after record k, as after a general read, across
// a batch's end and a refused record amid them.
TEST_F(file_reads, records_taken_by_the_lane_end_where_the_general_read_ends) {
  std::string content = "first 1 2 3 4 5 6\n";  // the general read fills the buffer
  for (int k = 1; k < 40; ++k)
    content += std::to_string(k) +
               (k == 23 ? ": 1, 2 3 4 5 6\n" : ": 4 0 5 1 -1 " + std::to_string(k) + " x\n");
  constexpr item_kind t = item_kind::text, i = item_kind::integer;
  std::string seen[2];
  for (const bool known : {false, true}) {
    use_record_lane(known);
    open(content);
    cell c;
    const std::array<item, 7> items = cell_items(c);
    const connection& in = *find_connection(1);
    free_format_read_records(
        1, here, record_kinds<t, i, i, i, i, i, i>{}, items, 39, [&](std::int64_t k) {
          std::string& s = seen[known];
          s.append(std::to_string(k)).append("[").append(c.label.trimmed()).append("]");
          for (const std::int32_t v : c.n) s.append(" ").append(std::to_string(v));
          s.append(" @").append(std::to_string(in.read_offset())).append(";");
        });
    disconnect_file(1, here);
  }
  use_record_lane(true);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_NE(seen[0].find("38[38:] 4 0 5 1 -1 38 @"), std::string::npos) << seen[0];
}

// A destination that keeps only a cell's corners, plus 1, in a table of its
// own, with room for a few records at a time: the table is the same whether
// the lane takes the records a batch at a time or the general read takes
// each; every record is handed over once, in order, each within the room
// asked for before it was read, and a value that no item keeps still ends
// the read when it is no integer.
class corners_kept final : public records_destination {
public:
  explicit corners_kept(std::int64_t count)
      : records_destination(items_), table(std::size_t(count) * 3, -9) {}
  std::int64_t room(std::int64_t k, std::span<column, most_columns> into) override {
    std::ranges::fill(into, column{});
    for (std::size_t i = 0; i < 3; ++i)
      into[1 + i] = {reinterpret_cast<char*>(&table[std::size_t(k) * 3 + i]),
                     3 * sizeof(std::int32_t), 1};
    room_from = k;
    return std::min<std::int64_t>(5, std::ssize(table) / 3 - k);
  }
  void taken(std::int64_t k, std::int64_t n, const std::size_t*, std::int64_t) override {
    for (std::int64_t i = 0; i < n; ++i) handed(k + i, 't');
  }
  void read(std::int64_t k) override {
    for (std::size_t i = 0; i < 3; ++i)
      table[std::size_t(k) * 3 + i] = std::int32_t(std::uint32_t(c.n[i]) + 1u);
    handed(k, 'r');
  }
  std::vector<std::int32_t> table;
  std::string order;
  std::int64_t next = 0, room_from = -1;

private:
  void handed(std::int64_t k, char how) {
    EXPECT_EQ(k, next++);
    EXPECT_TRUE(room_from <= k && k < room_from + 5) << "record " << k;
    order += how;
  }
  cell c;
  const std::array<item, 7> items_ = cell_items(c);
};

TEST_F(file_reads, a_destination_keeps_its_columns_alike_by_batch_and_by_record) {
  std::string content = "first 1 2 3 4 5 6\n";  // the general read fills the buffer
  for (int k = 1; k < 40; ++k)
    content += std::to_string(k) +
               (k == 23 ? ": 1, 2 3 4 5 6\n" : ": 4 2147483647 " + std::to_string(k) + " 1 -1 2\n");
  constexpr item_kind t = item_kind::text, i = item_kind::integer;
  std::vector<std::int32_t> tables[2];
  for (const bool known : {false, true}) {
    use_record_lane(known);
    open(content);
    corners_kept to(40);
    free_format_read_records(1, here, record_kinds<t, i, i, i, i, i, i>{}, to, 40);
    EXPECT_EQ(to.next, 40);
    if (known) {
      EXPECT_NE(to.order.find("ttttt"), std::string::npos) << to.order;
    }
    tables[known] = to.table;
    disconnect_file(1, here);
  }
  use_record_lane(true);
  EXPECT_EQ(tables[1], tables[0]);
  EXPECT_EQ(std::vector<std::int32_t>(tables[0].begin() + 3 * 38, tables[0].begin() + 3 * 39),
            (std::vector<std::int32_t>{5, std::numeric_limits<std::int32_t>::min(), 39}));
  EXPECT_EQ(std::vector<std::int32_t>(tables[0].begin() + 3 * 23, tables[0].begin() + 3 * 24),
            (std::vector<std::int32_t>{2, 3, 4}));
  const run_outcome r = run_capturing([&] {
    open("0: 1 2 3 4 5 6\n1: 1 2 3 4 5 6\n2: 1 2 3 4 x 6\n");
    corners_kept to(3);
    free_format_read_records(1, here, record_kinds<t, i, i, i, i, i, i>{}, to, 3);
  });
  EXPECT_EQ(r.report, report(33, "Bad integer for item 6 in list input"));
}

// Kinds given when compiled that are not the items' own are no promise: the
// items are read with their kinds looked up.
TEST_F(file_reads, known_kinds_that_do_not_match_are_looked_up) {
  constexpr item_kind t = item_kind::text, i = item_kind::integer;
  open("1.5 2.5 3.5 4.5 5.5 6.5 7.5\n");
  float r[7] = {};
  const item items[] = {real_item(r[0]), real_item(r[1]), real_item(r[2]), real_item(r[3]),
                        real_item(r[4]), real_item(r[5]), real_item(r[6])};
  free_format_read_records(1, here, record_kinds<t, i, i, i, i, i, i>{}, items, 1,
                           [](std::int64_t) {});
  EXPECT_EQ(std::vector<float>(r, r + 7),
            (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f}));
  disconnect_file(1, here);
}

// A cell record's kinds with a label narrower than a name: the label is cut
// to its width as the general path cuts it, and nothing past it is written.
// (The first record fills the buffer; the lane could take the second.)
TEST_F(file_reads, known_kinds_with_a_narrow_label) {
  constexpr item_kind t = item_kind::text, i = item_kind::integer;
  open("first 1 2 3 4 5 6\nlabel-of-many-characters 4 0 5 1 -1 2\n");
  struct {
    char label[8];
    char after[32];
  } held;
  std::memset(&held, 'k', sizeof held);
  std::int32_t n[6] = {};
  const item items[] = {text_item(held.label, sizeof held.label),
                        integer_item(n[0]),
                        integer_item(n[1]),
                        integer_item(n[2]),
                        integer_item(n[3]),
                        integer_item(n[4]),
                        integer_item(n[5])};
  free_format_read_records(1, here, record_kinds<t, i, i, i, i, i, i>{}, items, 2,
                           [](std::int64_t) {});
  EXPECT_EQ(std::string(held.label, sizeof held.label), "label-of");
  EXPECT_EQ(std::string(held.after, sizeof held.after), std::string(32, 'k'));
  EXPECT_EQ(std::vector<int>(n, n + 6), (std::vector<int>{4, 0, 5, 1, -1, 2}));
  disconnect_file(1, here);
}

struct argument_case {
  std::string text;
  std::string root;  // "KEEP": the destination keeps what it held
  // What stood after the slash that completed the read, trailing blanks
  // left out; "-" when no slash completed it.
  std::string after_slash = "-";
};

const argument_case argument_cases[] = {
    {"mesh", "mesh"},
    {"dir/mesh", "dir", "mesh"},
    {"mesh/", "mesh", ""},
    {"mesh /x", "mesh", "x"},
    {"'a/b'/c", "a/b", "c"},  // a slash in quotes does not end the read
    {"3*a/b", "a", "b"},
    {"2*/x", "KEEP", "x"},
    {"a,/b", "a"},  // the comma ends the one value; the slash is never read
    {"a,b", "a"},
    {"a;b", "a"},
    {"a\tb", "a"},
    {"'my mesh'", "my mesh"},
    {"\"my mesh\"", "my mesh"},
    {"'it''s'", "it's"},
    {"\"say \"\"hi\"\"\"", "say \"hi\""},
    {"'a\"b'", "a\"b"},
    {"dir\\mesh", "dir\\mesh"},
    {"C:\\data\\mesh", "C:\\data\\mesh"},
    {"mesh!x", "mesh!x"},
    {"'mesh'!x", "mesh"},
    {"12", "12"},
    {"12:", "12:"},
    {"3*mesh", "mesh"},
    {"2*'a b'", "a b"},
    {"''", ""},
    {",mesh", "KEEP"},
    {"/mesh", "KEEP", "mesh"},
    {";mesh", "KEEP"},
    {"2* mesh", "KEEP"},
    {"   \t mesh", "mesh"},
    {"abcdefghijklmnopqrstuvwxyz012345", "abcdefghijklmnopqrstuvwxyz012345"},
    {"/", "KEEP", ""},  // a slash opening the read ends it: no value
    {"'a\rb'", "ab"},   // a CR inside quotes is dropped like a record end
    {"'a\r\nb'", "ab"},
    {"\"a\rb\"", "ab"},
    {"'abc'!", "abc"},
};

TEST(argument_read, one_text_item) {
  for (const argument_case& c : argument_cases) {
    SCOPED_TRACE(c.text);
    fixed_text fn("KEEP");
    const fixed_text argv(c.text);
    text_read_end end;
    const run_outcome r =
        run_capturing([&] { end = free_format_read(argv.view(), in_memory, {text_item(fn)}); });
    EXPECT_FALSE(r.ended) << r.report;
    EXPECT_EQ(fn.trimmed(), c.root);
    EXPECT_EQ(end.at_slash ? std::string(trim_blanks(end.after_slash)) : "-", c.after_slash);
  }
}

TEST(argument_read, failures) {
  const std::pair<std::string, std::string> cases[] = {
      {"'abc", "End of file"},
      {"'abc'x", "Invalid string input in item 1"},
      {"'abc'\"", "Invalid string input in item 1"},  // no quote continues a closed text
      {"'abc''", "End of file"},                      // a doubled quote does
      {"\"abc\"'", "Invalid string input in item 1"},
      {"0*x", "Zero repeat count in item 1 of list input"},
      {"200000001*x", "Repeat count overflow in item 1 of list input"},
      {"", "End of file"},  // a text of blanks only
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    fixed_text fn;
    const run_outcome r = run_capturing(
        [&] { free_format_read(fixed_text(text).view(), in_memory, {text_item(fn)}); });
    EXPECT_EQ(r.status, status_run_failed);
    EXPECT_EQ(r.report,
              "At line 13 of file tests/free_format_test.cpp\nRuntime error: " + message + "\n");
  }
}

}  // namespace

namespace {

// One kind a byte: the separators told apart from each other, and the bytes
// that look like blanks or record ends but are ordinary (form feed, vertical
// tab, NUL).
TEST(character_classes, one_kind_a_byte) {
  struct kind_case {
    char byte;
    chars::kind kind;
    std::uint8_t groups;
  };
  using chars::kind;
  constexpr std::uint8_t sep = chars::separator;
  constexpr kind_case cases[] = {
      {' ', kind::blank, chars::blank | sep},
      {'\t', kind::blank, chars::blank | sep},
      {',', kind::comma, sep},
      {';', kind::semicolon, sep},
      {'/', kind::slash, sep},
      {'\n', kind::lf, chars::line_end | sep},
      {'\r', kind::cr, chars::line_end | sep},
      {'*', kind::asterisk, chars::asterisk},
      {'\'', kind::quote, chars::quote},
      {'"', kind::quote, chars::quote},
      {'!', kind::bang, 0},
      {'7', kind::digit, 0},
      {'+', kind::plus, 0},
      {'-', kind::minus, 0},
      {'.', kind::point, 0},
      {'D', kind::exponent_mark, 0},
      {'e', kind::exponent_mark, 0},
      {'n', kind::word_start, 0},
      {'\f', kind::other, 0},
      {'\v', kind::other, 0},
      {'\0', kind::other, 0},
      {':', kind::other, 0},
      {'\xef', kind::other, 0},
  };
  for (const kind_case& c : cases) {
    SCOPED_TRACE(int(static_cast<unsigned char>(c.byte)));
    EXPECT_EQ(chars::kind_of(c.byte), c.kind);
    EXPECT_EQ(chars::of(c.byte), c.groups);
  }
  EXPECT_TRUE(chars::is_fill(' '));
  EXPECT_FALSE(chars::is_fill('\t'));
}

// The members of a group of the table, which a test of many bytes at once
// compares with.
TEST(character_classes, members_of_a_group) {
  EXPECT_EQ(std::string(chars::members<chars::separator>().data(), 7), std::string("\t\n\r ,/;"));
  EXPECT_EQ(std::string(chars::members<chars::blank>().data(), 2), std::string("\t "));
}

}  // namespace
