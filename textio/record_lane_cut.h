// The record lane: a record of one of its layouts cut into its values at
// once and converted, for each instruction set alike (record_lane_*.cpp give each
// set's vector steps; everything else is here, once).
//
// Why a record the lane takes reads the same through the general read.
// The lane takes a record only when, with w the record's first byte:
//  (a) its first n values (n = the read's items) and every byte before the
//      end of the n-th are held within the first 64 bytes, and each is a
//      blank, a TAB or a lane plain byte (`lane_plain`: checked when
//      compiled to be no separator, no asterisk and no quote);
//  (b) after the n-th value, past blanks and TABs, stands a plain byte, an
//      LF or a CR directly before an LF, and an LF is held at or after it;
//  (c) every value converts, by number_values' quick ways (sets convert
//      digit words wider, as quick::word_value does) or by to_real32 and
//      to_int32, whose meaning is the general read's conversion; or, for
//      an integer that no column keeps, is a sign or a digit and then
//      digits, nine digits at most (a value in range) or converting.
// Then the general read goes: the first item skips blanks and TABs and
// meets a plain byte, so the label begins there (no quote opens a delimited
// text, no asterisk makes a repeat count) and runs to the next separator: a
// blank or TAB by (a), or for the n-th value one of (b). Consuming that
// separator skips blanks and TABs and gives back a plain byte: no comma,
// semicolon, slash or CR is met, so no null value, early end or record end
// happens, and each later item finds its value where the lane cut it. A
// value with no separator, asterisk or quote is read whole by the number
// rules (c), so every item gets the value the lane stores. After the last
// value the separator step meets (b): an LF (or CR LF) ends the record and
// the read; a plain byte is given back and the read's end skips through the
// next LF, which is held, so neither the end of the source nor a refill is
// met. Either way the next read starts after the record's first LF, where
// the lane's length ends, and no state of the read (repeat, look-back) is
// left over. A record failing any of (a) to (c) is refused, nothing stored.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/character_classes.h"
#include "textio/fixed_text.h"
#include "textio/number_values.h"
#include "textio/record_lane_sets.h"

namespace record_lane::cut {

// The bytes that no value of the general read can hold unparsed.
inline constexpr std::uint8_t stopping = chars::separator | chars::asterisk | chars::quote;
constexpr bool may_hold(int b) { return !chars::in(b, stopping); }

constexpr unsigned char byte_of(chars::kind k) {
  int b = 0;
  while (b < 255 && !chars::is(b, k)) ++b;
  return static_cast<unsigned char>(b);
}
// The lane's plain bytes: every byte from the lowest that a number needs
// up, but the few among them that no value may hold; a block of bytes is
// tested against these with a handful of instructions. Each bound is found
// in the class table.
inline constexpr unsigned char plus = byte_of(chars::kind::plus);
inline constexpr unsigned char minus = byte_of(chars::kind::minus);
inline constexpr unsigned char plain_first =
    std::min({byte_of(chars::kind::digit), plus, minus, byte_of(chars::kind::point),
              byte_of(chars::kind::exponent_mark)});
inline constexpr std::size_t gap_count = [] {
  std::size_t n = 0;
  for (int b = plain_first; b < 256; ++b) n += !may_hold(b);
  return n;
}();
inline constexpr std::array<unsigned char, gap_count> gaps = [] {
  std::array<unsigned char, gap_count> g{};
  std::size_t n = 0;
  for (int b = plain_first; b < 256; ++b)
    if (!may_hold(b)) g[n++] = static_cast<unsigned char>(b);
  return g;
}();

constexpr bool lane_plain(int c) {
  return static_cast<unsigned char>(c) >= plain_first && may_hold(c);
}
constexpr bool lane_plain_sound() {
  for (int b = 0; b < 256; ++b)
    if (!lane_plain(b) && (chars::is_digit(b) || chars::is_exponent_mark(b) || chars::is_sign(b) ||
                           chars::is_point(b)))
      return false;
  return true;
}
static_assert(lane_plain_sound(), "a number's bytes must be plain");

// The lane's classes by two look-ups, by a byte's high and by its low four
// bits (each table twice, for 32 bytes at once), whose AND is 16 or more
// for a plain byte, has a bit below 8 for a blank and 8 for a digit: plain
// bytes are grouped by their high four bits, a bit from 16 up for each set
// of low four bits met; each blank byte has a bit of its own below 8.
inline constexpr unsigned nibble_digit = 8, nibble_blanks = nibble_digit - 1;
struct nibble_tables {
  alignas(32) std::array<unsigned char, 32> high{}, low{};
};
inline constexpr nibble_tables nibbles = [] {
  nibble_tables t;
  std::array<unsigned, 4> sets{};  // (a fifth set fails the check below)
  unsigned blank = 1;
  for (int b = 0; b < 256; ++b) {
    unsigned set = 0, bit = 0;
    for (int k = 0; k < 16; ++k) set |= unsigned(lane_plain((b & 0xf0) + k)) << k;
    for (std::size_t g = 0; g < sets.size() && !bit && lane_plain(b); ++g)
      if (sets[g] == set || sets[g] == 0) sets[g] = set, bit = 16u << g;
    if (chars::is_blank(b)) bit = blank, blank <<= 1;
    if (chars::is_digit(b)) bit |= nibble_digit;
    const std::size_t h = std::size_t(b) >> 4, l = std::size_t(b) & 15;
    t.high[h] = t.high[h + 16] |= std::uint8_t(bit);
    t.low[l] = t.low[l + 16] |= std::uint8_t(bit);
  }
  return t;
}();
constexpr bool nibbles_sound() {
  for (int b = 0; b < 256; ++b) {
    const unsigned c = nibbles.high[std::size_t(b >> 4)] & nibbles.low[std::size_t(b & 15)];
    if ((c >= 16) != lane_plain(b) || ((c & nibble_blanks) != 0) != chars::is_blank(b) ||
        ((c & nibble_digit) != 0) != chars::is_digit(b))
      return false;
  }
  return true;
}
static_assert(nibbles_sound(), "the look-ups must give the lane's classes");
// Each table an object of its own, for a template to name: clang takes no
// member of an object as a template argument.
alignas(32) inline constexpr std::array<unsigned char, 32> nibbles_high = nibbles.high;
alignas(32) inline constexpr std::array<unsigned char, 32> nibbles_low = nibbles.low;

// Thirty-two copies of a byte, for the wide tests to read as an operand in
// memory: not const, so that the compiler cannot build it in registers
// instead, three instructions each and again at every record. Never written.
template <unsigned char b>
alignas(32) constinit inline std::array<unsigned char, 32> repeated = [] {
  std::array<unsigned char, 32> a{};
  a.fill(b);
  return a;
}();
inline constexpr auto blank_bytes = chars::members<chars::blank>();
inline constexpr auto u8 = [](char c) { return static_cast<unsigned char>(c); };

// The lowest set bit of a mask that has one: without the answer for none,
// which costs a test where the processor's own instruction lacks it.
[[gnu::always_inline]] inline std::size_t lowest(std::uint64_t m) {
#if defined(__GNUC__) || defined(__clang__)
  return std::size_t(__builtin_ctzll(m));
#else
  return std::size_t(std::countr_zero(m));
#endif
}

inline constexpr std::size_t window_size = 64;
// Read past a value's start by the quick conversions and the label's copy.
inline constexpr std::size_t slack = 32;

// What each implementation `set` (record_lane_*.cpp) gives: classify, the
// window of the 64 bytes at p; label, the first n bytes at p (32 readable)
// cut at 32, then blanks; find_lf(p, from, held, readable), the first LF at
// or after `from`, read below `readable` (held or beyond when none is held);
// and words_values and fast_integers, word_by_word's or wider.
template <class set>
concept implementation = requires(const char* p, char* to, std::size_t n, const std::uint64_t* w,
                                  std::uint32_t* v, const std::uint8_t* at, std::int32_t* out,
                                  unsigned& others) {
  { set::classify(p) } -> std::same_as<window>;
  { set::label(to, p, n) } -> std::same_as<void>;
  { set::find_lf(p, n, n, n) } -> std::same_as<std::size_t>;
  { set::template words_values<5>(w, v) } -> std::same_as<bool>;
  { set::template fast_integers<6>(p, at, at, out, others) } -> std::same_as<bool>;
};

// The target that the including file compiles its vector steps for: the
// AVX2 file's own, none for the others.
#ifndef TRI2TEC_LANE_TARGET
#define TRI2TEC_LANE_TARGET
#endif

namespace {  // each set's file its own, compiled for the set's target

// A set's classes by compares: plain from the lowest plain byte up but the
// gaps; blank, a blank or a TAB; digit, the set's own.
template <class v>
struct by_compares {
  template <const auto& list, std::size_t... k>
  TRI2TEC_LANE_TARGET static auto any_of(auto x, std::index_sequence<k...>) {
    return (v::eq(x, v::template splat<u8(list[k])>()) | ...);
  }
  TRI2TEC_LANE_TARGET static void classes(auto x, auto& plain, auto& blank, auto& digit) {
    const auto gap = any_of<gaps>(x, std::make_index_sequence<gaps.size()>{});
    plain = v::at_least(x, v::template splat<plain_first>()) & ~gap;
    blank = any_of<blank_bytes>(x, std::make_index_sequence<blank_bytes.size()>{});
    digit = v::digit(x);
  }
};

// classify and find_lf once over the vectors of `v`, v::width bytes each:
// load, splat<b>, eq, classes (plain and blank), and mask (bit i: the top
// bit of byte i, which is all that classes and eq need to set); label is
// fixed_text.h's.
template <class v>
struct by_vectors : v {
  TRI2TEC_LANE_TARGET static window classify(const char* w) {
    window m{0, 0, 0};
    for (std::size_t k = 0; k < window_size; k += v::width) {
      typename v::bytes plain, blank, digit;
      v::classes(v::load(w + k), plain, blank, digit);
      m.plain |= v::mask(plain) << k;
      m.blank |= v::mask(blank) << k;
      m.digit |= v::mask(digit) << k;
    }
    return m;
  }
  TRI2TEC_LANE_TARGET static void label(char* into, const char* from, std::size_t size) {
    store_text<text_width>(into, from, size);
  }
  TRI2TEC_LANE_TARGET static std::size_t find_lf(const char* first, std::size_t from,
                                                 std::size_t held, std::size_t readable) {
    std::size_t i = from;
    for (; i < held && i + v::width <= readable; i += v::width)
      if (const std::uint64_t m =
              v::mask(v::eq(v::load(first + i), v::template splat<u8(chars::lf)>())))
        return i + lowest(m);
    while (i < held && !chars::is_lf(first[i])) ++i;
    return i;
  }
};

}  // namespace

// Where the first n values of a record stand, and its length through its
// LF; `at` is the record's first byte, or a copy of its first bytes near the
// end of the buffer.
template <std::size_t n>
requires(n <= 8) struct cuts {
  const char* at;
  std::size_t readable;    // bytes readable from `at`
  std::uint8_t start[16];  // (room to read eight from any value on)
  std::uint8_t end[16];
  std::size_t length;
  std::uint64_t plain, digit;  // the window's classes
  char copy[window_size + slack];
};

// The guard, (a) and (b) above: true when the record's first n values and
// its length were found; where the first `cut` values start and end (the
// label, the first, only where no other is cut: its column finds it), and
// where the n-th ends (the values between are only checked, by the masks).
template <class set, std::size_t cut, bool far, std::size_t n>
[[gnu::always_inline]] inline bool find(const char* first, const char* held_end,
                                        const char* readable_end, cuts<n>& r) {
  const std::size_t held = std::size_t(held_end - first);
  const std::size_t readable = std::size_t(readable_end - first);
  r.at = first;
  r.readable = readable;
  if (!far && readable < window_size + slack) {
    const std::size_t k = std::min(held, window_size + slack);
    std::memcpy(r.copy, first, k);
    std::memset(r.copy + k, 0, sizeof r.copy - k);
    r.at = r.copy;
    r.readable = sizeof r.copy;
  }
  // Bytes past those held may be of any class: a value or a blank that runs
  // past them leaves the record's end unheld, and the record is refused.
  const window m = set::classify(r.at);
  const std::uint64_t plain = r.plain = m.plain, blank = m.blank;
  r.digit = m.digit;
  std::uint64_t starts = plain & ~(plain << 1);
  std::uint64_t ends = ~plain & (plain << 1);
  for (std::size_t k = 0; k < cut; ++k) {
    if (ends == 0) return false;
    if (k > 0 || cut == 1) {  // (the first value's, the label's, where it is kept)
      r.start[k] = std::uint8_t(lowest(starts));
      r.end[k] = std::uint8_t(lowest(ends));
    }
    starts &= starts - 1;
    ends &= ends - 1;
  }
  if constexpr (cut < n) {
    for (std::size_t k = cut; k + 1 < n; ++k) ends &= ends - 1;
    if (ends == 0) return false;
    r.end[n - 1] = std::uint8_t(lowest(ends));
  }
  const std::size_t e = r.end[n - 1];
  const std::uint64_t before = (std::uint64_t(1) << e) - 1;
  const std::uint64_t neither = ~(plain | blank);
  if (neither & before) return false;  // a byte that is neither, before the end
  const std::uint64_t after = ~blank >> e;
  if (after == 0) return false;
  const std::size_t t = e + lowest(after);
  if ((plain >> t) & 1) {  // the record's end: the first LF after t, when one is held
    // Past the window's end where it holds none: a step saved for narrow
    // vectors, none for wide ones on records of a hundred bytes (measured).
    const bool skip = set::width < 32 && (neither >> e) == 0;
    const std::size_t lf = set::find_lf(first, skip ? window_size : t + 1, held, readable);
    r.length = lf + 1;
    return lf < held;
  }
  if (t >= held) return false;
  if (chars::is_lf(r.at[t])) {
    r.length = t + 1;
    return true;
  }
  r.length = t + 2;
  return chars::is_cr(r.at[t]) && t + 1 < held && chars::is_lf(r.at[t + 1]);
}

// Digit words converted one at a time, and integers from them, for the
// implementation `set` where it has no wider way (its own words_values
// hides this one).
template <class set>
struct word_by_word {
  template <std::size_t count>
  static bool words_values(const std::uint64_t* words, std::uint32_t* values) {
    bool digits = true;
    for (std::size_t k = 0; k < count; ++k) digits &= quick::word_value(words[k], values[k]);
    return digits;
  }
  // The `count` texts from `start` to `end` (offsets from `at`): a sign and
  // up to eight digits each; `others` marks longer ones, false a non-integer.
  template <std::size_t count>
  static bool fast_integers(const char* at, const std::uint8_t* start, const std::uint8_t* end,
                            std::int32_t* out, unsigned& others) {
    alignas(16) std::uint64_t words[count + count % 2] = {};  // (sets convert words in pairs)
    alignas(16) std::uint32_t values[count + count % 2] = {};
    std::uint32_t flip[count];  // all ones for a negative value: v ^ flip - flip is -v
    for (std::size_t i = 0; i < count; ++i) {
      unsigned below = 0;
      if (!quick::integer_word(at + start[i], std::size_t(end[i] - start[i]), words[i], below))
        others |= 1u << i;
      flip[i] = 0u - below;
    }
    if (!set::template words_values<count>(words, values)) return false;
    for (std::size_t i = 0; i < count; ++i) out[i] = std::int32_t((values[i] ^ flip[i]) - flip[i]);
    return true;
  }
};

// Integer values of `count` texts in a row, from the k-th value on: the
// implementation's quick way, and the number rules for what it leaves.
template <class set, std::size_t count, std::size_t n>
[[gnu::always_inline]] inline bool integers(const cuts<n>& r, std::size_t k, std::int32_t* out) {
  unsigned others = 0;
  if (!set::template fast_integers<count>(r.at, r.start + k, r.end + k, out, others)) return false;
  for (; others; others &= others - 1) {
    const std::size_t i = lowest(others);
    const std::size_t at = r.start[k + i];
    const int32_value v =
        to_int32(std::string_view(r.at + at, std::size_t(r.end[k + i] - at)), r.readable - at);
    if (v.error != number_error::none) return false;
    out[i] = v.value;
  }
  return true;
}

// Whether the values after the k-th, up to the last, are integers, whose
// values are dropped: each a sign or a digit, then digits; nine digits or
// fewer are in range, and a value with more is converted.
template <std::size_t k, std::size_t n>
[[gnu::always_inline]] inline bool checked(const cuts<n>& r) {
  const std::uint64_t span =
      (std::uint64_t(1) << r.end[n - 1]) - (std::uint64_t(1) << r.end[k]);
  const std::uint64_t bytes = r.plain & span, digits = r.digit & span;
  const std::uint64_t starts = bytes & ~(bytes << 1);
  std::uint64_t others = bytes & ~digits;  // each first in its value, a digit after it
  if (others & ~(starts & (digits >> 1))) return false;
  for (; others; others &= others - 1)
    if (!(quick::sign_of(r.at[lowest(others)]) & 1)) return false;
  std::uint64_t ten = digits & (digits >> 1);  // the first of ten digits in a row
  ten &= ten >> 2;
  ten &= ten >> 4;
  // (One value in a span of ten bytes or fewer has nine digits at most.)
  if ((k + 2 < n || r.end[n - 1] - r.end[k] > 10) && (ten & (ten >> 2)))
    for (std::uint64_t s = starts; s; s &= s - 1) {
      const std::size_t at = lowest(s), size = lowest(~bytes >> at);
      if (to_int32(std::string_view(r.at + at, size), r.readable - at).error != number_error::none)
        return false;
    }
  return true;
}

// A kept value into its column, for record i of the batch.
[[gnu::always_inline]] inline void keep(const column& c, std::size_t i, std::int32_t v) {
  const std::int32_t x = std::int32_t(std::uint32_t(v) + std::uint32_t(c.add));
  std::memcpy(c.at + i * c.stride, &x, sizeof x);
}
[[gnu::always_inline]] inline void keep(const column& c, std::size_t i, float v) {
  std::memcpy(c.at + i * c.stride, &v, sizeof v);
}
template <class set, std::size_t n>
[[gnu::always_inline]] inline void keep_label(const column& c, std::size_t i, const cuts<n>& r) {
  if (!c.at) return;
  const std::size_t start = lowest(r.plain);
  set::label(c.at + i * c.stride, r.at + start, lowest(~r.plain >> start));
}

// The layouts, each with its kinds and its take of record i of the batch
// `out`, whose values past the first `values` are checked, not converted
// (no column keeps them). A text label and `n` integers:
template <std::size_t n>
struct text_integers {
  static constexpr auto kinds = [] {
    std::array<item_kind, 1 + n> k;
    k.fill(item_kind::integer);
    k[0] = item_kind::text;
    return k;
  }();
  template <class set, std::size_t values, bool far>
  [[gnu::always_inline]] static std::size_t take(const char* first, const char* held,
                                                 const char* readable, const column* out,
                                                 std::size_t i) {
    cuts<1 + n> r;
    if (!find<set, 1 + values, far>(first, held, readable, r)) return 0;
    std::int32_t v[n];
    if constexpr (values > 0)
      if (!integers<set, values>(r, 1, v)) return 0;
    if (values < n && !checked<values>(r)) return 0;
    keep_label<set>(out[0], i, r);
    for (std::size_t k = 0; k < values; ++k)
      if (out[1 + k].at) keep(out[1 + k], i, v[k]);
    return r.length;
  }
};

// A text label, two reals and an integer.
struct text_two_reals_integer {
  static constexpr std::array kinds = {item_kind::text, item_kind::real, item_kind::real,
                                       item_kind::integer};
  template <class set, std::size_t converted, bool far>
  [[gnu::always_inline]] static std::size_t take(const char* first, const char* held,
                                                 const char* readable, const column* out,
                                                 std::size_t i) {
    constexpr bool marker = converted == 3;
    cuts<4> r;
    if (!find<set, marker ? 4 : 3, far>(first, held, readable, r)) return 0;
    float xy[2];
    std::int32_t last = 0;
    // The two reals' words and the integer's, converted together; any that
    // is not of these shapes on its own.
    alignas(16) std::uint64_t words[8] = {};
    alignas(16) std::uint32_t values[8] = {};
    quick::e_real e[2] = {};
    unsigned negative = 0;
    const bool x =
        quick::e_words(r.at + r.start[1], std::size_t(r.end[1] - r.start[1]), e[0], words);
    const bool y =
        quick::e_words(r.at + r.start[2], std::size_t(r.end[2] - r.start[2]), e[1], words + 2);
    const bool m = marker && quick::integer_word(r.at + r.start[3],
                                                 std::size_t(r.end[3] - r.start[3]), words[4],
                                                 negative);
    const bool digits = set::template words_values<marker ? 5 : 4>(words, values);
    for (std::size_t k = 0; k < 2; ++k) {
      if ((k == 0 ? x : y) && digits && quick::e_value(e[k], values + 2 * k, xy[k])) continue;
      const std::size_t at = r.start[k + 1];
      const real32_value v =
          to_real32(std::string_view(r.at + at, std::size_t(r.end[k + 1] - at)), r.readable - at);
      if (v.error != number_error::none) return 0;
      xy[k] = v.value;
    }
    if (!marker) {
      if (!checked<2>(r)) return 0;
    } else if (m && digits) {
      last = std::int32_t(negative ? 0u - values[4] : values[4]);
    } else if (!integers<set, 1>(r, 3, &last)) {
      return 0;
    }
    keep_label<set>(out[0], i, r);
    for (std::size_t k = 0; k < 2; ++k)
      if (out[1 + k].at) keep(out[1 + k], i, xy[k]);
    if (marker && out[3].at) keep(out[3], i, last);
    return r.length;
  }
};

using text_six_integers = text_integers<6>;

// Records one after the other, up to the first refused (record_lane.h).
// The values past the last column kept are only checked.
template <class set, class layout, std::size_t converted>
TRI2TEC_LANE_TARGET std::size_t take_batch(const char* first, const char* held,
                                           const char* readable, std::size_t most,
                                           const column* columns, std::size_t* ends,
                                           std::size_t& used) {
  // A copy, which the stores into the columns cannot change.
  column items[most_columns];
  std::copy_n(columns, most_columns, items);
  std::size_t taken = 0, next = 0;
  for (; taken < most; ++taken) {
    // (A record far from the end of what is held needs no copy.)
    const std::size_t n =
        std::size_t(held - (first + next)) >= window_size + slack
            ? layout::template take<set, converted, true>(first + next, held, readable, items, taken)
            : layout::template take<set, converted, false>(first + next, held, readable, items,
                                                            taken);
    if (n == 0) break;
    next += n;
    if (ends) ends[taken] = next;
  }
  used = next;
  return taken;
}
template <class set, class layout, std::size_t... converted>
constexpr auto batch_ways(std::index_sequence<converted...>) {
  return std::array{take_batch<set, layout, converted>...};
}
template <implementation set, class layout>
[[gnu::always_inline]] inline std::size_t take_records(const char* first, const char* held,
                                                       const char* readable, std::size_t most,
                                                       const batch& out, std::size_t& used) {
  constexpr std::size_t n = layout::kinds.size() - 1;
  constexpr auto ways = batch_ways<set, layout>(std::make_index_sequence<n + 1>{});
  std::size_t converted = n;
  while (converted > 0 && !out.items[converted].at) --converted;
  return ways[converted](first, held, readable, most, out.items, out.ends, used);
}

// The lane table's entry for `set`: its ways, for the layouts it serves
// (those of the records that make up nearly all of the files it is given),
// and its own steps.
template <implementation set, auto integers = take_records<set, text_six_integers>,
          auto reals = take_records<set, text_two_reals_integer>>
constexpr lane lane_of(const char* name) {
  return {name,
          {way{text_six_integers::kinds, integers}, way{text_two_reals_integer::kinds, reals}},
          set::classify,
          set::find_lf,
          set::label};
}

}  // namespace record_lane::cut
