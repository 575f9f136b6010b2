// The free-format read's entry points: the source looked up, then each read
// made by the list grammar. And the whole-line read of standard input.
//
// The layers below, each with its promises and rules at its top:
// - textio/character_classes.h: what each byte is, one kind a byte;
// - textio/record_ends.h: what ends a record;
// - textio/token_stream.h: the tokens of a source, found a block at a time,
//   values gathered whole or in pieces;
// - textio/list_grammar.h: what each token means, and every rule of a read;
// - textio/number_values.h: what an integer and a real are, and rounding.
// The items a caller hands in are in textio/items.h.
#include "textio/free_format.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "textio/character_classes.h"
#include "textio/connection.h"
#include "textio/list_grammar.h"
#include "textio/record_ends.h"

namespace {

std::string with_number(const char* format, int n) {
  char text[160];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

}  // namespace

bool known_kinds_on = true;

connection& readable_connection(int unit, const failure_location& where) {
  connection* in = find_connection(unit);
  if (!in) fail_run(where, with_number("Unit %d is not connected", unit));
  if (in->granted == access_mode::write) fail_run(where, "Cannot read from file opened for WRITE");
  return *in;
}

void free_format_read(int unit, const failure_location& where, std::initializer_list<item> items) {
  read_list(readable_connection(unit, where), where, items);
}

text_read_end free_format_read(std::string_view text, const failure_location& where,
                               std::initializer_list<item> items) {
  connection in = memory_source(text);
  const std::optional<std::size_t> slash_end = read_list(in, where, items);
  if (!slash_end) return {};
  return {.at_slash = true, .after_slash = text.substr(std::min(*slash_end, text.size()))};
}

void free_format_read_records(int unit, const failure_location& where, std::span<const item> items,
                              std::int64_t count, record_done after) {
  read_lists(readable_connection(unit, where), where, items, count, after);
}

void whole_line_read(const failure_location& where, char* into, std::size_t width) {
  connection* in = find_connection(stdin_unit);
  if (!in) fail_run(where, with_number("Unit %d is not connected", stdin_unit));
  // The first `width` characters of the line are kept, the rest dropped; a
  // lone CR ends the line as an LF does.
  std::string line;
  for (;;) {
    const char* b = in->buffer.data();
    const std::size_t stop = chars::first_inside<chars::line_end>(b, in->next, in->end);
    line.append(b + in->next, std::min(stop - in->next, width - line.size()));
    in->next = stop;
    switch (take_line_mark(*in, where)) {
    case line_mark::none: continue;
    case line_mark::lone_cr:
    case line_mark::record_end: store_text(into, width, line); return;
    case line_mark::end_of_source: fail_run(where, "End of file");
    }
  }
}
