// The record fast path: most records of a mesh file are a line of plain
// values separated by blanks, and the buffer holds the line whole. Such a
// record is read here in one pass over its bytes: the classes of sixty-four
// bytes at a time give where the blanks end and where each value ends, each
// value is converted as it stands in the buffer, and only when every item
// has its value are they stored and the connection moved past the line end.
//
// Its promise: it completes the whole read with exactly the values and the
// position that the list grammar would give, or it hands over (returns
// false) before it has changed anything. It hands over at anything that is
// not plain where a value may begin or inside a value (a separator other
// than blanks between two values, a quote, an asterisk, a line end before
// the last item), at a value that does not convert (the list grammar then
// reports it), at a record whose line end the buffer does not hold, and at
// the rare separators after the last value that end the read at a lone CR.
#include "textio/record_fast_path.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/character_classes.h"
#include "textio/fixed_text.h"
#include "textio/number_values.h"

#if defined(TRI2TEC_NO_RECORD_FAST_PATH)
bool record_fast_path_on = false;
#else
bool record_fast_path_on = true;
#endif

namespace {

constexpr std::size_t most_items = 16;
constexpr std::size_t window_size = 64;

// A value converted and waiting to be stored.
union converted {
  std::int32_t integer;
  float real;
};

// The classes of the sixty-four bytes from `base` on. Near the end of the
// buffer they are a copy padded with asterisks, which no plain value holds:
// a value or a run of blanks that runs into them is handed over.
class window {
public:
  explicit window(const connection& in) : in_(in) {}

  void load(std::size_t base) {
    base_ = base;
    const char* w = in_.buffer.data() + base;
    if (base + window_size > in_.end) {
      std::memset(tail_, '*', sizeof tail_);
      if (base < in_.end) std::memcpy(tail_, w, in_.end - base);
      w = tail_;
    }
    masks_ = chars::window_masks_of(w);
  }
  bool holds(std::size_t p) const { return p - base_ < window_size; }
  std::size_t past() const { return base_ + window_size; }
  // The bits from p on (p held), p lowest.
  std::uint64_t non_blanks_from(std::size_t p) const { return ~masks_.blanks >> (p - base_); }
  std::uint64_t not_plain_from(std::size_t p) const { return masks_.not_plain >> (p - base_); }

private:
  const connection& in_;
  std::size_t base_ = std::size_t(-1) / 2;  // holds nothing yet
  chars::window_masks masks_{};
  char tail_[window_size];
};

// Where the list grammar ends a read whose last value ends at `q`: the
// separator after the value is consumed, and unless the character taken
// last was a line end, the rest of the record is skipped to just past its
// LF. 0 where that needs bytes that the buffer does not hold, or for the
// rare turns of lone CRs: handed over.
std::size_t end_of_read(const char* b, std::size_t q, std::size_t end) {
  const auto past_blanks = [&](std::size_t i) { return chars::first_outside<chars::blank>(b, i, end); };
  const auto skip_rest = [&](std::size_t i) -> std::size_t {
    const void* lf = std::memchr(b + i, '\n', end - i);
    return lf ? std::size_t(static_cast<const char*>(lf) - b) + 1 : 0;
  };
  std::size_t i = past_blanks(q);
  if (i + 1 >= end) return 0;
  switch (b[i]) {
  case '\n': return i + 1;
  case '\r':
    // With its LF, a record end; before anything but a line end, a blank.
    if (b[i + 1] == '\n') return i + 2;
    return b[i + 1] == '\r' ? 0 : skip_rest(i + 1);
  case ',':
  case ';':
    // The blanks after it are taken, and the character after them; a line
    // end there ends the read, a lone CR included.
    i = past_blanks(i + 1);
    if (i + 1 >= end) return 0;
    if (b[i] == '\n') return i + 1;
    if (b[i] == '\r') return b[i + 1] == '\n' ? i + 2 : i + 1;
    return skip_rest(i);
  default: return skip_rest(i);
  }
}

}  // namespace

bool read_plain_record(connection& in, std::span<const item> items) {
  if (!record_fast_path_on || in.memory || items.empty() || items.size() > most_items) return false;
  const char* const b = in.buffer.data();
  const std::size_t end = in.end;
  converted values[most_items];
  std::string_view texts[most_items];
  window w(in);
  std::size_t p = in.next;
  for (std::size_t k = 0; k < items.size(); ++k) {
    // The blanks and TABs before the value.
    for (;;) {
      if (!w.holds(p)) w.load(p);
      if (const std::uint64_t others = w.non_blanks_from(p)) {
        p += std::size_t(std::countr_zero(others));
        break;
      }
      p = w.past();  // blanks to the end of the window
    }
    if (p >= end || (w.not_plain_from(p) & 1) != 0) return false;
    // The value, up to the first byte that is not plain.
    std::uint64_t ends = w.not_plain_from(p) & ~std::uint64_t(1);
    if (ends == 0) {
      w.load(p);
      ends = w.not_plain_from(p) & ~std::uint64_t(1);
      if (ends == 0) return false;  // as long as a window: rare, and the list grammar's
    }
    const std::size_t q = p + std::size_t(std::countr_zero(ends));
    if (q >= end) return false;
    const char stop = b[q];
    if (!chars::is_separator(stop)) return false;
    if (k + 1 < items.size() && !chars::is_blank(stop)) return false;
    const std::string_view text(b + p, q - p);
    switch (items[k].kind) {
    case item_kind::text: texts[k] = text; break;
    case item_kind::integer: {
      // Eight bytes are readable past the start of a value that stands
      // that far from the end of the buffer's room.
      const int32_value n = p + 8 <= in.buffer.size() ? to_int32_padded(text) : to_int32(text);
      if (n.error != number_error::none) return false;
      values[k].integer = n.value;
      break;
    }
    case item_kind::real: {
      const real32_value r = to_real32(text);
      if (r.error != number_error::none) return false;
      values[k].real = r.value;
      break;
    }
    }
    p = q;
  }
  const std::size_t next = end_of_read(b, p, end);
  if (next == 0) return false;

  for (std::size_t k = 0; k < items.size(); ++k) {
    const item& it = items[k];
    switch (it.kind) {
    case item_kind::text: store_text(static_cast<char*>(it.destination), it.width, texts[k]); break;
    case item_kind::integer: *static_cast<std::int32_t*>(it.destination) = values[k].integer; break;
    case item_kind::real: *static_cast<float*>(it.destination) = values[k].real; break;
    }
  }
  in.next = next;
  return true;
}
