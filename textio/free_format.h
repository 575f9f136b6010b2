// The free-format read: values separated by blanks, commas, semicolons or
// record ends, with repeat counts, null values and the slash, filling a list
// of text, integer and real items. And the whole-line read of standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "textio/diagnostics.h"
#include "textio/fixed_text.h"

enum class item_kind : std::uint8_t { text, integer, real };

// A destination of a read. It keeps what it held when the read gives it no
// value (a null value, or an item after a slash).
struct item {
  item_kind kind;
  void* destination;
  std::size_t width;  // text items only
};

inline item text_item(char* into, std::size_t width) { return {item_kind::text, into, width}; }
inline item text_item(fixed_text& into) { return text_item(into.chars.data(), into.chars.size()); }
inline item integer_item(std::int32_t& into) { return {item_kind::integer, &into, 0}; }
inline item real_item(float& into) { return {item_kind::real, &into, 0}; }

// One read from connection `unit`: starts at the start of a record and leaves
// the connection at the start of the record after the last one it took
// characters from. Every failure ends the run, reported at `where`.
void free_format_read(int unit, const failure_location& where, std::initializer_list<item> items);

// How a read of an in-memory text ended: whether a slash completed it, and
// if so, the part of the text after that slash.
struct text_read_end {
  bool at_slash = false;
  std::string_view after_slash;  // a view into the text read
};

// The same from an in-memory text, which is one record.
text_read_end free_format_read(std::string_view text, const failure_location& where,
                               std::initializer_list<item> items);

// The next line of standard input (connection 5) as a text of `width`
// characters: every character counts, the rest of a longer line is dropped,
// and a line that the input ends before its line end is a failure.
void whole_line_read(const failure_location& where, char* into, std::size_t width);
inline void whole_line_read(const failure_location& where, fixed_text& into) {
  whole_line_read(where, into.chars.data(), into.chars.size());
}
