// The free-format read's entry points: the source looked up, then each read
// made by the list grammar, or, for the records of a mesh, by the record
// lane where it takes the record. And the whole-line read of standard input.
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
#include <cstdio>
#include <cstring>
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

std::string with_number(const char* format, int n) {
  char text[160];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

connection& readable_connection(int unit, const failure_location& where) {
  connection* in = find_connection(unit);
  if (!in) fail_run(where, with_number("Unit %d is not connected", unit));
  if (in->granted() == access_mode::write)
    fail_run(where, "Cannot read from file opened for WRITE");
  return *in;
}

// Whether the lane serves `items` as `shape` promises: their kinds were
// given when compiled, and the texts must be as wide as the lane's labels.
bool lane_serves(record_shape shape, std::span<const item> items) {
  if (!lane_on || shape == record_shape::any) return false;
  const auto kinds = shape == record_shape::cell ? std::span<const item_kind>(shape_kinds::cell)
                                                 : std::span<const item_kind>(shape_kinds::node);
  return std::ranges::equal(items, kinds, {}, &item::kind) &&
         items[0].width == record_lane::label_width;
}

// A record the lane took, put into the items' destinations.
void put(std::span<const item> to, const cell_values& v) {
  std::memcpy(to[0].destination, v.label, sizeof v.label);
  for (std::size_t k = 0; k < 3; ++k) {
    *static_cast<std::int32_t*>(to[1 + k].destination) = v.corner[k];
    *static_cast<std::int32_t*>(to[4 + k].destination) = v.neighbour[k];
  }
}
void put(std::span<const item> to, const node_values& v) {
  std::memcpy(to[0].destination, v.label, sizeof v.label);
  *static_cast<float*>(to[1].destination) = v.xy[0];
  *static_cast<float*>(to[2].destination) = v.xy[1];
  *static_cast<std::int32_t*>(to[3].destination) = v.marker;
}

// The lane's try at the records from the connection's position on, read k
// the first: each it took is put into the items, and the connection moved
// past it, before after() is called for it, as after a general read. Only
// the bytes already held are offered, so the lane never makes a refill.
// True when it took every record it was offered.
template <class values>
bool lane_took_all(connection& in, std::span<const item> items, std::int64_t& k, std::int64_t count,
                   const record_done& after) {
  values v[16];  // a few records at a time, so that the lane's call is made once for them
  const std::size_t first = in.next,
                    most = std::size_t(std::min<std::int64_t>(count - k, std::ssize(v)));
  const char* const b = in.buffer.data();
  const std::size_t n =
      record_lane::take_records(b + first, b + in.end, b + in.buffer.size(), most, v);
  for (std::size_t i = 0; i < n; ++i, ++k) {
    put(items, v[i]);
    in.next = first + v[i].next;
    after(k);
  }
  return n == most;
}

}  // namespace

void use_record_lane(bool on) { lane_on = on; }
bool record_lane_in_use() { return lane_on; }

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

void free_format_read_records(int unit, const failure_location& where, record_shape shape,
                              std::span<const item> items, std::int64_t count, record_done after) {
  connection& in = readable_connection(unit, where);
  const bool lane = lane_serves(shape, items);
  // A file whose records the lane keeps refusing (commas between values,
  // say) is offered to it only now and then: a refused record is read by
  // the general path from its first byte either way, so whether it was
  // offered changes nothing the read gives.
  constexpr std::int64_t refusals_to_back_off = 8, offer_every = 64;
  std::int64_t refused = 0;
  list_reader reader(items);
  for (std::int64_t k = 0; k < count;) {
    if (lane && (refused < refusals_to_back_off || k % offer_every == 0)) {
      const std::int64_t was = k;
      if (shape == record_shape::cell ? lane_took_all<cell_values>(in, items, k, count, after)
                                      : lane_took_all<node_values>(in, items, k, count, after)) {
        refused = 0;
        continue;
      }
      refused = k > was ? 1 : refused + 1;
    }
    reader.read(in, where, k + 1);
    after(k++);
  }
}

void whole_line_read(const failure_location& where, char* into, std::size_t width) {
  connection* in = find_connection(stdin_unit);
  if (!in) fail_run(where, with_number("Unit %d is not connected", stdin_unit));
  // The first `width` characters of the line are kept, the rest dropped; a
  // lone CR ends the line as an LF does.
  char_source s(*in, where);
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
