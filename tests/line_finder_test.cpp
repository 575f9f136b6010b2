// Lines of a file found through its connection: the line of an offset,
// with and without passing over blank lines first, and the lines after an
// offset read one at a time, each alone, however long.
#include "textio/line_finder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>
#include <unistd.h>

#include "tests/support/fresh_run.h"
#include "textio/fixed_text.h"

namespace {

constexpr failure_location lines_at{1, "tests/line_finder_test.cpp", 3};
constexpr failure_location alone{2, "tests/line_finder_test.cpp", no_connection};

struct observed {
  failure_kind kind;
  std::string message;
  std::int64_t offset;
};
[[noreturn]] void throw_observed(const failure& f) {
  throw observed{f.kind, std::string(f.message), f.offset};
}

class line_finder_test : public testing::Test {
protected:
  void SetUp() override {
    fresh_run();
    observe_failures(throw_observed);
    dir_ = std::filesystem::temp_directory_path() /
           ("line-finder-test-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "lines").string();
  }
  void TearDown() override {
    observe_failures(nullptr);
    fresh_run();
    std::filesystem::remove_all(dir_);
  }
  void write(const std::string& content) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << content;
  }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(line_finder_test, line_of_an_offset) {
  const struct {
    const char* what;
    std::string content;
    std::int64_t offset;
    bool first_value;
    std::int64_t line;
  } cases[] = {
      {"first byte", "a\nb\n", 0, false, 1},
      {"after an LF", "a\nb\n", 2, false, 2},
      {"the LF itself", "a\nb\n", 1, false, 1},
      {"at the end, after the last LF", "a\nb\n", 4, false, 2},
      {"past the end", "a\nb\n", 40, false, 2},
      {"at the end, no last LF", "a\nb", 3, false, 2},
      {"empty file", "", 0, false, 1},
      {"first value on the same line", "7\n  x\n", 2, true, 2},
      {"first value after blank lines", "7\n\n \t\n  x\n", 2, true, 4},
      {"first value after a CR LF blank line", "7\r\n\r\n  x 2\r\n", 3, true, 3},
      {"first value after CR LF lines of blanks", "7\r\n \r\n\t\r\n,\r\n", 3, true, 4},
      {"a lone CR is passed over", "7\n\r \rx\n", 2, true, 2},
      {"no first value: the last line", "7\n\n\n", 2, true, 3},
      {"no first value, no last LF", "7\n \t", 2, true, 2},
      {"a control character is a value", "7\n\n\f\n", 2, true, 3},
  };
  for (const auto& c : cases) {
    write(c.content);
    line_finder lines(3, path_, lines_at);
    EXPECT_EQ(lines.line_of(c.offset, c.first_value), c.line) << c.what;
  }
}

// Queries in increasing order in one pass; one within the blanks that the
// one before passed over has its first value, and so its line.
TEST_F(line_finder_test, queries_in_one_pass) {
  std::string content = "3\r\n";
  for (int i = 0; i < 3000; ++i) content += "   " + std::to_string(i) + ":  0 1 2\r\n\r\n";
  write(content);
  line_finder lines(3, path_, lines_at);
  EXPECT_EQ(lines.line_of(0, true), 1);
  EXPECT_EQ(lines.line_of(3, true), 2);
  EXPECT_EQ(lines.line_of(4, true), 2);
  const std::size_t late = content.find("2999:");
  EXPECT_EQ(lines.line_of(std::int64_t(content.find("\r\n", content.find("2998:"))), true),
            2 + 2 * 2999);
  EXPECT_EQ(lines.line_of(std::int64_t(late), false), 2 + 2 * 2999);
  EXPECT_EQ(lines.line_of(std::int64_t(content.size()), true), 1 + 2 * 3000);
}

struct line_read {
  std::int64_t offset, number;
  bool read;
  std::int32_t value = 0;
};

std::vector<line_read> read_lines(line_finder& lines, std::int64_t from) {
  std::vector<line_read> out;
  for (bool more = lines.next_line(from); more; more = lines.next_line()) {
    std::int32_t n = 0;
    fixed_text label;
    line_read r{lines.line_offset(), lines.line_number(), true};
    try {
      lines.read_line(alone, {text_item(label), integer_item(n)});
    } catch (const observed&) {
      r.read = false;
    }
    r.value = n;
    out.push_back(r);
  }
  return out;
}

// Each line is read alone: what one line lacks is not taken from the next,
// and a refused line leaves the next one whole.
TEST_F(line_finder_test, lines_read_alone) {
  write("2\n7: 1\n8:\n9 x\n\n10: 4 5\r\n 11: 6\r\n12: 7");
  line_finder lines(3, path_, lines_at);
  const std::vector<line_read> got = read_lines(lines, 2);
  const std::vector<std::tuple<std::int64_t, std::int64_t, bool, std::int32_t>> want = {
      {2, 2, true, 1},  {7, 3, false, 0}, {10, 4, false, 0}, {14, 5, false, 0},
      {15, 6, true, 4}, {24, 7, true, 6}, {32, 8, true, 7}};
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(std::tuple(got[i].offset, got[i].number, got[i].read, got[i].value), want[i])
        << "line " << i;
  }
}

// A line longer than the transfer buffer is read in parts, its CR LF
// dropped also where the CR ends one part and the LF begins the next; the
// end of the line is where the read's end of text is.
TEST_F(line_finder_test, long_lines_in_parts) {
  for (const std::size_t length : {transfer_size - 2, transfer_size - 1, transfer_size,
                                   transfer_size + 1, 3 * transfer_size, 3 * transfer_size - 1}) {
    const std::string line = std::string(length - 2, 'a') + " 5";
    write("0\n" + line + "\r\n" + line + "\r\n" + std::string(length, '\0'));
    {
      line_finder lines(3, path_, lines_at);
      const std::vector<line_read> got = read_lines(lines, 2);
      ASSERT_EQ(got.size(), 3u) << length;
      EXPECT_TRUE(got[0].read && got[1].read && !got[2].read) << length;
      EXPECT_EQ(got[1].offset, std::int64_t(2 + length + 2)) << length;
      EXPECT_EQ(got[2].number, 4) << length;
    }
    // Three items of the line: the third finds its end.
    line_finder lines(3, path_, lines_at);
    ASSERT_TRUE(lines.next_line(2));
    fixed_text a, b, c;
    try {
      lines.read_line(alone, {text_item(a), text_item(b), text_item(c)});
      ADD_FAILURE() << "the line's third item was given a value";
    } catch (const observed& o) {
      EXPECT_EQ(o.kind, failure_kind::input_ended);
      EXPECT_EQ(o.message, "End of file");
      EXPECT_EQ(o.offset, std::int64_t(length)) << length;
    }
  }
}

// A line the file ends in without a line end keeps a CR of its own.
TEST_F(line_finder_test, a_last_line_keeps_its_lone_cr) {
  write("1\n6 5\r");
  line_finder lines(3, path_, lines_at);
  ASSERT_TRUE(lines.next_line(2));
  fixed_text a, b, c;
  try {
    lines.read_line(alone, {text_item(a), text_item(b), text_item(c)});
    ADD_FAILURE() << "the line's third item was given a value";
  } catch (const observed& o) {
    EXPECT_EQ(o.offset, 4);
  }
  EXPECT_FALSE(lines.next_line());
}

// A file's first bytes, a line's text and where a line starts, whatever
// few bytes each read of the system brings; and lines passed over unread.
TEST_F(line_finder_test, texts_of_lines_through_small_reads) {
  const std::string content =
      "\xEF\xBB\xBF"
      "3\r\n0: 1,5 2 3\r\n1: 4 5\nlast";
  write(content);
  for (const std::size_t reads : {transfer_size, std::size_t(1), std::size_t(3)}) {
    SCOPED_TRACE(reads);
    {
      line_finder lines(3, path_, lines_at);
      find_connection(3)->reset_buffer(reads, 0);
      EXPECT_EQ(lines.first_bytes(10), content.substr(0, 10));
    }
    {
      line_finder lines(3, path_, lines_at);
      find_connection(3)->reset_buffer(reads, 0);
      EXPECT_EQ(lines.line_of(12), 2);  // the '1' of 1,5
      EXPECT_EQ(lines.line_start(), 6);
    }
    {
      line_finder lines(3, path_, lines_at);
      find_connection(3)->reset_buffer(reads, 0);
      ASSERT_TRUE(lines.next_line(6));
      EXPECT_EQ(lines.line_text(100), "0: 1,5 2 3");
      ASSERT_TRUE(lines.next_line());
      EXPECT_EQ(lines.line_text(3), "1: ");
      ASSERT_TRUE(lines.next_line());
      EXPECT_EQ(lines.line_text(100), "last");
      EXPECT_FALSE(lines.next_line());
    }
    line_finder lines(3, path_, lines_at);
    find_connection(3)->reset_buffer(reads, 0);
    lines.pass_over(18);
    ASSERT_TRUE(lines.next_line());
    EXPECT_EQ(lines.line_offset(), 18);
    EXPECT_EQ(lines.line_text(100), "1: 4 5");
  }
}

TEST_F(line_finder_test, a_refused_open_leaves_nothing_connected) {
  try {
    line_finder lines(3, dir_.string(), lines_at);
    ADD_FAILURE() << "a directory was connected";
  } catch (const observed& o) {
    EXPECT_EQ(o.kind, failure_kind::open_refused);
  }
  EXPECT_EQ(find_connection(3), nullptr);
}

}  // namespace
