// Notes under a refusal whose cause is how the file was saved or how a real
// was written, from the file's first bytes and the refused value's line.
#include "convert/input_hints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;  // byte strings with NULs in them

constexpr refused_read element_count{false, true};
constexpr refused_read node_count{true, true};
constexpr refused_read cell_record{false, false};
constexpr refused_read node_record{true, false};

struct hint_case {
  const char* name;
  std::string head;
  std::string line;
  refused_read read;
  std::vector<hint_kind> kinds;
};

constexpr auto bom = hint_kind::utf8_byte_order_mark;
constexpr auto utf16 = hint_kind::utf16;
constexpr auto lone_cr = hint_kind::lone_cr;
constexpr auto comma = hint_kind::decimal_comma;

const hint_case hint_cases[] = {
    {"plain file", "2\n0: 0 1 2 -1 -1 -1\n", "0: 0 1 2 -1 -1 -1", cell_record, {}},
    {"CR LF lines", "2\r\n0: 0 1 2\r\n", "0: 0 1 2\r", cell_record, {}},
    // Byte order marks.
    {"UTF-8 mark",
     "\xEF\xBB\xBF"
     "2\n0: 0 1 2\n",
     "\xEF\xBB\xBF"
     "2",
     element_count,
     {bom}},
    {"UTF-8 mark, later refusal",
     "\xEF\xBB\xBF"
     "2\n",
     "0: x",
     cell_record,
     {}},
    {"mark cut short",
     "\xEF\xBB"
     "2\n",
     "\xEF\xBB"
     "2",
     node_count,
     {}},
    {"UTF-16 little-endian mark",
     "\xFF\xFE"
     "2\0\n\0"s,
     "\xFF\xFE"
     "2\0"s,
     node_count,
     {utf16}},
    {"UTF-16 big-endian mark",
     "\xFE\xFF\0"
     "2\0\n"s,
     "\xFE\xFF\0"
     "2\0"s,
     node_count,
     {utf16}},
    {"UTF-16 little-endian",
     "9\0\n\0"
     "0\0:\0"s,
     "9\0"s,
     node_count,
     {utf16}},
    {"UTF-16 big-endian",
     "\0"
     "9\0\n\0"
     "0"s,
     "\0"
     "9"s,
     node_count,
     {utf16}},
    {"UTF-16 under a later refusal",
     "9\0\n\0"
     "0\0:\0"s,
     "0\0:\0"s,
     node_record,
     {utf16}},
    // NULs that do not alternate with characters are not UTF-16.
    {"one NUL", "9\0\n0: 1 2 3\n"s, "9\0"s, node_count, {}},
    {"NULs alone", "\0\0\0\0\0\0"s, "\0\0"s, node_count, {}},
    {"NULs beside high bytes", "\xE9\0\xE9\0"s, "\xE9\0"s, node_count, {}},
    {"too short to tell", "9\0"s, "9\0"s, node_count, {}},
    // A CR alone ends no line.
    {"lone CR lines", "2\r0: 0 1 2 -1 -1 -1\r1: 0 2 3\r", "2\r0: 0 1 2", element_count, {lone_cr}},
    {"lone CR in one line", "2\n0: 0 1\r2 -1\n", "0: 0 1\r2 -1", cell_record, {lone_cr}},
    {"CR at the end of the head", "2\r", "2", element_count, {}},
    {"lone CR before LFs, elsewhere", "2\r\n0: 0\r1\n", "1: x", cell_record, {}},
    // Decimal commas, in the node records alone.
    {"decimal comma", "9\n", "   0:  3,57e-01 0,5e+00  1", node_record, {comma}},
    {"decimal comma without exponent", "9\n", "0: 179830,25 5540,5 1", node_record, {comma}},
    {"decimal comma, semicolons", "9\n", "0;-3,57E-01;1", node_record, {comma}},
    {"commas between values", "9\n", "0:,0.5,1.25,1", node_record, {}},
    {"comma list of integers", "9\n", "0: 1,2,3", node_record, {}},
    {"comma and a point", "9\n", "0: 1,2.5 3", node_record, {}},
    {"exponent without digits", "9\n", "0: 3,57e 1", node_record, {}},
    {"in the element file", "8\n", "0: 3,57e-01 1", cell_record, {}},
    {"in the count record", "9\n", "3,57e-01", node_count, {}},
    // Causes together.
    {"mark and lone CRs",
     "\xEF\xBB\xBF"
     "2\r0:\r",
     "\xEF\xBB\xBF"
     "2\r0:",
     element_count,
     {bom, lone_cr}},
};

TEST(input_hints, kinds_of_note) {
  for (const hint_case& c : hint_cases) {
    SCOPED_TRACE(c.name);
    std::vector<hint_kind> kinds;
    for (const input_note& n : input_notes(c.head, c.line, c.read)) kinds.push_back(n.kind);
    EXPECT_EQ(kinds, c.kinds);
  }
}

// What lies beyond the bounds is not looked at.
TEST(input_hints, bounded) {
  const std::string late = std::string(hint_head_size, 'x') + "\r0";
  EXPECT_TRUE(input_notes(late, "", cell_record).empty());
  const std::string line = std::string(hint_line_size, ' ') + "3,5e-01";
  EXPECT_TRUE(input_notes("9\n", line, node_record).empty());
}

std::string only_note(const std::string& head, const std::string& line, refused_read read) {
  const std::vector<input_note> notes = input_notes(head, line, read);
  return notes.size() == 1 ? notes[0].text : "not one note";
}

TEST(input_hints, texts) {
  EXPECT_EQ(only_note("\xEF\xBB\xBF"
                      "2\n",
                      "\xEF\xBB\xBF"
                      "2",
                      element_count),
            "the file begins with a UTF-8 byte order mark (the bytes EF BB BF), which tri2tec "
            "reads as part of the first value; save the file without it");
  EXPECT_EQ(only_note("\xFF\xFE"
                      "2\0"s,
                      "", node_count),
            "the file is in UTF-16, two bytes a character (it begins with the byte order mark "
            "FF FE), which tri2tec does not read; save it as plain text (ASCII or UTF-8)");
  EXPECT_EQ(only_note("2\0\n\0"s, "", node_count),
            "the file is in UTF-16, two bytes a character (a NUL byte stands beside each "
            "character), which tri2tec does not read; save it as plain text (ASCII or UTF-8)");
  EXPECT_EQ(only_note("2\r0:\r", "", element_count),
            "the file's lines end in a CR alone, which tri2tec reads as a blank, so that the "
            "whole file is one line to it; save it with LF or CR LF line ends");
  EXPECT_EQ(only_note("2\n", "0: 1\r2", cell_record),
            "this line holds a CR with no LF after it, which tri2tec reads as a blank, so that "
            "the text after it belongs to this line; end lines with LF or CR LF");
  EXPECT_EQ(only_note("9\n", "0: -3,57e-01 0,5 1", node_record),
            "'-3,57e-01' is written with a decimal comma, and a comma separates values: tri2tec "
            "reads it as the two values '-3' and '57e-01'; write reals with a decimal point "
            "(-3.57e-01)");
}

}  // namespace
