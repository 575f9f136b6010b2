#include "textio/number_values.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "textio/character_classes.h"

namespace {

// Letters only ever meet the lower-case words inf, infinity and nan.
char lower(char c) { return char(c | 0x20); }

float with_sign(float magnitude, bool negative) { return negative ? -magnitude : magnitude; }

// Far beyond the reach of any binary32 exponent, and far below overflow.
constexpr std::int64_t far_exponent = 100000000000000000;  // 10^17
std::int64_t saturated(std::int64_t v) { return std::clamp(v, -far_exponent, far_exponent); }

// The decimal digits of w, none for 0.
std::uint32_t digit_count(std::uint64_t w) {
  std::uint32_t n = 0;
  for (; w != 0; w /= 10) ++n;
  return n;
}

// The doubles nearest to 10^-64 to 10^64 (those up to 10^22 are exact).
constexpr int table_power = 64;
constexpr double powers_of_ten[] = {
    1e-64, 1e-63, 1e-62, 1e-61, 1e-60, 1e-59, 1e-58, 1e-57, 1e-56, 1e-55, 1e-54, 1e-53, 1e-52,
    1e-51, 1e-50, 1e-49, 1e-48, 1e-47, 1e-46, 1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39,
    1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26,
    1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13,
    1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,
    1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
    1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,
    1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,
    1e40,  1e41,  1e42,  1e43,  1e44,  1e45,  1e46,  1e47,  1e48,  1e49,  1e50,  1e51,  1e52,
    1e53,  1e54,  1e55,  1e56,  1e57,  1e58,  1e59,  1e60,  1e61,  1e62,  1e63,  1e64};

// The nearest binary32 to w x 10^q by way of a double, where that is certain
// to be the nearest to the exact value; false where it is not, and the
// exact method must decide.
//
// With w exact (at most 19 digits), the double d = w x 10^q is at most about
// 1.5 units of its last place from the exact value (one rounding each to make
// w and 10^q doubles, and one in the product). Narrowing d to binary32
// rounds a second time, which goes wrong only where a binary32 midpoint (the
// only places where the nearest binary32 changes) lies between d and the
// exact value. So d is used only when no midpoint lies within 8 units of its
// last place, and only in the range of normal binary32 values. One multiply
// and no division: the conversion of the next value need not wait for it.
inline bool quick_binary32(std::uint64_t w, int q, float& out) {
  if (w == 0 || q > table_power || q < -table_power) return false;
  const double d = double(w) * powers_of_ten[q + table_power];
  if (!(d >= double(std::numeric_limits<float>::min()) &&
        d <= double(std::numeric_limits<float>::max())))
    return false;
  // A binary32 keeps 23 of the 52 fraction bits of a double: the 29 dropped
  // bits of a midpoint are 1 followed by zeros.
  constexpr std::uint64_t dropped = (std::uint64_t(1) << 29) - 1;
  constexpr std::uint64_t midpoint = std::uint64_t(1) << 28;
  const std::uint64_t low = std::bit_cast<std::uint64_t>(d) & dropped;
  if (low + 8 >= midpoint && low <= midpoint + 8) return false;
  out = float(d);
  return true;
}

// The nearest binary32 to w x 10^q where both are binary32 values exactly:
// w up to 2^24, the significand's reach, and 10^0 to 10^10. One multiply or
// divide of two exact operands rounds once, to nearest, as IEEE arithmetic
// does; where float arithmetic may be carried out wider, and round twice,
// this way is not taken.
constexpr float exact_powers_of_ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                         1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr int exact_power = 10;
bool exact_binary32(std::uint64_t w, int q, float& out) {
#if FLT_EVAL_METHOD == 0
  if (w > (std::uint64_t(1) << 24) || q < -exact_power || q > exact_power) return false;
  const float m = float(w);
  out = q < 0 ? m / exact_powers_of_ten[-q] : m * exact_powers_of_ten[q];
  return true;
#else
  return false;
#endif
}

}  // namespace

bool numeral::word_letter(kept& k, char c) {
  if (k.word_size == sizeof k.word) return false;
  k.word[k.word_size++] = lower(c);
  const std::string_view so_far(k.word, k.word_size);
  return std::string_view("infinity").starts_with(so_far) ||
         std::string_view("nan").starts_with(so_far);
}

// A real's mantissa digit past the nineteen that the quick way takes:
// leading zeros are not significant, and once w holds nineteen significant
// digits the rest are kept as characters, the first nineteen written out
// from w. (An integer that long is out of range, and the scanner says so.)
numeral::after_digit numeral::digit_beyond(kept& k, std::uint64_t w, std::int64_t frac, bool point,
                                           bool long_mantissa, std::uint32_t d) {
  if (!long_mantissa) {
    if (w < numeral_detail::nineteen_digits) return {w * 10 + d, frac + (point ? 1 : 0), false};
    k.count = std::uint32_t(std::to_chars(k.digits, k.digits + kept_digits, w).ptr - k.digits);
    k.point_at = std::int64_t(whole_digits) - frac;
  }
  if (k.count < kept_digits)
    k.digits[k.count++] = char(chars::zero + int(d));
  else if (d != 0)
    k.nonzero_beyond = true;
  if (!point) k.point_at = saturated(k.point_at + 1);
  return {w, frac, true};
}

[[gnu::always_inline]] inline real32_value numeral::rounded(const gathered& g, const kept& k) {
  constexpr real32_value bad{0, number_error::malformed};
  if (g.at == state::word) {
    const std::string_view word(k.word, k.word_size);
    if (word == "inf" || word == "infinity")
      return {with_sign(std::numeric_limits<float>::infinity(), g.negative)};
    if (word == "nan") return {with_sign(std::numeric_limits<float>::quiet_NaN(), g.negative)};
    return bad;
  }
  if (g.at != state::mantissa && g.at != state::exponent) return bad;
  // A mantissa without digits, or of zeros alone, is a zero.
  if (!g.long_mantissa && g.w == 0) return {with_sign(0.0f, g.negative)};
  float magnitude = 0;
  const std::int64_t exponent = g.exponent_negative ? -g.exponent : g.exponent;
  const std::int64_t q = exponent - g.frac;
  if (g.long_mantissa || q < -table_power || q > table_power ||
      !(exact_binary32(g.w, int(q), magnitude) || quick_binary32(g.w, int(q), magnitude)))
    magnitude = rounded_exactly(k, g.long_mantissa, g.w, g.frac, exponent);
  return {with_sign(magnitude, g.negative)};
}

// The exact way, for what the quick ways leave: the standard conversion,
// which is exact and rounds once, of the digits with the exponent folded
// in, as at most some two hundred characters.
float numeral::rounded_exactly(const kept& k, bool long_mantissa, std::uint64_t w,
                               std::int64_t frac, std::int64_t exponent) {
  constexpr std::int64_t reach = 1000000;  // well past overflow and underflow either way
  char text[kept_digits + 48];
  char* at = text;
  char* const end = text + sizeof text;
  std::int64_t first;  // the power of ten of the first significant digit
  if (long_mantissa) {
    *at++ = chars::zero;
    *at++ = chars::point_char;
    at = std::copy(k.digits, k.digits + k.count, at);
    if (k.nonzero_beyond) *at++ = char(chars::zero + 1);
    exponent += k.point_at;
    first = exponent - 1;
  } else {
    at = std::to_chars(at, end, w).ptr;
    exponent -= frac;
    first = exponent + std::int64_t(digit_count(w)) - 1;
  }
  *at++ = chars::exponent_char;
  at = std::to_chars(at, end, std::clamp(exponent, -reach, reach)).ptr;
  float magnitude = 0;
  const auto [past, error] = std::from_chars(text, at, magnitude, std::chars_format::general);
  (void)past;
  // Out of range leaves the result alone: it is an infinity when the first
  // significant digit stands at or above the units, a zero when below.
  if (error == std::errc::result_out_of_range)
    magnitude = first >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  return magnitude;
}

real32_value numeral::real() const { return rounded(g_, k_); }

real32_value to_real32(std::string_view text, std::size_t readable) {
  numeral::gathered g;
  numeral::kept k;
  numeral::scan<true>(g, k, text, readable);
  return numeral::rounded(g, k);
}
