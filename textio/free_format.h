// The free-format read: values separated by blanks, commas, semicolons or
// record ends, with repeat counts, null values and the slash, filling a list
// of text, integer and real items. And the whole-line read of standard input.
// Everything behind these is the reader's own (list_grammar.cpp and the
// files it names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "textio/diagnostics.h"
#include "textio/fixed_text.h"
#include "textio/items.h"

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

// `count` reads of the destination's items, each exactly as
// free_format_read would make it, handed to `to`. Where `kinds`, given when
// compiled, are the items' kinds and the record lane has a way for them,
// records whose bytes up to their ends are in the transfer buffer may be
// taken a batch at a time, straight into the destination's columns; the
// others are read into its items one by one.
void free_format_read_records(int unit, const failure_location& where,
                              std::span<const item_kind> kinds, records_destination& to,
                              std::int64_t count);
template <item_kind... kinds>
void free_format_read_records(int unit, const failure_location& where, record_kinds<kinds...>,
                              records_destination& to, std::int64_t count) {
  free_format_read_records(unit, where, record_kinds<kinds...>::all, to, count);
}

// The next line of standard input (connection 5) as a text of `width`
// characters: every character counts, the rest of a longer line is dropped,
// and a line that the input ends before its line end is a failure.
void whole_line_read(const failure_location& where, char* into, std::size_t width);
inline void whole_line_read(const failure_location& where, fixed_text& into) {
  whole_line_read(where, into.chars.data(), into.chars.size());
}
