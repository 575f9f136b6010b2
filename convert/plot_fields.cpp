#include "convert/plot_fields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

#include "textio/character_classes.h"
#include "textio/fixed_text.h"

#include "convert/corner_fields.h"  // SSE2's multiplier(), where built with it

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
  std::array<std::int8_t, 512> q{};
};

constexpr decades decade = [] {
  decades t;
  for (std::size_t top = 0; top < 512; ++top) {
    const int biased = int(top & 0xff);
    if (biased == 0 || biased == 0xff) continue;
    const int e = biased - 127;
    const int q = ((e * 78913) >> 18) + 1;
    const double sign = top < 256 ? 1 : -1;
    t.scale[top] = sign * fixed_power_of_ten(5 - q);
    t.scale_up[top] = sign * fixed_power_of_ten(4 - q);
    t.q[top] = std::int8_t(q);
  }
  return t;
}();

// "00" to "99".
constexpr std::array<char, 200> two_digits = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[std::size_t(2 * i)] = char('0' + i / 10);
    t[std::size_t(2 * i + 1)] = char('0' + i % 10);
  }
  return t;
}();

constexpr std::size_t field_room = 16;  // the widest integer field

// The last four characters of an exponent field, "E", the exponent's sign and
// its two digits, for every exponent a binary32 value can have, as the word
// that holds them on a little-endian machine.
constexpr int lowest_q = -44;
constexpr int highest_q = 39;
constexpr auto exponent_tails = [] {
  std::array<std::uint32_t, highest_q - lowest_q + 1> t{};
  for (int q = lowest_q; q <= highest_q; ++q) {
    const std::size_t e = std::size_t(q < 0 ? -q : q);
    const auto byte = [](char c) { return std::uint32_t(static_cast<unsigned char>(c)); };
    t[std::size_t(q - lowest_q)] = byte('E') | byte(q < 0 ? '-' : '+') << 8 |
                                   byte(two_digits[2 * e]) << 16 |
                                   byte(two_digits[2 * e + 1]) << 24;
  }
  return t;
}();

constexpr bool words_little_endian = std::endian::native == std::endian::little;

// The eight decimal digits of n < 10^8 as values 0 to 9 in bytes 0 to 7 of a
// word, the first digit lowest. Each step splits every lane in two: q =
// lane / 10^k by a multiply and shift that is exact in the lane's range, and
// the word becomes (word << s) + q (1 - 10^k << s), which is q in the low half
// of each lane and lane - q 10^k in the high half, one multiply for both.
std::uint64_t eight_digits(std::uint32_t n) {
  const std::uint64_t thousands = n / 10000;
  std::uint64_t v = (std::uint64_t(n) << 32) + thousands * (1 - (std::uint64_t(10000) << 32));
  const std::uint64_t hundreds = ((v * 5243) >> 19) & 0x0000007f0000007fu;
  v = (v << 16) + hundreds * (1 - (std::uint64_t(100) << 16));  // 4 x 2 digits
  const std::uint64_t tens = ((v * 103) >> 10) & 0x000f000f000f000fu;
  return (v << 8) + tens * (1 - (std::uint64_t(10) << 8));  // 8 x 1 digit
}

// The characters of eight_digits' word with its leading zeros as blanks; the
// last digit stays, also for zero. (x - 1) & ~x has the bits below the lowest
// one bit of x, so every byte below the first nonzero digit whole and at most
// bits 0 to 2 of that digit's byte: bit 4 of each byte tells '0' from ' '.
std::uint64_t blank_leading_zeros(std::uint64_t digits) {
  const std::uint64_t x = digits | (std::uint64_t(1) << 56);
  const std::uint64_t below = (x - 1) & ~x;
  return (digits + 0x3030303030303030u) ^ (below & 0x1010101010101010u);
}

// The field for 0.<digits> x 10^q, digits being five decimal digits: on a
// little-endian machine as two words, bytes 0 to 7 and 8 to 11. In line in
// the fast path: a call costs about as much as the field.
[[gnu::always_inline]] inline void write_field(bool negative, std::uint32_t digits, int q,
                                               char* out) {
  assert(q >= lowest_q && q <= highest_q);
  if constexpr (words_little_endian) {
    // The five digits are bytes 3 to 7 of the eight-digit word.
    const std::uint64_t five = (eight_digits(digits) + 0x3030303030303030u) & 0xffffffffff000000u;
    const std::uint64_t head = five | std::uint64_t('.') << 16 | std::uint64_t('0') << 8 |
                               std::uint64_t(negative ? '-' : ' ');
    const std::uint32_t tail = exponent_tails[std::size_t(q - lowest_q)];
    std::memcpy(out, &head, 8);
    std::memcpy(out + 8, &tail, 4);
    return;
  }
  const std::size_t e = std::size_t(q < 0 ? -q : q);
  out[0] = negative ? '-' : ' ';
  out[1] = '0';
  out[2] = '.';
  for (int i = 7; i >= 3; --i) {
    out[i] = char('0' + digits % 10);
    digits /= 10;
  }
  out[8] = 'E';
  out[9] = q < 0 ? '-' : '+';
  out[10] = two_digits[2 * e];
  out[11] = two_digits[2 * e + 1];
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

// The digits of a finite value, in line where many are written at once.
[[gnu::always_inline]] inline five_digits rounded_digits(float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  if ((bits & 0x7f800000) == 0) [[unlikely]] {
    if ((bits & 0x7fffffff) == 0) return {0, 0};
    return exact_digits(v);  // a subnormal: rare enough for the long way
  }

  // The scaled value, with 32 fraction bits, is off by less than two units
  // of its last bit (the power of ten and the product each rounded to a part
  // in 2^53 of a value below 2^49, then the cut to an integer), so the
  // rounding is certain unless its fraction lies within a hair of a half;
  // the hair is two thousand times wider than that.
  const std::size_t top = bits >> 23;
  int q = decade.q[top];
  std::uint64_t scaled = std::uint64_t(std::int64_t(double(v) * decade.scale[top]));
  if (scaled >= 100000 * one) {
    ++q;
    scaled = std::uint64_t(std::int64_t(double(v) * decade.scale_up[top]));
  }
  constexpr std::uint32_t half = std::uint32_t(one / 2);
  constexpr std::uint32_t hair = 1 << 12;
  if (std::uint32_t(scaled) - (half - hair) <= 2 * hair) return exact_digits(v);
  const std::uint32_t digits = std::uint32_t((scaled + half) >> 32);
  if (digits >= 100000) return {10000, q + 1};
  return {digits, q};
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

#if defined(TRI2TEC_SSE2_FIELDS)

// Four records' twelve values at once: the digits one value at a time, then
// the characters of four values together in SSE2 lanes. What follows the
// digits is looked up whole: "E", the exponent's sign and two digits, then
// a blank that opens the next field, or CR LF and the blank that opens the
// next record.
constexpr auto tails_within = [] {
  std::array<std::uint64_t, highest_q - lowest_q + 1> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = exponent_tails[i] | std::uint64_t(' ') << 32;
  return t;
}();
constexpr auto tails_at_end = [] {
  std::array<std::uint64_t, highest_q - lowest_q + 1> t{};
  for (std::size_t i = 0; i < t.size(); ++i)
    t[i] = exponent_tails[i] | std::uint64_t('\r') << 32 | std::uint64_t('\n') << 40 |
           std::uint64_t(' ') << 48;
  return t;
}();

// The first eight characters of four fields, from their digits (below 10^5)
// and the values' sign bits: values 0 and 1 in `first`, 2 and 3 in `second`.
// Each is the sign position, "0.", then the five digits: the digits split as
// the corners' are, 10^4 then 100 then 10, and the characters "0." laid over
// the three leading zeros.
inline void four_field_heads(__m128i digits, __m128i values, __m128i& first, __m128i& second) {
  // n / 10^4 by a float multiply: n is exact as a float, and the factor is
  // rounded up, so a multiple of 10^4 cannot fall short, and the error, below
  // 10 x 2^-23, cannot carry n = 10^4 k + 9999 past k + 1.
  const __m128 inverse = _mm_set1_ps(
      std::bit_cast<float>(std::bit_cast<std::uint32_t>(1e-4f) + (1e-4f < 1e-4 ? 1u : 0u)));
  const __m128i high = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(digits), inverse));
  const __m128i low = _mm_sub_epi32(digits, _mm_madd_epi16(high, _mm_set1_epi32(10000)));
  const __m128i four = _mm_packs_epi32(high, low);
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(four, _mm_set1_epi16(5243)), 3);
  const __m128i units = _mm_sub_epi16(four, _mm_mullo_epi16(hundreds, multiplier(100)));
  const __m128i high_pairs = _mm_unpacklo_epi16(hundreds, units);
  const __m128i low_pairs = _mm_unpackhi_epi16(hundreds, units);
  // The sign bits of the values, spread over the 64-bit lane of each.
  const __m128i negative = _mm_srai_epi32(values, 31);
  const __m128i prefix = _mm_set1_epi64x(0x30303030302e3020);  // " 0.00000", first lowest
  const __m128i minus = _mm_set1_epi64x('-' ^ ' ');
  const auto characters = [&](__m128i two, __m128i sign) {
    const __m128i tens = _mm_mulhi_epu16(two, _mm_set1_epi16(6554));
    const __m128i bytes =
        _mm_add_epi16(_mm_slli_epi16(two, 8), _mm_mullo_epi16(tens, multiplier(1 - 2560)));
    return _mm_xor_si128(_mm_add_epi8(bytes, prefix), _mm_and_si128(sign, minus));
  };
  first =
      characters(_mm_unpacklo_epi32(high_pairs, low_pairs), _mm_unpacklo_epi32(negative, negative));
  second =
      characters(_mm_unpackhi_epi32(high_pairs, low_pairs), _mm_unpackhi_epi32(negative, negative));
}

// Four records from twelve finite values; `out` has room for two characters
// past them.
inline void four_coordinate_records(const float* v, char* out) {
  five_digits d[12];
  for (int i = 0; i < 12; ++i) d[i] = rounded_digits(v[i]);
  out[0] = ' ';
  // Value i of the four records opens at 41 (i / 3) + 13 (i % 3).
  constexpr std::size_t at[12] = {0, 13, 26, 41, 54, 67, 82, 95, 108, 123, 136, 149};
  // The tails first: each reaches three characters into the next field,
  // which its head then covers.
  for (int i = 0; i < 12; ++i) {
    const std::size_t t = std::size_t(d[i].q - lowest_q);
    const std::uint64_t tail = i % 3 == 2 ? tails_at_end[t] : tails_within[t];
    std::memcpy(out + at[i] + 9, &tail, 8);
  }
  for (int j = 0; j < 12; j += 4) {
    const __m128i digits = _mm_set_epi32(int(d[j + 3].digits), int(d[j + 2].digits),
                                         int(d[j + 1].digits), int(d[j].digits));
    const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j));
    __m128i first, second;
    four_field_heads(digits, values, first, second);
    const auto head = [&](int i, __m128i eight) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at[i] + 1), eight);
    };
    head(j, first);
    head(j + 1, _mm_unpackhi_epi64(first, first));
    head(j + 2, second);
    head(j + 3, _mm_unpackhi_epi64(second, second));
  }
}

// A sign bit in each lane of four values that is NaN or an infinity.
inline __m128i not_finite(__m128i values) {
  const __m128i exponent = _mm_set1_epi32(0x7f800000);
  return _mm_cmpeq_epi32(_mm_and_si128(values, exponent), exponent);
}

#endif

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
#if defined(TRI2TEC_SSE2_FIELDS)
  if constexpr (words_little_endian) {
    static_assert(length == 41, "four_coordinate_records places the fields");
    for (; count >= 4; count -= 4, v += 12, out += 4 * length) {
      const auto load = [&](int i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
      };
      const __m128i special =
          _mm_or_si128(not_finite(load(0)), _mm_or_si128(not_finite(load(4)), not_finite(load(8))));
      if (_mm_movemask_epi8(special) != 0) {
        for (std::size_t k = 0; k < 4; ++k) coordinate_record(v + 3 * k, out + k * length);
        continue;
      }
      four_coordinate_records(v, out);
    }
  }
#endif
  for (; count > 0; --count, v += 3, out += length) coordinate_record(v, out);
}

void corner_fields_one_by_one(const std::int32_t corner[3], char* out) {
  for (int i = 0; i < 3; ++i, out += 8) {
    const std::int32_t n = corner[i];
    if (std::uint32_t(n) < 10000000 && words_little_endian) {
      // Seven digits or fewer: the blank before the field is the eighth
      // digit's place, a leading zero like the others.
      const std::uint64_t word = blank_leading_zeros(eight_digits(std::uint32_t(n)));
      std::memcpy(out, &word, 8);
    } else {
      // Negative or more than seven digits: a sign, or asterisks.
      out[0] = ' ';
      integer_field(n, node_number_width, out + 1);
    }
  }
}

void integer_field(std::int32_t n, std::size_t width, char* out) {
  assert(width >= 1 && width <= field_room);
  const bool negative = n < 0;
  std::uint32_t magnitude = negative ? 0u - std::uint32_t(n) : std::uint32_t(n);
  if (magnitude < 100000000 && words_little_endian) {
    // Eight digits, first one lowest, leading zeros turned into blanks, all
    // in one word: no loop.
    const std::uint64_t digits = eight_digits(magnitude);
    // Bit 56 keeps the last digit, also for zero: at most seven blanks.
    const unsigned zeros = unsigned(std::countr_zero(digits | (std::uint64_t(1) << 56))) / 8;
    std::uint64_t word = blank_leading_zeros(digits);
    if (negative && zeros > 0) word ^= std::uint64_t('-' ^ ' ') << (8 * (zeros - 1));
    const std::size_t length = 8 - zeros + (negative ? 1 : 0);
    if (length > width) {
      std::memset(out, '*', width);
      return;
    }
    // Straight from the word into the field, with overlapping fixed-size
    // stores: a field put together in memory and read back would stall.
    if (width >= 8) {
      std::memcpy(out, "        ", 8);
      if (length == 9) out[width - 9] = '-';  // eight digits and a sign
      std::memcpy(out + width - 8, &word, 8);
    } else if (width >= 4) {
      const std::uint64_t tail = word >> (8 * (8 - width));  // the last `width` bytes
      const std::uint32_t head = std::uint32_t(tail);
      const std::uint32_t rest = std::uint32_t(tail >> (8 * (width - 4)));
      std::memcpy(out, &head, 4);
      std::memcpy(out + width - 4, &rest, 4);
    } else {
      for (std::size_t i = 0; i < width; ++i) out[i] = char(word >> (8 * (8 - width + i)));
    }
    return;
  }

  // Right-justified in a blank-filled room, two digits at a time.
  char text[field_room];
  std::memset(text, ' ', sizeof text);
  char* at = text + sizeof text;
  for (; magnitude >= 100; magnitude /= 100) {
    at -= 2;
    std::memcpy(at, two_digits.data() + 2 * (magnitude % 100), 2);
  }
  if (magnitude >= 10) {
    at -= 2;
    std::memcpy(at, two_digits.data() + 2 * magnitude, 2);
  } else {
    *--at = char('0' + magnitude);
  }
  if (negative) *--at = '-';
  if (std::size_t(text + sizeof text - at) > width) {
    std::memset(out, '*', width);
    return;
  }
  std::memcpy(out, text + sizeof text - width, width);
}
