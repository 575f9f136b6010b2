// The record fast path: most records of a mesh file are a line of plain
// values separated by blanks, and the buffer holds the line whole. Such a
// record is read here in one pass over its bytes: two masks of sixty-four
// bytes at a time give where the blanks end and where each value ends (at
// its first blank or control character), each value is converted as it
// stands in the buffer, and only when every item has its value are they
// stored and the connection moved past the record.
//
// Its promise: it completes the whole read with exactly the values and the
// position that the list grammar would give, or it hands over (returns
// false) before it has changed anything. It hands over at anything but
// blanks between two values and a plain value's first character; at a
// value that holds a comma, semicolon, slash, asterisk or quote (a number
// that does then not convert, a text looked at for them), also where one
// directly follows it, so that separators other than blanks are always
// left to the list grammar; at a value that does not convert (the list
// grammar then reports it); at a record whose end the buffer does not hold;
// and at the rare separators after the last value that end the read at a
// lone CR.
//
// Rules of its own: none but end_of_read, the end of a read that the list
// grammar also writes (consume_separator, skip_rest_of_record). Bytes are
// told apart by character_classes.h, record ends by take_line_mark.
//
// The kinds of the items come from the caller: looked up in the list, or,
// for records that make up nearly all of a file, given when compiled
// (read_plain_records_as), so that the loop is unrolled and each value
// converted without a switch.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "textio/character_classes.h"
#include "textio/connection.h"
#include "textio/fixed_text.h"
#include "textio/items.h"
#include "textio/number_values.h"
#include "textio/record_ends.h"

// Reads `items` from the record at which `in` stands and returns true, with
// exactly the values and position that the list grammar would give; or
// returns false having changed nothing, for the list grammar to read. Off
// (always false) when built without it or switched off for a test.
bool read_plain_record(connection& in, std::span<const item> items);

// As many records as the fast path can read, up to `most`, each followed by
// after(first + k) as free_format_read_records makes it; returns how many.
// Stops before the first record that it hands over.
std::int64_t read_plain_records(connection& in, std::span<const item> items, std::int64_t first,
                                std::int64_t most, record_done after);

// The switch for tests: false sends every read to the list grammar.
extern bool record_fast_path_on;

namespace plain_records {

inline constexpr std::size_t most_items = 16;

// A value converted and waiting to be stored.
union converted {
  std::int32_t integer;
  float real;
};

// The sixty-four bytes from `base` on, as two masks (see window_masks).
// Near the end of the buffer they are a copy padded with bytes that end a
// value and are no separator: a value or a run of blanks that runs into
// them is handed over.
class window {
public:
  explicit window(const connection& in) : in_(in) {}

  void load(std::size_t base) {
    base_ = base;
    const char* w = in_.buffer.data() + base;
    if (base + chars::window_size > in_.end) {
      std::memset(tail_, 0, sizeof tail_);
      if (base < in_.end) std::memcpy(tail_, w, in_.end - base);
      w = tail_;
    }
    masks_ = chars::window_masks_of(w);
  }
  bool holds(std::size_t p) const { return p - base_ < chars::window_size; }
  std::size_t past() const { return base_ + chars::window_size; }
  // The bits from p on (p held), p lowest.
  std::uint64_t non_blanks_from(std::size_t p) const { return ~masks_.blanks >> (p - base_); }
  std::uint64_t ends_from(std::size_t p) const { return masks_.ends >> (p - base_); }

private:
  const connection& in_;
  std::size_t base_ = std::size_t(-1) / 2;  // holds nothing yet
  chars::window_masks masks_{};
  char tail_[chars::window_size];
};

// A text value that the list grammar would read otherwise: one that holds
// a separator that is not a blank (the end found was only the first blank
// or control character), an asterisk or a quote.
// Sixteen bytes are looked at once where that many are readable.
inline bool plain_text(std::string_view text, bool sixteen_readable) {
  constexpr std::uint8_t not_in_plain_text = chars::separator | chars::asterisk | chars::quote;
  if (sixteen_readable && text.size() <= 16)
    return (chars::block_mask<not_in_plain_text>(text.data()) & ((1u << text.size()) - 1)) == 0;
  for (const char c : text)
    if (chars::in(c, not_in_plain_text)) return false;
  return true;
}

// Where the list grammar ends a read whose last value ends at `q`: the
// separator after the value is consumed, and unless the character taken
// last was a line end, the rest of the record is skipped past its record
// end. 0 where that needs bytes that the buffer does not hold, or for the
// rare turns of lone CRs: handed over. Record ends are those of
// take_line_mark, which is never let refill here: every call stands on an
// LF or has two bytes in hand, so that a CR is never the last one.
inline std::size_t end_of_read(const char* b, std::size_t q, std::size_t end) {
  const auto no_refill = [] { return false; };
  const auto past_blanks = [&](std::size_t i) {
    return chars::first_outside<chars::blank>(b, i, end);
  };
  const auto skip_rest = [&](std::size_t i) -> std::size_t {
    for (;;) {
      i = next_lf(b, i, end);
      if (i >= end) return 0;
      if (take_line_mark(b, i, end, no_refill) == line_mark::record_end) return i;
    }
  };
  std::size_t i = past_blanks(q);
  if (i + 1 >= end) return 0;
  std::size_t j = i;
  switch (chars::kind_of(b[i])) {
  case chars::kind::lf:
  case chars::kind::cr:
    // A record end ends the read; a lone CR is a blank, unless a line end
    // follows it.
    if (take_line_mark(b, j, end, no_refill) == line_mark::record_end) return j;
    return chars::is_line_end(b[j]) ? 0 : skip_rest(j);
  case chars::kind::comma:
  case chars::kind::semicolon:
    // The blanks after it are taken, and the character after them; a line
    // end there ends the read, a lone CR included.
    j = i = past_blanks(i + 1);
    if (i + 1 >= end) return 0;
    if (take_line_mark(b, j, end, no_refill) != line_mark::none) return j;
    return skip_rest(i);
  default: return skip_rest(i);
  }
}

// One record at `p`, items converted into `values` and `texts`; the
// position after the read, or 0 to hand over.
//
// `Kinds` gives the items' kinds: looked up in the list, or given by the
// caller when compiled.
template <class Kinds>
std::size_t read_record(const connection& in, window& w, Kinds kinds, std::size_t p,
                        converted* values, std::string_view* texts) {
  const char* const b = in.buffer.data();
  const std::size_t end = in.end;
  const std::size_t room = in.buffer.size();
  const std::size_t last = kinds.size() - 1;
  // A record usually lies in the window from its start: loaded each time,
  // so that whether it holds a value is foreseeable.
  w.load(p);
#pragma GCC unroll 8
  for (std::size_t k = 0; k <= last; ++k) {
    // The blanks and TABs before the value.
    for (;;) {
      if (!w.holds(p)) w.load(p);
      if (const std::uint64_t others = w.non_blanks_from(p)) {
        p += std::size_t(std::countr_zero(others));
        break;
      }
      p = w.past();  // blanks to the end of the window
    }
    // The value, up to the first blank or control character.
    std::uint64_t ends = w.ends_from(p);
    if (ends & 1) return 0;  // a line end or control character where a value begins
    if (ends == 0) {
      w.load(p);
      ends = w.ends_from(p);
      if (ends == 0) return 0;  // as long as a window: rare, and the list grammar's
    }
    const std::size_t q = p + std::size_t(std::countr_zero(ends));
    if (q >= end) return 0;
    const char stop = b[q];
    if (k < last ? !chars::is_blank(stop) : !chars::is_separator(stop)) return 0;
    const std::string_view text(b + p, q - p);
    // A number that holds a comma, semicolon, slash, asterisk or quote does
    // not convert, so only a text needs looking at for them.
    switch (kinds[k]) {
    case item_kind::text:
      if (!plain_text(text, p + 16 <= room)) return 0;
      texts[k] = text;
      break;
    case item_kind::integer: {
      // A padded integer needs eight bytes readable past its end in the
      // buffer's room.
      const int32_value n = q + 8 <= room ? to_int32_padded(text) : to_int32(text);
      if (n.error != number_error::none) return 0;
      values[k].integer = n.value;
      break;
    }
    case item_kind::real: {
      const real32_value r = to_real32(text);
      if (r.error != number_error::none) return 0;
      values[k].real = r.value;
      break;
    }
    }
    p = q;
  }
  return end_of_read(b, p, end);
}

inline void store_one(const item& it, item_kind kind, const converted& value,
                      std::string_view text) {
  if (kind == item_kind::text)
    store_text(static_cast<char*>(it.destination), it.width, text);
  else  // an integer or a real: four bytes either way
    std::memcpy(it.destination, &value, 4);
}
template <class Kinds>
void store(std::span<const item> items, Kinds kinds, const converted* values,
           const std::string_view* texts) {
  if constexpr (requires { Kinds::unrolled; }) {
    [&]<std::size_t... k>(std::index_sequence<k...>) {
      (store_one(items[k], kinds[k], values[k], texts[k]), ...);
    }
    (std::make_index_sequence<Kinds::size()>{});
  } else {
    for (std::size_t k = 0; k < kinds.size(); ++k)
      store_one(items[k], kinds[k], values[k], texts[k]);
  }
}

// The kinds of a list, looked up.
struct listed_kinds {
  std::span<const item> items;
  std::size_t size() const { return items.size(); }
  item_kind operator[](std::size_t k) const { return items[k].kind; }
};
// Kinds known when compiled.
template <item_kind... kind>
struct fixed_kinds {
  static constexpr item_kind all[] = {kind...};
  static constexpr bool unrolled = true;
  static constexpr std::size_t size() { return sizeof...(kind); }
  constexpr item_kind operator[](std::size_t k) const { return all[k]; }
  bool match(std::span<const item> items) const {
    if (items.size() != size()) return false;
    for (std::size_t k = 0; k < size(); ++k)
      if (items[k].kind != all[k]) return false;
    return true;
  }
};

template <class Kinds>
std::int64_t read_records(connection& in, std::span<const item> items, Kinds kinds,
                          std::int64_t first, std::int64_t most, record_done after) {
  converted values[most_items];
  std::string_view texts[most_items];
  window w(in);
  std::int64_t n = 0;
  while (n < most) {
    const std::size_t next = read_record(in, w, kinds, in.next, values, texts);
    if (next == 0) break;
    store(items, kinds, values, texts);
    in.next = next;
    after(first + n);
    ++n;
  }
  return n;
}

inline bool usable(const connection& in, std::span<const item> items) {
  return record_fast_path_on && !in.memory && !items.empty() && items.size() <= most_items;
}

}  // namespace plain_records

// read_plain_records for items of the kinds given, unrolled for them; items
// of other kinds are read as read_plain_records reads them.
template <item_kind... kinds>
std::int64_t read_plain_records_as(connection& in, std::span<const item> items, std::int64_t first,
                                   std::int64_t most, record_done after) {
  if (!plain_records::usable(in, items)) return 0;
  constexpr plain_records::fixed_kinds<kinds...> fixed;
  if (!fixed.match(items)) return read_plain_records(in, items, first, most, after);
  return plain_records::read_records(in, items, fixed, first, most, after);
}
