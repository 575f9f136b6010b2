// The free-format read: values separated by blanks, commas, semicolons or
// record ends, with repeat counts, null values and the slash, filling a list
// of text, integer and real items. And the whole-line read of standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <string_view>

#include "textio/diagnostics.h"
#include "textio/fixed_text.h"
#include "textio/items.h"
#include "textio/list_grammar.h"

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

// `count` reads of the same items from connection `unit`, one after the
// other, each exactly as free_format_read would make it; after read k,
// `after(k)` takes the values out of the items. For the records of a file.
void free_format_read_records(int unit, const failure_location& where, std::span<const item> items,
                              std::int64_t count, record_done after);

// The same for items of the kinds given, which the grammar is then compiled
// for: each value converted and stored without looking its kind up.
extern bool known_kinds_on;  // the switch for tests: off looks the kinds up
connection& readable_connection(int unit, const failure_location& where);
template <item_kind... kinds>
void free_format_read_records(int unit, const failure_location& where, record_kinds<kinds...>,
                              std::span<const item> items, std::int64_t count, record_done after) {
  using fixed = list_grammar::fixed_kinds<kinds...>;
  if (!known_kinds_on || !fixed::match(items))
    return free_format_read_records(unit, where, items, count, after);
  connection& in = readable_connection(unit, where);
  try {
    list_grammar::read_records(in, where, items, fixed{}, count, after);
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
}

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
