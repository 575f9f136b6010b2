#include "textio/free_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "textio/connection.h"
#include "textio/number_values.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// LF, a CR LF pair and the end of a source all reach the reader as LF. A CR
// on its own reaches it as CR.
constexpr int record_end = '\n';

bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_line_end(int c) { return c == '\n' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_quote(int c) { return c == '\'' || c == '"'; }

// Classes of the bytes, for the loops that look at every character.
// A byte of class 0 is plain: it can begin and continue an undelimited value.
enum : std::uint8_t { ends_value = 1, blank = 2, asterisk = 4, quote = 8 };
constexpr std::array<std::uint8_t, 256> character_class = [] {
  std::array<std::uint8_t, 256> t{};
  for (const char c : {' ', '\t', ',', ';', '/', '\r', '\n'}) t[static_cast<unsigned char>(c)] = ends_value;
  t[' '] |= blank;
  t['\t'] |= blank;
  t['*'] = asterisk;
  t['\''] = quote;
  t['"'] = quote;
  return t;
}();
std::uint8_t class_of(char c) { return character_class[static_cast<unsigned char>(c)]; }
bool is_separator(int c) { return (character_class[std::size_t(c)] & ends_value) != 0; }

// Eight bytes at a time, for the scans over the buffer that find where a
// run of blanks or a value ends (and for the last bytes of the buffer where
// sixteen at a time are to be had): no branch per character, so the end of a
// short run costs no mispredicted jump. A mask has the high bit of each
// byte that matches set; only its lowest marked byte is sure to match (a
// borrow can mark bytes above it), and that is the one the scans want.
constexpr bool words_little_endian = std::endian::native == std::endian::little;
constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t highs = 0x8080808080808080u;

std::uint64_t load_word(const char* at) {
  std::uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}
std::uint64_t bytes_below(std::uint64_t w, std::uint8_t limit) {
  return (w - ones * limit) & ~w & highs;
}
std::uint64_t bytes_equal(std::uint64_t w, char c) {
  return bytes_below(w ^ (ones * static_cast<unsigned char>(c)), 1);
}
std::size_t lowest_byte(std::uint64_t mask) { return std::size_t(std::countr_zero(mask)) / 8; }

#if defined(__SSE2__)
// Sixteen bytes at a time where the processor has the instructions for it:
// one bit a byte, exact for every byte.
unsigned spaces_in(__m128i w) {
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(w, _mm_set1_epi8(' '))));
}
unsigned possible_ends_in(__m128i w) {
  const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(w, _mm_set1_epi8(' ')), w);  // up to 32
  const auto is = [&](char c) { return _mm_cmpeq_epi8(w, _mm_set1_epi8(c)); };
  const __m128i punctuation = _mm_or_si128(_mm_or_si128(is(','), is(';')), _mm_or_si128(is('/'), is('*')));
  return unsigned(_mm_movemask_epi8(_mm_or_si128(controls, punctuation)));
}
__m128i load_block(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

#endif

// Sixty-four bytes, one bit a byte (the first byte lowest): the blanks, and
// the bytes that may end a value (a control character, a comma, semicolon,
// slash or asterisk). The second mask marks the punctuation below the
// asterisk as well (! " # $ % & ' ( )): one comparison takes them all with
// the control characters and the asterisk, and a value that holds one of
// them is left to the general rules, which is rare and only slower.
constexpr std::size_t window_size = 64;
struct byte_masks {
  std::uint64_t spaces;
  std::uint64_t ends;
};
byte_masks masks_of(const char* at) {
  byte_masks m{0, 0};
#if defined(__SSE2__)
  const __m128i asterisks = _mm_set1_epi8('*');
  for (int k = 0; k < 4; ++k) {
    const __m128i w = load_block(at + 16 * k);
    const auto is = [&](char c) { return _mm_cmpeq_epi8(w, _mm_set1_epi8(c)); };
    const __m128i up_to_asterisk = _mm_cmpeq_epi8(_mm_min_epu8(w, asterisks), w);
    const __m128i ends =
        _mm_or_si128(_mm_or_si128(up_to_asterisk, is(',')), _mm_or_si128(is(';'), is('/')));
    m.spaces |= std::uint64_t(spaces_in(w)) << (16 * k);
    m.ends |= std::uint64_t(unsigned(_mm_movemask_epi8(ends))) << (16 * k);
  }
#else
  for (std::size_t k = 0; k < window_size; ++k) {
    const unsigned char c = static_cast<unsigned char>(at[k]);
    m.spaces |= std::uint64_t(c == ' ') << k;
    m.ends |= std::uint64_t(c <= '*' || c == ',' || c == ';' || c == '/') << k;
  }
#endif
  return m;
}

// The first byte of [i, end) that is no blank (' '), or end.
[[gnu::noinline]] std::size_t past_spaces_from(const char* b, std::size_t i, std::size_t end) {
#if defined(__SSE2__)
  for (; i + 16 <= end; i += 16) {
    if (const unsigned other = ~spaces_in(load_block(b + i)) & 0xffffu)
      return i + std::size_t(std::countr_zero(other));
  }
#endif
  if constexpr (words_little_endian) {
    for (; i + 8 <= end; i += 8) {
      if (const std::uint64_t other = load_word(b + i) ^ (ones * ' '))
        return i + lowest_byte(other);
    }
  }
  while (i < end && b[i] == ' ') ++i;
  return i;
}
// The same, with the first block in line: most runs of blanks are short.
inline std::size_t past_spaces(const char* b, std::size_t i, std::size_t end) {
#if defined(__SSE2__)
  if (i + 16 <= end) {
    if (const unsigned other = ~spaces_in(load_block(b + i)) & 0xffffu)
      return i + std::size_t(std::countr_zero(other));
    i += 16;
  }
#endif
  return past_spaces_from(b, i, end);
}

// The first byte of [i, end) that may end an undelimited value: a control
// character (only TAB, CR and LF separate, the others are plain), a comma,
// semicolon or slash, or an asterisk (which can end a repeat count); or end.
[[gnu::noinline]] std::size_t to_possible_end_from(const char* b, std::size_t i, std::size_t end) {
#if defined(__SSE2__)
  for (; i + 16 <= end; i += 16) {
    if (const unsigned m = possible_ends_in(load_block(b + i)))
      return i + std::size_t(std::countr_zero(m));
  }
#endif
  if constexpr (words_little_endian) {
    for (; i + 8 <= end; i += 8) {
      const std::uint64_t w = load_word(b + i);
      const std::uint64_t m = bytes_below(w, ' ' + 1) | bytes_equal(w, ',') | bytes_equal(w, ';') |
                              bytes_equal(w, '/') | bytes_equal(w, '*');
      if (m != 0) return i + lowest_byte(m);
    }
  }
  for (; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    if (c <= ' ' || c == ',' || c == ';' || c == '/' || c == '*') break;
  }
  return i;
}
// The same, with the first block in line: most values are short.
inline std::size_t to_possible_end(const char* b, std::size_t i, std::size_t end) {
#if defined(__SSE2__)
  if (i + 16 <= end) {
    if (const unsigned m = possible_ends_in(load_block(b + i)))
      return i + std::size_t(std::countr_zero(m));
    i += 16;
  }
#endif
  return to_possible_end_from(b, i, end);
}

// Takes characters one at a time from a connection's transfer buffer, with
// one character of look-back.
//
// The fast paths work on the unread bytes in the buffer and leave to
// take_slow what is rare: a CR (which may pair with an LF after it), and
// the end of the buffer (a refill, or the end of the source).
class scanner {
public:
  scanner(connection& in, const failure_location& where) : in_(in), where_(where) {}

  int take() {
    if (pushed_back_) {
      pushed_back_ = false;
      return last_;
    }
    if (in_.next < in_.end) {
      const int c = static_cast<unsigned char>(in_.buffer[in_.next]);
      if (c != '\r') {
        ++in_.next;
        return last_ = c;
      }
    }
    return last_ = take_slow();
  }

  // One character deep: the reader never gives back twice in a row.
  void give_back() { pushed_back_ = true; }

  // The character taken last, also when given back, was LF or CR.
  bool at_record_end() const { return is_line_end(last_); }

  // Takes blanks and TABs and gives back the first other character.
  void skip_blanks() {
    if (pushed_back_) {
      if (!is_blank(last_)) return;
      pushed_back_ = false;
    }
    const char* b = in_.buffer.data();
    std::size_t i = past_spaces(b, in_.next, in_.end);
    while (i < in_.end && (class_of(b[i]) & blank)) ++i;
    in_.next = i;
    int c;
    if (i < in_.end && b[i] != '\r') {
      in_.next = i + 1;
      c = last_ = static_cast<unsigned char>(b[i]);
    } else {
      do c = take();
      while (is_blank(c));
    }
    give_back();
  }

  // The characters of a value that began with the character just taken (no
  // separator, so it came from the buffer and stands right before `next`),
  // up to the next separator, which is left to be taken. With
  // `stop_at_asterisk`, an asterisk ends the text as well, and a second call
  // goes on past it with the same value.
  //
  // The text is valid until the next character is taken, and lies in the
  // transfer buffer. A value that runs across a refill is not held whole:
  // from its first character on, its pieces go to `pieces.add` (which keeps
  // what the value needs, in bounded memory), `spilled()` says so and the
  // text returned is empty. When `add` refuses a piece, the gathering stops
  // there: the value is malformed, whatever may follow.
  void begin_value() {
    mark_ = in_.next - 1;
    spilled_ = false;
  }
  template <class Pieces>
  std::string_view gather_value(Pieces& pieces, bool stop_at_asterisk = false) {
    const std::uint8_t stop = stop_at_asterisk ? ends_value | asterisk : ends_value;
    for (;;) {
      const char* b = in_.buffer.data();
      std::size_t i = to_possible_end(b, in_.next, in_.end);
      while (i < in_.end && !(class_of(b[i]) & stop)) ++i;
      in_.next = i;
      if (i < in_.end || in_.memory) break;
      // The buffer is about to be reused: hand on what it holds of the value.
      spilled_ = true;
      const bool taken = pieces.add(std::string_view(b + mark_, i - mark_));
      mark_ = 0;
      if (!taken) return {};
      if (refill(in_, where_) == 0) break;
    }
    const std::string_view here(in_.buffer.data() + mark_, in_.next - mark_);
    if (!spilled_) return here;
    pieces.add(here);
    mark_ = in_.next;
    return {};
  }
  bool spilled() const { return spilled_; }

  // The quick way through the common case: up to `most` values, each of
  // them blanks and then a plain value (no quote, asterisk or control
  // character but the separators) that a separator ends within the buffer.
  // Each value is handed to `take(index, text)`, which may refuse it; eight
  // bytes past the end of the text may be read.
  //
  // Stops where the general rules must decide: before a value that is not
  // plain, that the buffer does not hold whole, or that `take` refuses; and
  // after a value, at its separator unless that is blanks before another
  // plain value, or a line end (LF or CR LF, which is taken). Then
  // `separator_left` says that the separator is still to be consumed.
  // Blanks passed on the way are taken, as the general way would take them.
  // Returns the number of values taken.
  //
  // The bytes are looked at a window of sixty-four at a time, through its
  // masks: where the blanks end and where the value after them may end are
  // the lowest marked bits, and only those two bytes are looked up.
  template <class Take>
  std::size_t take_plain_values(std::size_t most, Take&& take, bool& separator_left) {
    separator_left = false;
    if (pushed_back_ || at_record_end()) return 0;
    const char* const b = in_.buffer.data();
    const std::size_t start = in_.next;
    std::size_t n = 0;
    const auto stop_at = [&](std::size_t p) {
      in_.next = p;
      // What was taken last is a blank or the end of a value, never a line end.
      if (p != start) last_ = static_cast<unsigned char>(b[p - 1]);
      return n;
    };
    char tail[window_size + 8];
    for (std::size_t base = start;;) {
      const char* const w = window_at(base, tail);
      const byte_masks m = masks_of(w);
      std::uint64_t from = ~std::uint64_t(0);  // the bits where the blanks may begin
      for (;;) {
        const std::uint64_t others = ~m.spaces & from;
        if (others == 0) break;  // blanks to the end of the window
        const std::size_t p = std::size_t(std::countr_zero(others));
        if (class_of(w[p]) != 0) {
          if (n == 0) return stop_at(base + p);
          // After a value: the line end is taken here, anything else is
          // left to be consumed as a separator.
          if (w[p] == '\n' || (w[p] == '\r' && base + p + 1 < in_.end && w[p + 1] == '\n')) {
            in_.next = base + p + (w[p] == '\n' ? 1 : 2);
            last_ = record_end;
            return n;
          }
          separator_left = true;
          return stop_at(base + p);
        }
        if (n == most) return stop_at(base + p);
        const std::uint64_t ends = m.ends & (~std::uint64_t(1) << p);
        if (ends == 0) {
          // The value runs on past the window: a window from its start,
          // unless it fills this one; so long a value is left to the
          // general rules.
          if (p == 0) return stop_at(base);
          base += p;
          from = 0;  // marks that the next window starts here, not after this one
          break;
        }
        const std::size_t q = std::size_t(std::countr_zero(ends));
        if (!(class_of(w[q]) & ends_value) || !take(n, std::string_view(w + p, q - p)))
          return stop_at(base + p);
        ++n;
        from = ~std::uint64_t(0) << q;
      }
      if (from != 0) base += window_size;
    }
  }

  // The value gathered last stopped at an asterisk.
  bool at_asterisk() const { return in_.next < in_.end && in_.buffer[in_.next] == '*'; }

  // The end of a read: the rest of the record is never looked at. Running
  // into the end of a file here means the last record had more on it than
  // the read took, and no line end.
  void skip_rest_of_record() {
    pushed_back_ = false;
    for (;;) {
      const char* from = in_.buffer.data() + in_.next;
      if (const void* lf = std::memchr(from, '\n', in_.end - in_.next)) {
        in_.next += std::size_t(static_cast<const char*>(lf) - from) + 1;
        return;
      }
      in_.next = in_.end;
      if (refill(in_, where_) == 0) {
        if (in_.memory) return;
        fail_run(where_, "End of file");
      }
    }
  }

  const failure_location& where() const { return where_; }

private:
  // The window of bytes from `base` on, with eight more readable after it.
  // Near the end of the buffer it is a copy, padded with asterisks: they end
  // no value, so a value that runs into them is left to the general rules.
  const char* window_at(std::size_t base, char* tail) const {
    if (base + window_size + 8 <= in_.buffer.size() && base + window_size <= in_.end)
      return in_.buffer.data() + base;
    std::memset(tail, '*', window_size + 8);
    // An empty in-memory text has no buffer at all to copy from.
    if (const std::size_t have = std::min(in_.end - base, window_size))
      std::memcpy(tail, in_.buffer.data() + base, have);
    return tail;
  }

  int take_slow() {
    if (in_.next == in_.end && refill(in_, where_) == 0) {
      // The last record ends once, whether or not it had a line end.
      if (in_.at_end) fail_run(where_, "End of file");
      in_.at_end = true;
      return record_end;
    }
    const int c = static_cast<unsigned char>(in_.buffer[in_.next++]);
    if (c != '\r') return c;
    // A CR and the LF after it are one record end, also across a refill.
    if (in_.next == in_.end && refill(in_, where_) == 0) return '\r';
    if (in_.buffer[in_.next] != '\n') return '\r';
    ++in_.next;
    return record_end;
  }

  connection& in_;
  const failure_location& where_;
  int last_ = 0;
  bool pushed_back_ = false;
  std::size_t mark_ = 0;  // where the value being gathered begins in the buffer
  bool spilled_ = false;  // the value being gathered ran across a refill
};

// The text of a value that runs across a refill, as far as an item can hold
// it: its first `room` characters, and while it is all digits, their value as
// a repeat count.
class text_in_pieces {
public:
  explicit text_in_pieces(std::size_t room) : room_(room) {}
  bool add(std::string_view piece) {
    kept_.append(piece.substr(0, room_ - std::min(room_, kept_.size())));
    for (const char c : piece) {
      if (!digits_only_) break;
      if (!is_digit(c)) {
        digits_only_ = false;
      } else if (count_ <= largest_repeat) {
        count_ = count_ * 10 + std::uint32_t(c - '0');
      }
    }
    return true;
  }
  std::string_view text() const { return kept_; }
  bool digits_only() const { return digits_only_; }
  std::uint32_t count() const { return count_; }

private:
  std::size_t room_;
  std::string kept_;
  bool digits_only_ = true;
  std::uint32_t count_ = 0;  // saturated just above the largest repeat count
};

// The text of a delimited value, and of a text value that a repeat count
// hands on to later items. Kept between reads only to keep its room; its
// content never carries over.
std::string value_text;

const char* kind_name(item_kind kind) {
  switch (kind) {
  case item_kind::text: return "CHARACTER";
  case item_kind::integer: return "INTEGER";
  case item_kind::real: return "REAL";
  }
  return "";
}

std::string with_item(const char* format, std::int32_t n) {
  char text[160];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// What a value reader found where a value begins.
struct value_outcome {
  bool null = false;           // no value: the item keeps what it held
  std::uint32_t repeat = 1;    // the value or null value counts for this many items
};

class free_format_reader {
public:
  free_format_reader(connection& in, const failure_location& where) : s_(in, where) {}

  void read(std::initializer_list<item> items) {
    items_ = items;
    const item* const list = items.begin();
    const std::size_t count = items.size();
    for (std::size_t k = 0; k < count;) {
      if (repeat_left_ == 0 && !complete_) {
        bool separator_left = false;
        const std::size_t n = s_.take_plain_values(
            count - k,
            [&](std::size_t at, std::string_view v) { return store_plain(list[k + at], v); },
            separator_left);
        if (n > 0) {
          item_number_ += std::int32_t(n);
          k += n;
          comma_seen_ = false;
          if (separator_left) consume_separator();
          continue;
        }
      }
      read_item(list[k++]);
    }
    if (!s_.at_record_end()) s_.skip_rest_of_record();
  }

private:
  void read_item(const item& it) {
    ++item_number_;
    if (repeat_left_ > 0) {
      take_repeated(it);
      return;
    }
    if (complete_) return;
    if (!position_on_value()) return;
    const value_outcome v = read_value(it);
    if (v.repeat > 1) {
      repeat_left_ = v.repeat - 1;
      repeat_null_ = v.null;
      repeat_kind_ = it.kind;
    }
  }

  [[noreturn]] void fail(const char* format) {
    fail_run(s_.where(), with_item(format, item_number_));
  }

  void take_repeated(const item& it) {
    --repeat_left_;
    if (repeat_null_) return;
    if (repeat_kind_ != it.kind) {
      char text[160];
      std::snprintf(text, sizeof text, "Read type %s where %s was expected for item %d",
                    kind_name(repeat_kind_), kind_name(it.kind), item_number_);
      fail_run(s_.where(), text);
    }
    store(it);
  }

  // Consuming a separator, after every value and every null value.
  void consume_separator() {
    s_.skip_blanks();
    comma_seen_ = false;
    switch (s_.take()) {
    case ',':
    case ';':
      comma_seen_ = true;
      s_.skip_blanks();
      break;
    case '/': complete_ = true; break;
    case record_end: break;
    case '\r':  // on its own: acts as a blank
      s_.take();
      s_.give_back();
      break;
    default: s_.give_back();
    }
  }

  // After a record end: blank records are passed over, a comma that opens a
  // record is the separator of the value before it, and a slash ends the read.
  void skip_to_next_value() {
    for (;;) {
      s_.skip_blanks();
      int c = s_.take();
      if (is_line_end(c)) continue;
      if (c == '/') {
        complete_ = true;
        return;
      }
      if (c == ',' && !comma_seen_) {
        s_.skip_blanks();
        c = s_.take();
        if (is_line_end(c)) continue;
      }
      s_.give_back();
      return;
    }
  }

  // Returns false when the item keeps its value without a value being read.
  bool position_on_value() {
    if (item_number_ == 1) {
      int c;
      do {  // a CR on its own before the first value is a blank
        s_.skip_blanks();
        c = s_.take();
      } while (c == '\r');
      s_.give_back();
      if (!is_separator(c)) return true;
      consume_separator();
      if (comma_seen_ || !s_.at_record_end()) return false;
      skip_to_next_value();
    } else if (s_.at_record_end()) {
      skip_to_next_value();
    } else {
      s_.skip_blanks();
      const int c = s_.take();
      s_.give_back();
      if (is_line_end(c)) skip_to_next_value();
    }
    return !complete_;
  }

  // A plain value, for an item that takes it as it stands: false for a
  // number that does not convert (a repeat count, or a failure that the
  // general way reports). Eight bytes past the text may be read.
  static bool store_plain(const item& it, std::string_view v) {
    switch (it.kind) {
    case item_kind::text: store_text(static_cast<char*>(it.destination), it.width, v); return true;
    case item_kind::integer: {
      const int32_value n = to_int32_padded(v);
      if (n.error != number_error::none) return false;
      *static_cast<std::int32_t*>(it.destination) = n.value;
      return true;
    }
    case item_kind::real: {
      const real32_value r = to_real32(v);
      if (r.error != number_error::none) return false;
      *static_cast<float*>(it.destination) = r.value;
      return true;
    }
    }
    return false;
  }

  value_outcome read_value(const item& it) {
    const int c = s_.take();
    if (is_separator(c)) {
      s_.give_back();
      consume_separator();
      return {.null = true};
    }
    if (it.kind == item_kind::text) return read_text(it, c);
    const value_outcome v = read_number(it.kind);
    if (!v.null) store(it);
    return v;
  }

  std::uint32_t checked_repeat(std::uint32_t count) {
    if (count == 0) fail("Zero repeat count in item %d of list input");
    if (count > largest_repeat) fail("Repeat count overflow in item %d of list input");
    return count;
  }

  // A text is stored as soon as it is complete: an undelimited one lies in
  // the transfer buffer, which the separator after it may refill. One that
  // a repeat count hands on to later items is kept in value_text. Only as
  // many characters as an item of the read holds are ever kept.
  value_outcome read_text(const item& it, int c) {
    if (is_quote(c)) {
      read_delimited(c);
      store(it);
      return {};
    }
    text_in_pieces pieces(text_room());
    s_.begin_value();
    if (is_digit(c)) {
      const std::string_view digits = s_.gather_value(pieces, true);
      const bool all_digits = s_.spilled() ? pieces.digits_only()
                                           : digits.find_first_not_of("0123456789") == std::string_view::npos;
      if (s_.at_asterisk() && all_digits) {
        const std::uint32_t count =
            s_.spilled() ? pieces.count() : find_repeat_count(std::string(digits) + '*').count;
        value_outcome v{.repeat = checked_repeat(count)};
        s_.take();  // the asterisk
        c = s_.take();
        if (is_separator(c)) {
          s_.give_back();
          consume_separator();
          v.null = true;
        } else if (is_quote(c)) {
          read_delimited(c);
          store(it);
        } else {
          text_in_pieces repeated(text_room());
          s_.begin_value();
          text_ = s_.gather_value(repeated);
          if (s_.spilled()) text_ = repeated.text();
          if (v.repeat > 1) text_ = value_text.assign(text_);
          store(it);
          consume_separator();
        }
        return v;
      }
    }
    text_ = s_.gather_value(pieces);
    if (s_.spilled()) text_ = pieces.text();
    store(it);
    consume_separator();
    return {};
  }

  // The most characters that a text item of this read holds.
  std::size_t text_room() const {
    std::size_t room = 0;
    for (const item& i : items_)
      if (i.kind == item_kind::text) room = std::max(room, i.width);
    return room;
  }

  // A text in quotes may hold blanks, commas and slashes, and runs on over
  // record ends; a doubled quote stands for one.
  void read_delimited(int quote) {
    value_text.clear();
    const std::size_t room = text_room();
    int c;
    for (;;) {
      c = s_.take();
      if (c == quote) {
        c = s_.take();
        if (c != quote) break;
      } else if (is_line_end(c)) {
        continue;
      }
      if (value_text.size() < room) value_text.push_back(char(c));
    }
    text_ = value_text;
    if (c == '!') {  // not a separator: it begins whatever is read next
      s_.give_back();
      return;
    }
    if (!is_separator(c)) fail("Invalid string input in item %d");
    s_.give_back();
    consume_separator();
  }

  // Takes the whole value up to its separator, so that a text like 12x
  // reaches number values whole and gets its own report. A repeat count is
  // looked for only in a text that is no number: no number holds an asterisk.
  // A value too long for the buffer is judged as it comes instead, and
  // refused at its first character that cannot belong to it.
  value_outcome read_number(item_kind kind) {
    number_in_pieces pieces(kind == item_kind::real);
    s_.begin_value();
    std::string_view text = s_.gather_value(pieces);
    if (s_.spilled()) return finish_number(kind, pieces);
    value_outcome v;
    if (!convert(kind, text)) {
      const repeat_prefix r = find_repeat_count(text);
      if (r.digits == 0) fail(bad_number_message(kind));
      v.repeat = checked_repeat(r.count);
      text.remove_prefix(r.digits + 1);
      v.null = text.empty();
      if (!v.null && !convert(kind, text)) fail(bad_number_message(kind));
    }
    consume_separator();
    return v;
  }

  // The same outcome for a value taken in pieces.
  value_outcome finish_number(item_kind kind, const number_in_pieces& pieces) {
    value_outcome v;
    if (pieces.repeat().digits != 0) {
      v.repeat = checked_repeat(pieces.repeat().count);
      v.null = pieces.nothing_after_repeat();
    }
    if (!v.null) {
      if (kind == item_kind::integer) {
        const int32_value n = pieces.integer();
        if (n.error == number_error::malformed) fail(bad_number_message(kind));
        if (n.error == number_error::out_of_range) fail("Integer overflow while reading item %d");
        integer_ = n.value;
      } else {
        const real32_value r = pieces.real();
        if (r.error != number_error::none) fail(bad_number_message(kind));
        real_ = r.value;
      }
    }
    consume_separator();
    return v;
  }

  static const char* bad_number_message(item_kind kind) {
    return kind == item_kind::integer ? "Bad integer for item %d in list input"
                                      : "Bad real number in item %d of list input";
  }

  // Converts into integer_ or real_; false when the text is malformed. An
  // integer too large for any sign ends the read at once.
  bool convert(item_kind kind, std::string_view text) {
    if (kind == item_kind::integer) {
      const int32_value n = to_int32(text);
      if (n.error == number_error::out_of_range) fail("Integer overflow while reading item %d");
      integer_ = n.value;
      return n.error == number_error::none;
    }
    const real32_value r = to_real32(text);
    real_ = r.value;
    return r.error == number_error::none;
  }

  // Gives the latest value (or the repeated one) to the item.
  void store(const item& it) {
    switch (it.kind) {
    case item_kind::text:
      store_text(static_cast<char*>(it.destination), it.width, text_);
      break;
    case item_kind::integer: *static_cast<std::int32_t*>(it.destination) = integer_; break;
    case item_kind::real: *static_cast<float*>(it.destination) = real_; break;
    }
  }

  scanner s_;
  std::initializer_list<item> items_;
  std::int32_t item_number_ = 0;  // position of the item being read, from 1
  bool complete_ = false;         // a slash was met: later items keep their values
  bool comma_seen_ = false;       // the separator consumed last held a comma or semicolon
  std::uint32_t repeat_left_ = 0; // items still to take the repeated value
  bool repeat_null_ = false;
  item_kind repeat_kind_ = item_kind::text;
  std::string_view text_;         // the latest text value
  std::int32_t integer_ = 0;      // the latest integer value
  float real_ = 0;                // the latest real value
};

void read_from(connection& in, const failure_location& where, std::initializer_list<item> items) {
  try {
    free_format_reader(in, where).read(items);
  } catch (const std::bad_alloc&) {
    fail_system("Memory allocation failed");
  }
}

}  // namespace

void free_format_read(int unit, const failure_location& where, std::initializer_list<item> items) {
  connection* in = find_connection(unit);
  if (!in) fail_run(where, with_item("Unit %d is not connected", unit));
  if (in->granted == access_mode::write) fail_run(where, "Cannot read from file opened for WRITE");
  read_from(*in, where, items);
}

void free_format_read(std::string_view text, const failure_location& where,
                      std::initializer_list<item> items) {
  connection in = memory_source(text);
  read_from(in, where, items);
}

void whole_line_read(const failure_location& where, char* into, std::size_t width) {
  connection* in = find_connection(stdin_unit);
  if (!in) fail_run(where, with_item("Unit %d is not connected", stdin_unit));
  const auto next_byte = [&]() -> int {
    if (in->next == in->end && refill(*in, where) == 0) return -1;
    return static_cast<unsigned char>(in->buffer[in->next++]);
  };
  // A line ends at LF, at CR LF, or at a CR on its own.
  const auto ends_line = [&](int c) {
    if (c == '\n') return true;
    if (c != '\r') return false;
    if ((in->next < in->end || refill(*in, where) > 0) && in->buffer[in->next] == '\n') ++in->next;
    return true;
  };

  std::string line;
  for (;;) {
    const int c = next_byte();
    if (c < 0) fail_run(where, "End of file");
    if (ends_line(c)) break;
    line.push_back(char(c));
    if (line.size() < width) continue;
    for (;;) {  // the rest of a long line is dropped
      const int rest = next_byte();
      if (rest < 0) fail_run(where, "End of file");
      if (ends_line(rest)) break;
    }
    break;
  }
  store_text(into, width, line);
}
