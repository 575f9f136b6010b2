// What each byte is to a read, in one table of kinds. Every test of a
// character is derived from this table, what a digit is included; no other
// file of textio or convert compares a byte with a character (the build
// checks that, see cmake/check_bytes.cmake).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace chars {

// What a byte is to a read: each byte has exactly one kind. A byte of kind
// `other` can begin and continue an undelimited value.
enum class kind : std::uint8_t {
  other,
  blank,          // blank and TAB: skipped between values
  comma,          // separates values
  semicolon,      // separates values, like a comma but for a record's start
  slash,          // ends a read
  lf,             // ends a record
  cr,             // with an LF after it, one record end; alone, a blank
  asterisk,       // ends a repeat count
  quote,          // apostrophe and quotation mark: open a delimited text
  bang,           // exclamation mark: may stand right after a delimited text
  digit,          // 0 to 9
  plus,           // signs, of a number or of its exponent
  minus,          //
  point,          // the decimal sign
  exponent_mark,  // E, e, D and d
  word_start,     // I, i, N and n: begin inf, infinity or nan
};

inline constexpr std::array<kind, 256> kinds = [] {
  std::array<kind, 256> t{};
  const auto mark = [&](kind k, std::initializer_list<char> members) {
    for (const char c : members) t[static_cast<unsigned char>(c)] = k;
  };
  mark(kind::blank, {' ', '\t'});
  mark(kind::comma, {','});
  mark(kind::semicolon, {';'});
  mark(kind::slash, {'/'});
  mark(kind::lf, {'\n'});
  mark(kind::cr, {'\r'});
  mark(kind::asterisk, {'*'});
  mark(kind::quote, {'\'', '"'});
  mark(kind::bang, {'!'});
  mark(kind::digit, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
  mark(kind::plus, {'+'});
  mark(kind::minus, {'-'});
  mark(kind::point, {'.'});
  mark(kind::exponent_mark, {'E', 'e', 'D', 'd'});
  mark(kind::word_start, {'I', 'i', 'N', 'n'});
  return t;
}();

constexpr kind kind_of(int c) { return kinds[static_cast<unsigned char>(c)]; }

// The byte of each kind that has one byte: what a record end is delivered
// as, and what the texts that a read builds are made of.
inline constexpr char lf = '\n';
inline constexpr char cr = '\r';
inline constexpr char exponent_char = 'e';
inline constexpr char zero = '0';
// A text item is filled out with blanks (code 32 only, never a TAB), and a
// trimmed text or name drops exactly these at its end.
inline constexpr char fill = ' ';
constexpr bool is_fill(char c) { return c == fill; }

// Groups of kinds that a test asks about together, as bits, one table of
// them derived from the kinds. A byte can be in more than one group.
enum : std::uint8_t {
  blank = 1,      // skipped as white space: blank and TAB
  separator = 2,  // ends a value: blank, TAB, comma, semicolon, slash, CR, LF
  line_end = 4,   // CR and LF: a record end, alone or as a pair
  asterisk = 8,   // ends a repeat count
  quote = 16,     // opens a delimited text
};

constexpr std::uint8_t groups_of(kind k) {
  switch (k) {
  case kind::blank: return blank | separator;
  case kind::comma:
  case kind::semicolon:
  case kind::slash: return separator;
  case kind::lf:
  case kind::cr: return separator | line_end;
  case kind::asterisk: return asterisk;
  case kind::quote: return quote;
  default: return 0;
  }
}

inline constexpr std::array<std::uint8_t, 256> table = [] {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b) t[b] = groups_of(kinds[b]);
  return t;
}();

constexpr std::uint8_t of(int c) { return table[static_cast<unsigned char>(c)]; }
constexpr bool in(int c, std::uint8_t classes) { return (of(c) & classes) != 0; }
constexpr bool is(int c, kind k) { return kind_of(c) == k; }
constexpr bool is_blank(int c) { return in(c, blank); }
constexpr bool is_separator(int c) { return in(c, separator); }
constexpr bool is_line_end(int c) { return in(c, line_end); }
constexpr bool is_quote(int c) { return in(c, quote); }
constexpr bool is_lf(int c) { return is(c, kind::lf); }
constexpr bool is_cr(int c) { return is(c, kind::cr); }
constexpr bool is_asterisk(int c) { return is(c, kind::asterisk); }
constexpr bool is_bang(int c) { return is(c, kind::bang); }
constexpr bool is_digit(int c) { return is(c, kind::digit); }
constexpr bool is_point(int c) { return is(c, kind::point); }
constexpr bool is_minus(int c) { return is(c, kind::minus); }
constexpr bool is_sign(int c) { return is(c, kind::plus) || is(c, kind::minus); }
constexpr bool is_exponent_mark(int c) { return is(c, kind::exponent_mark); }
constexpr bool is_word_start(int c) { return is(c, kind::word_start); }
// The value of a digit, 0 to 9.
constexpr std::uint32_t digit_value(int c) { return std::uint32_t(c - zero); }

// The bytes of the table in any of `classes`, for a test of many bytes at
// once.
constexpr std::size_t count_of(std::uint8_t classes) {
  std::size_t n = 0;
  for (const std::uint8_t c : table) n += (c & classes) != 0;
  return n;
}
template <std::uint8_t classes>
constexpr std::array<char, count_of(classes)> members() {
  std::array<char, count_of(classes)> m{};
  std::size_t n = 0;
  for (std::size_t b = 0; b < table.size(); ++b)
    if (table[b] & classes) m[n++] = static_cast<char>(b);
  return m;
}

}  // namespace chars
