#include "convert/plot_fields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

#include "textio/character_classes.h"

#include "convert/corner_fields.h"  // the corners' fields, for one corner at a time
#include "convert/field_lanes.h"

namespace {

// Correctly rounded powers of ten, 10^-35 to 10^50.
constexpr int lowest_power = -35;
constexpr double powers_of_ten[] = {
    1e-35, 1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23,
    1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10,
    1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,
    1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,
    1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27,  1e28,  1e29,
    1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,  1e40,  1e41,  1e42,
    1e43,  1e44,  1e45,  1e46,  1e47,  1e48,  1e49,  1e50};

// A scaled value held as an integer with 32 fraction bits: `one` is 1.
constexpr std::uint64_t one = std::uint64_t(1) << 32;

// The same powers times 2^32: a power of two times a correctly rounded
// power of ten is still correctly rounded.
constexpr auto fixed_powers_of_ten = [] {
  std::array<double, std::size(powers_of_ten)> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = powers_of_ten[i] * double(one);
  return t;
}();

constexpr double fixed_power_of_ten(int p) {
  return fixed_powers_of_ten[std::size_t(p - lowest_power)];
}

// The last four characters of an exponent field, "E", the exponent's sign and
// its two digits, for every exponent a binary32 value can have, as the word
// that holds them.
constexpr int lowest_q = -44;
constexpr int highest_q = 39;
constexpr auto exponent_tails = [] {
  std::array<std::uint32_t, highest_q - lowest_q + 1> t{};
  for (int q = lowest_q; q <= highest_q; ++q) {
    const int e = q < 0 ? -q : q;
    const auto byte = [](int c) { return std::uint32_t(c); };
    t[std::size_t(q - lowest_q)] = byte('E') | byte(q < 0 ? '-' : '+') << 8 |
                                   byte('0' + e / 10) << 16 | byte('0' + e % 10) << 24;
  }
  return t;
}();

// What the biased exponent of a normal value says about its field: |v| lies
// in [2^e, 2^(e+1)), so q = floor(e log10 2) + 1 puts it in [10^(q-1), 10^q)
// or, rarely, one decade higher ((e * 78913) >> 18 is floor(e log10 2) for
// every binary32 exponent). Scaled by 10^(5-q), or by 10^(4-q) in the decade
// above, |v| lies in [10^4, 10^5). The tables are indexed by a value's top
// nine bits, sign and biased exponent, and a negative value's factors are
// negative, so that the product is |v| scaled without a look at the sign.
struct decades {
  std::array<double, 512> scale{};     // 10^(5-q) as a fixed-point factor
  std::array<double, 512> scale_up{};  // 10^(4-q), the same
  // q less the lowest exponent a binary32 value has, the index of its
  // tables of exponent tails; a zero's q is 0.
  std::array<std::uint8_t, 512> q_above_lowest{};
  // What follows the digits of four records' twelve values, by that index,
  // looked up whole: "E", the exponent's sign and two digits, then a blank
  // that opens the next field, or CR LF and the blank that opens the next
  // record. Here, beside the factors, as every value wants both.
  std::array<std::uint64_t, highest_q - lowest_q + 1> tail_within{};
  std::array<std::uint64_t, highest_q - lowest_q + 1> tail_at_end{};
};

constexpr decades decade = [] {
  decades t;
  for (std::size_t i = 0; i < t.tail_within.size(); ++i) {
    t.tail_within[i] = exponent_tails[i] | std::uint64_t(' ') << 32;
    t.tail_at_end[i] = exponent_tails[i] | std::uint64_t('\r') << 32 | std::uint64_t('\n') << 40 |
                       std::uint64_t(' ') << 48;
  }
  for (std::size_t top = 0; top < 512; ++top) {
    const int biased = int(top & 0xff);
    t.q_above_lowest[top] = std::uint8_t(0 - lowest_q);
    if (biased == 0 || biased == 0xff) continue;
    const int e = biased - 127;
    const int q = ((e * 78913) >> 18) + 1;
    const double sign = top < 256 ? 1 : -1;
    t.scale[top] = sign * fixed_power_of_ten(5 - q);
    t.scale_up[top] = sign * fixed_power_of_ten(4 - q);
    t.q_above_lowest[top] = std::uint8_t(q - lowest_q);
  }
  return t;
}();

constexpr std::size_t field_room = 16;  // the widest integer field

// The first eight characters of four exponent fields, from their five digits
// and the values' sign bits: fields 0 and 1 in the halves of `first`, 2 and
// 3 in `second`. Each is the sign position, "0.", then the five digits: the
// eight-digit split with "0." laid over its three leading zeros.
[[gnu::always_inline]] inline void field_heads(lanes::u32x4 digits, lanes::i32x4 values,
                                               lanes::u8x16& first, lanes::u8x16& second) {
  using namespace lanes;
  eight_digits(digits, first, second);
  const u8x16 prefix = u8x16(u64x2{} + 0x30303030302e3020u);  // " 0.00000", first lowest
  const u64x2 minus = u64x2{} + std::uint64_t('-' ^ ' ');
  const i32x4 negative = values >> 31;  // a value's sign over its field's eight bytes
  const auto sign = [&](i32x4 two) { return u8x16(u64x2(two) & minus); };
  first = (first + prefix) ^ sign(__builtin_shufflevector(negative, negative, 0, 0, 1, 1));
  second = (second + prefix) ^ sign(__builtin_shufflevector(negative, negative, 2, 2, 3, 3));
}

// The field for 0.<digits> x 10^q, digits being five decimal digits. In line
// in the fast path: a call costs about as much as the field.
[[gnu::always_inline]] inline void write_field(bool negative, std::uint32_t digits, int q,
                                               char* out) {
  assert(q >= lowest_q && q <= highest_q);
  lanes::u8x16 head, unused;
  field_heads(lanes::u32x4{digits}, lanes::i32x4{negative ? -1 : 0}, head, unused);
  lanes::store_half(out, head, 0);
  std::memcpy(out + 8, &exponent_tails[std::size_t(q - lowest_q)], 4);
}

// NaN and the infinities; false for a finite value.
bool write_special(float v, char* out) {
  if (std::isnan(v)) {
    std::memcpy(out, "         NaN", exponent_field_width);
    return true;
  }
  if (std::isinf(v)) {
    std::memcpy(out, v > 0 ? "   +Infinity" : "   -Infinity", exponent_field_width);
    return true;
  }
  return false;
}

}  // namespace

namespace {

// 0.<digits> x 10^q: the five digits of a finite value, rounded once from its
// exact value (zero has the digits 00000 and q = 0).
struct five_digits {
  std::uint32_t digits;
  int q;
};

// The digits from the standard library's exact conversion.
five_digits exact_digits(float v) {
  if (v == 0) return {0, 0};
  // "d.dddde+XX" or "d.dddde-XX", the digits rounded once from the exact
  // value, to nearest with ties to even: a binary32 exponent has two digits.
  char text[16];
  [[maybe_unused]] const auto [end, error] =
      std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific, 4);
  assert(error == std::errc() && end - text == 10);
  const auto digit = [&](int i) { return std::uint32_t(text[i] - '0'); };
  const std::uint32_t digits =
      digit(0) * 10000 + digit(2) * 1000 + digit(3) * 100 + digit(4) * 10 + digit(5);
  const int e = int(digit(8) * 10 + digit(9));
  return {digits, (chars::is_minus(text[7]) ? -e : e) + 1};
}

}  // namespace

void exponent_field_exact(float v, char* out) {
  if (write_special(v, out)) return;
  const five_digits d = exact_digits(v);
  write_field(std::signbit(v), d.digits, d.q, out);
}

namespace {

// The digits of a normal value or a zero, in line where three fields are
// written at once: a zero's table entries scale it to 0, which has the
// digits 00000 and q = 0.
[[gnu::always_inline]] inline five_digits rounded_digits_of_normal(float v) {
  // The scaled value, with 32 fraction bits, is off by less than two units
  // of its last bit (the power of ten and the product each rounded to a part
  // in 2^53 of a value below 2^49, then the cut to an integer), so the
  // rounding is certain unless its fraction lies within a hair of a half;
  // the hair is two thousand times wider than that.
  const std::size_t top = std::bit_cast<std::uint32_t>(v) >> 23;
  int q = decade.q_above_lowest[top] + lowest_q;
  const double product = double(v) * decade.scale[top];
  constexpr std::uint32_t half = std::uint32_t(one / 2);
  constexpr std::uint32_t hair = 1 << 12;
  const auto near_half = [](std::uint64_t s) {
    return std::uint32_t(s) - (half - hair) <= 2 * hair;
  };
  // Below this the digits stay below 10^5: one test for the rare rest, a
  // value in the decade above or one that rounds up to 10^5. The product is
  // never negative and the bound an integer, so the product is below it
  // just when the integer cut from it is.
  if (product >= double(100000 * one - half)) [[unlikely]] {
    std::uint64_t scaled = std::uint64_t(std::int64_t(product));
    if (scaled >= 100000 * one) {
      ++q;
      scaled = std::uint64_t(std::int64_t(double(v) * decade.scale_up[top]));
    }
    if (near_half(scaled)) return exact_digits(v);
    const std::uint32_t digits = std::uint32_t((scaled + half) >> 32);
    if (digits >= 100000) return {10000, q + 1};
    return {digits, q};
  }
  const std::uint64_t scaled = std::uint64_t(std::int64_t(product));
  if (near_half(scaled)) return exact_digits(v);
  return {std::uint32_t((scaled + half) >> 32), q};
}

// The digits of a finite value.
[[gnu::always_inline]] inline five_digits rounded_digits(float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  if ((bits & 0x7f800000) == 0 && (bits & 0x7fffffff) != 0) [[unlikely]]
    return exact_digits(v);  // a subnormal: rare enough for the long way
  return rounded_digits_of_normal(v);
}

// exponent_field, in line where three fields are written at once.
[[gnu::always_inline]] inline void exponent_field_in_line(float v, char* out) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  if (((bits >> 23) & 0xff) == 0xff) [[unlikely]] {  // NaN or an infinity
    write_special(v, out);
    return;
  }
  const five_digits d = rounded_digits(v);
  write_field((bits >> 31) != 0, d.digits, d.q, out);
}

// A whole coordinate record.
[[gnu::always_inline]] inline void coordinate_record(const float v[3], char* out) {
  for (int i = 0; i < 3; ++i) {
    out[13 * i] = ' ';
    exponent_field_in_line(v[i], out + 13 * i + 1);
  }
  std::memcpy(out + coordinate_fields_width, "\r\n", 2);
}

// Four records from twelve values, each normal or a zero, four values
// together in the lanes; `out` has room for two characters past them.
inline void four_coordinate_records(const float* v, char* out) {
  using namespace lanes;
  out[0] = ' ';
  // Value i of the four records opens at 41 (i / 3) + 13 (i % 3).
  static constexpr std::size_t at[12] = {0, 13, 26, 41, 54, 67, 82, 95, 108, 123, 136, 149};
  const auto tail_of = [](std::size_t i, std::size_t q_above_lowest) {
    return i % 3 == 2 ? decade.tail_at_end[q_above_lowest] : decade.tail_within[q_above_lowest];
  };
  // Four values at a time, two to a vector of doubles, the way of
  // rounded_digits_of_normal but for the cut to an integer: the product,
  // below 2^50, plus 2^52 + 2^31 lies in [2^52, 2^53), where the doubles are
  // the integers, so the sum is the product rounded to an integer and moved
  // by a half, off by less than one unit (the factor and the product each
  // rounded by at most 2^-3 of a unit, then at most a half): the digits are
  // the sum's high word less that of 2^52, the moved fraction its low word,
  // near a half when that word is within a hair of 0. Values near a half,
  // and values whose digits reach 10^5 (in the decade above, or rounded up
  // to 10^5), are taken again one at a time.
  constexpr double two_52 = double(std::uint64_t(1) << 52);
  constexpr std::uint32_t two_52_high = std::uint32_t(std::bit_cast<std::uint64_t>(two_52) >> 32);
  constexpr std::int32_t hair = 1 << 12;
  std::size_t top[12];
  u32x4 digits[3];
  int again[3];  // the values taken again, value k of the four as bit k
#pragma GCC unroll 3
  for (int j = 0; j < 12; j += 4) {
    for (int k = 0; k < 4; ++k) top[j + k] = std::bit_cast<std::uint32_t>(v[j + k]) >> 23;
    const f32x4 four = load<f32x4>(v + j);
    const auto moved = [&](f64x2 two, int k) {  // values k and k + 1 of the four
      const f64x2 product = two * f64x2{decade.scale[top[j + k]], decade.scale[top[j + k + 1]]};
      return u32x4(product + (two_52 + double(one / 2)));
    };
    const u32x4 low = moved(widen_low(four), 0);
    const u32x4 high = moved(widen_low(__builtin_shufflevector(four, four, 2, 3, 2, 3)), 2);
    const u32x4 fraction = __builtin_shufflevector(low, high, 0, 2, 4, 6);
    digits[j / 4] = __builtin_shufflevector(low, high, 1, 3, 5, 7) - two_52_high;
    // fraction + hair <= 2 hair, the words taken without sign.
    const i32x4 near_half = i32x4(fraction + (hair + 0x80000000u)) < INT32_MIN + 2 * hair + 1;
    again[j / 4] = negative_lanes(near_half | (i32x4(digits[j / 4]) > 99999));
  }
  // The tails first: each reaches three characters into the next field,
  // which its head then covers.
#pragma GCC unroll 12  // each value's place and tail table then known
  for (std::size_t i = 0; i < 12; ++i) {
    const std::uint64_t tail = tail_of(i, decade.q_above_lowest[top[i]]);
    std::memcpy(out + at[i] + 9, &tail, 8);
  }
  for (unsigned m = unsigned(again[0] | again[1] << 4 | again[2] << 8); m != 0; m &= m - 1) {
    const std::size_t i = std::size_t(std::countr_zero(m));
    const five_digits d = rounded_digits_of_normal(v[i]);
    digits[i / 4][i % 4] = d.digits;
    const std::uint64_t tail = tail_of(i, std::size_t(d.q - lowest_q));
    std::memcpy(out + at[i] + 9, &tail, 8);
  }
  for (int j = 0; j < 12; j += 4) {
    u8x16 first, second;
    field_heads(digits[j / 4], load<i32x4>(v + j), first, second);
    store_half(out + at[j] + 1, first, 0);
    store_half(out + at[j + 1] + 1, first, 1);
    store_half(out + at[j + 2] + 1, second, 0);
    store_half(out + at[j + 3] + 1, second, 1);
  }
}

// -1 in each lane of four values that is NaN, an infinity or subnormal.
// Counting a zero as the least normal magnitude, 2^23, the normal ones are
// the magnitudes m from 2^23 to 0x7f7fffff, just those where m + 0x7f800000
// wraps to below -2^24.
inline lanes::i32x4 neither_normal_nor_zero(const float* v) {
  using namespace lanes;
  const u32x4 magnitude = load<u32x4>(v) & 0x7fffffff;
  const u32x4 m = magnitude | (u32x4(magnitude == 0) & 0x800000);
  return i32x4(m + 0x7f800000) >= -(1 << 24);
}

}  // namespace

void exponent_field(float v, char* out) { exponent_field_in_line(v, out); }

void coordinate_fields(const float v[3], char* out) {
  for (int i = 0; i < 3; ++i, out += 1 + exponent_field_width) {
    out[0] = ' ';
    exponent_field_in_line(v[i], out + 1);
  }
}

void coordinate_records(const float* v, std::size_t count, char* out) {
  constexpr std::size_t length = coordinate_record_length;
  static_assert(length == 41, "four_coordinate_records places the fields");
  for (; count >= 4; count -= 4, v += 12, out += 4 * length) {
    if (lanes::any_negative(neither_normal_nor_zero(v) | neither_normal_nor_zero(v + 4) |
                            neither_normal_nor_zero(v + 8))) {
      for (std::size_t k = 0; k < 4; ++k) coordinate_record(v + 3 * k, out + k * length);
      continue;
    }
    four_coordinate_records(v, out);
  }
  for (; count > 0; --count, v += 3, out += length) coordinate_record(v, out);
}

void corner_fields_one_by_one(const std::int32_t corner[3], char* out) {
  for (int i = 0; i < 3; ++i, out += 8) {
    const std::int32_t n = corner[i];
    if (std::uint32_t(n) < lanes::eight_digits_below) {
      lanes::u8x16 field, unused;
      four_corner_fields(lanes::u32x4{std::uint32_t(n)}, field, unused);
      lanes::store_half(out, field, 0);
    } else {
      // Negative or large: a sign, or asterisks.
      out[0] = ' ';
      integer_field(n, node_number_width, out + 1);
    }
  }
}

void integer_field(std::int32_t n, std::size_t width, char* out) {
  assert(width >= 1 && width <= field_room);
  const bool negative = n < 0;
  const std::uint32_t magnitude = negative ? 0u - std::uint32_t(n) : std::uint32_t(n);
  // Sixteen characters, right-justified: the eight digits of magnitude /
  // 10^8 (at most 21), then the last four of two numbers below 10^4, the
  // rest of it. Leading zeros are blanks: below 10^8 the first eight are all
  // blanks; above it the last eight keep their zeros.
  const std::uint32_t rest = magnitude % 100000000;
  lanes::u8x16 head, tail;
  lanes::eight_digits(lanes::u32x4{magnitude / 100000000, 0, rest / 10000, rest % 10000}, head,
                      tail);
  const lanes::u8x16 digits =
      __builtin_shufflevector(head, tail, 0, 1, 2, 3, 4, 5, 6, 7, 20, 21, 22, 23, 28, 29, 30, 31);
  const lanes::u8x16 blanked = lanes::blank_leading_zeros(digits);
  char text[field_room];
  if (magnitude < 100000000) {
    std::memset(text, ' ', 8);
    lanes::store_half(text + 8, blanked, 1);
  } else {
    lanes::store_half(text, blanked, 0);
    lanes::store_half(text + 8, digits + '0', 1);
  }
  const std::size_t first = std::size_t(
      std::find_if(text, text + field_room - 1, [](char c) { return c != ' '; }) - text);
  const std::size_t length = field_room - first + (negative ? 1 : 0);
  if (length > width) {
    std::memset(out, '*', width);
    return;
  }
  if (negative) text[first - 1] = '-';
  std::memcpy(out, text + field_room - width, width);
}
