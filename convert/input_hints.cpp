#include "convert/input_hints.h"

#include <algorithm>

#include "textio/character_classes.h"

namespace {

// Byte order marks: byte values, which no character class names.
constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16_little_endian_mark = "\xFF\xFE";
constexpr std::string_view utf16_big_endian_mark = "\xFE\xFF";

bool is_nul(char c) { return static_cast<unsigned char>(c) == 0; }
bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// UTF-16 without a mark shows as a NUL byte beside each ASCII character:
// every byte of one parity NUL, every byte of the other ASCII and not NUL,
// over the first bytes (at least two characters).
bool alternates_with_nul(std::string_view head) {
  constexpr std::size_t looked_at = 64;
  const std::size_t n = std::min(head.size(), looked_at) / 2 * 2;
  if (n < 4) return false;
  for (std::size_t nul = 0; nul < 2; ++nul) {
    bool alternates = true;
    for (std::size_t i = 0; i < n && alternates; ++i)
      alternates = i % 2 == nul ? is_nul(head[i]) : is_ascii(head[i]) && !is_nul(head[i]);
    if (alternates) return true;
  }
  return false;
}

// CRs with a byte after them that is no LF; a CR that ends the text says
// nothing, its LF may be what was cut off.
std::size_t lone_crs(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    n += chars::is_cr(text[i]) && !chars::is_lf(text[i + 1]);
  return n;
}

std::size_t lfs(std::string_view text) {
  return std::size_t(
      std::count_if(text.begin(), text.end(), [](char c) { return chars::is_lf(c); }));
}

// The digits from `at` on; `at` moves past them.
std::string_view digits_at(std::string_view text, std::size_t& at) {
  const std::size_t from = at;
  while (at < text.size() && chars::is_digit(text[at])) ++at;
  return text.substr(from, at - from);
}

// Whether `token` is a real with a decimal comma: a sign, digits, one comma,
// digits, and perhaps an exponent: the part before the comma and the part
// after it, or nothing.
struct comma_split {
  std::string_view before, after;
};
bool split_at_decimal_comma(std::string_view token, comma_split& split) {
  std::size_t at = 0;
  if (at < token.size() && chars::is_sign(token[at])) ++at;
  if (digits_at(token, at).empty()) return false;
  if (at >= token.size() || !chars::is(token[at], chars::kind::comma)) return false;
  const std::size_t comma = at++;
  if (digits_at(token, at).empty()) return false;
  if (at < token.size() && chars::is_exponent_mark(token[at])) {
    ++at;
    if (at < token.size() && chars::is_sign(token[at])) ++at;
    if (digits_at(token, at).empty()) return false;
  }
  if (at != token.size()) return false;
  split = {token.substr(0, comma), token.substr(comma + 1)};
  return true;
}

// The values of a line as a comma would not part them: pieces between the
// other separators.
bool separates_but_comma(char c) {
  return chars::is_separator(c) && !chars::is(c, chars::kind::comma);
}

std::string quoted(std::string_view text) { return std::string("'").append(text) + "'"; }

}  // namespace

std::vector<input_note> input_notes(std::string_view head, std::string_view line,
                                    const refused_read& read) {
  head = head.substr(0, std::min(head.size(), hint_head_size));
  line = line.substr(0, std::min(line.size(), hint_line_size));
  std::vector<input_note> notes;

  // A mark changes only the first value, which is the count.
  if (head.starts_with(utf8_mark) && read.count_record)
    notes.push_back({hint_kind::utf8_byte_order_mark,
                     "the file begins with a UTF-8 byte order mark (the bytes EF BB BF), which "
                     "tri2tec reads as part of the first value; save the file without it"});

  const bool marked =
      head.starts_with(utf16_little_endian_mark) || head.starts_with(utf16_big_endian_mark);
  if (marked || alternates_with_nul(head))
    notes.push_back(
        {hint_kind::utf16,
         std::string("the file is in UTF-16, two bytes a character (") +
             (marked ? std::string("it begins with the byte order mark ") +
                           (head.starts_with(utf16_little_endian_mark) ? "FF FE" : "FE FF")
                     : std::string("a NUL byte stands beside each character")) +
             "), which tri2tec does not read; save it as plain text (ASCII or UTF-8)"});

  // A CR alone is a blank to the reader, so its lines run into one.
  if (lone_crs(head) > 0 && lfs(head) == 0)
    notes.push_back({hint_kind::lone_cr,
                     "the file's lines end in a CR alone, which tri2tec reads as a blank, so "
                     "that the whole file is one line to it; save it with LF or CR LF line ends"});
  else if (lone_crs(line) > 0)
    notes.push_back({hint_kind::lone_cr,
                     "this line holds a CR with no LF after it, which tri2tec reads as a blank, "
                     "so that the text after it belongs to this line; end lines with LF or CR LF"});

  // Reals stand in the node records alone.
  if (read.node_file && !read.count_record) {
    for (std::size_t i = 0; i < line.size();) {
      while (i < line.size() && separates_but_comma(line[i])) ++i;
      const std::size_t from = i;
      while (i < line.size() && !separates_but_comma(line[i])) ++i;
      const std::string_view token = line.substr(from, i - from);
      comma_split split;
      if (token.empty() || !split_at_decimal_comma(token, split)) continue;
      notes.push_back({hint_kind::decimal_comma,
                       quoted(token) +
                           " is written with a decimal comma, and a comma "
                           "separates values: tri2tec reads it as the two values " +
                           quoted(split.before) + " and " + quoted(split.after) +
                           "; write reals with a decimal point (" +
                           std::string(split.before).append(".").append(split.after) + ")"});
      break;
    }
  }
  return notes;
}
