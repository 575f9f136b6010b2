// The free-format read's entry points: the source looked up, then each read
// made by the list grammar, or, for records of the kinds the record lane has
// a way for, by the lane where it takes the record. And the whole-line read
// of standard input.
//
// The layers below, each with the rules it holds at its top:
// - textio/character_classes.h: what each byte is, one kind a byte;
// - textio/char_source.h: characters one at a time, and what ends a record;
// - textio/list_grammar.cpp: tokens, what each means, and every rule of a read;
// - textio/number_values.h: what an integer and a real are, and rounding;
// - textio/record_lane.h: the records the lane takes, and why it reads them
//   as the list grammar would.
#include "textio/free_format.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "textio/char_source.h"
#include "textio/connection.h"
#include "textio/list_grammar.h"
#include "textio/reader_hooks.h"
#include "textio/record_lane.h"

namespace {

// Off only where a test switches it off (reader_hooks.h).
bool lane_on = true;

connection& readable_connection(int unit, const failure_location& where) {
  connection* in = find_connection(unit);
  if (!in) {
    char text[64];
    std::snprintf(text, sizeof text, "Unit %d is not connected", unit);
    fail_run(where, text);
  }
  if (in->granted() == access_mode::write)
    fail_run(where, "Cannot read from file opened for WRITE");
  return *in;
}

// The lane's way for `items`, where their kinds were given when compiled
// as `kinds`, the lane has a way for those, and their texts are as wide as
// the lane's; else none.
record_lane::take lane_for(std::span<const item_kind> kinds, std::span<const item> items) {
  if (!lane_on || !std::ranges::equal(items, kinds, {}, &item::kind)) return nullptr;
  for (const item& i : items)
    if (i.kind == item_kind::text && i.width != text_width) return nullptr;
  return record_lane::way_for(kinds);
}

// The lane's try at the records from the connection's position on, read k
// the first, straight into the destination's columns; the connection is
// moved past those it took before the destination hears of them. Only the
// bytes already held are offered, so the lane never makes a refill.
std::int64_t lane_took(connection& in, record_lane::take take, std::int64_t k, std::int64_t most,
                       const std::array<column, most_columns>& columns, records_destination& to) {
  const record_lane::batch out{columns.data(), to.ends()};
  std::size_t used = 0;
  const std::size_t n =
      take(in.unread(), in.held_end(), in.readable_end(), std::size_t(most), out, used);
  if (n == 0) return 0;
  const std::int64_t from = in.read_offset();
  in.advance(used);
  to.taken(k, std::int64_t(n), out.ends, from);
  return std::int64_t(n);
}

}  // namespace

void use_record_lane(bool on) { lane_on = on; }

void free_format_read(int unit, const failure_location& where, std::initializer_list<item> items) {
  list_reader(items).read(readable_connection(unit, where), where);
}

text_read_end free_format_read(std::string_view text, const failure_location& where,
                               std::initializer_list<item> items) {
  connection in = memory_source(text);
  const std::optional<std::size_t> slash_end = list_reader(items).read(in, where);
  if (!slash_end) return {};
  return {.at_slash = true, .after_slash = text.substr(std::min(*slash_end, text.size()))};
}

void free_format_read_records(int unit, const failure_location& where,
                              std::span<const item_kind> kinds, records_destination& to,
                              std::int64_t count) {
  connection& in = readable_connection(unit, where);
  const record_lane::take lane = lane_for(kinds, to.items);
  // A file whose records the lane keeps refusing (commas between values,
  // say) is offered to it only now and then: a refused record is read by
  // the general path from its first byte either way, so whether it was
  // offered changes nothing the read gives.
  constexpr std::int64_t refusals_to_back_off = 8, offer_every = 64;
  std::int64_t refused = 0;
  std::array<column, most_columns> columns{};
  std::int64_t room_end = 0;  // the records before it have room
  list_reader reader(to.items);
  for (std::int64_t k = 0; k < count;) {
    const bool offer = lane && (refused < refusals_to_back_off || k % offer_every == 0);
    if (offer || k >= room_end) room_end = k + to.room(k, columns);
    if (offer) {
      const std::int64_t most = std::min(count, room_end) - k;
      const std::int64_t n = lane_took(in, lane, k, most, columns, to);
      k += n;
      if (n == most) {
        refused = 0;
        continue;
      }
      refused = n > 0 ? 1 : refused + 1;
    }
    reader.read(in, where, k + 1);
    to.read(k++);
  }
}

void whole_line_read(const failure_location& where, char* into, std::size_t width) {
  // The first `width` characters of the line are kept, the rest dropped; a
  // lone CR ends the line as an LF does.
  char_source s(readable_connection(stdin_unit, where), where);
  std::string line;
  for (;;) {
    switch (s.take_line_end()) {
    case line_end::none:
      if (line.size() < width) line.push_back(char(s.peek()));
      s.skip();
      continue;
    case line_end::lone_cr:
    case line_end::record_end:
      s.done();
      store_text(into, width, line);
      return;
    case line_end::end_of_source:
      fail_run({.kind = failure_kind::input_ended, .where = where, .message = "End of file"});
    }
  }
}
