#include "textio/number_values.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "textio/character_classes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using chars::is_digit;

// Letters only ever meet the lower-case words inf, infinity and nan.
char lower(char c) { return char(c | 0x20); }

bool equals_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (lower(text[i]) != word[i]) return false;
  return true;
}

float with_sign(float magnitude, bool negative) { return negative ? -magnitude : magnitude; }

// The power of ten of the first nonzero digit of a nonzero number, saturated
// far beyond the range of any binary32.
long long decimal_exponent(std::string_view mantissa, char sign, std::string_view digits) {
  constexpr long long far = 1000000000;
  long long exponent = 0;
  for (const char d : digits) exponent = std::min(far, exponent * 10 + (d - '0'));
  if (chars::is_minus(sign)) exponent = -exponent;
  std::size_t point = 0;
  while (point < mantissa.size() && !chars::is_point(mantissa[point])) ++point;
  const std::size_t first = mantissa.find_first_not_of("0.");
  const long long position =
      first < point ? (long long)(point - first) - 1 : -(long long)(first - point);
  return exponent + position;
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
bool quick_binary32(std::uint64_t w, int q, float& out) {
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

// The form that most values come in, d.ddddddddddddddde+XX: sixteen
// significant digits and a signed two-digit exponent (after E, e, D or d).
// Its value as w x 10^q, the digits taken many at a time; false for any
// other text, which the general way reads.
bool sixteen_digit_form(std::string_view body, std::uint64_t& w, int& q) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (body.size() != 21) return false;
  const char* const t = body.data();
  const auto digit = [](char c) { return std::uint32_t(static_cast<unsigned char>(c)) - '0'; };
  const std::uint32_t tens = digit(t[19]);
  const std::uint32_t units = digit(t[20]);
  if (tens > 9 || units > 9 || !chars::is_exponent_mark(t[17]) || !chars::is_sign(t[18]))
    return false;
  if (!chars::is_point(t[1])) return false;
  // The point and digits 2 to 16: with the first digit put in the point's
  // place, the sixteen digits are sixteen bytes in a row.
  std::uint32_t h, l;  // digits 1 to 8 and 9 to 16
#if defined(__SSE2__)
  // Digit values by byte, then in three steps two, four and eight digits to
  // a lane: each step a multiply-add of neighbouring lanes, the first of them
  // times 10, 100 or 10^4, the lanes narrowed between steps.
  const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 1));
  const __m128i digits =
      _mm_add_epi8(_mm_sub_epi8(chars, _mm_setr_epi8('.', '0', '0', '0', '0', '0', '0', '0', '0',
                                                     '0', '0', '0', '0', '0', '0', '0')),
                   _mm_cvtsi32_si128(static_cast<unsigned char>(t[0]) - '0'));
  const __m128i nine = _mm_set1_epi8(9);
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(digits, nine), nine)) != 0xffff) return false;
  const __m128i zero = _mm_setzero_si128();
  const __m128i by_10 = _mm_set1_epi32(10 | 1 << 16);
  const __m128i two = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), by_10),
                                      _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), by_10));
  const __m128i four = _mm_madd_epi16(two, _mm_set1_epi32(100 | 1 << 16));
  const __m128i eight =
      _mm_madd_epi16(_mm_packs_epi32(four, four), _mm_set1_epi32(10000 | 1 << 16));
  h = std::uint32_t(_mm_cvtsi128_si32(eight));
  l = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(eight, 4)));
#else
  std::uint64_t high;
  std::uint64_t low;
  std::memcpy(&high, t + 1, 8);
  std::memcpy(&low, t + 9, 8);
  high = (high & ~std::uint64_t(0xff)) | static_cast<unsigned char>(t[0]);
  constexpr std::uint64_t zeros = 0x3030303030303030u;
  if (!eight_digit_value(high - zeros, h) || !eight_digit_value(low - zeros, l)) return false;
#endif
  w = std::uint64_t(h) * 100000000u + l;
  const int exponent = int(10 * tens + units);
  q = (chars::is_minus(t[18]) ? -exponent : exponent) - 15;
  return true;
}

}  // namespace

int32_value to_int32(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && chars::is_minus(text[0]);
  if (!text.empty() && chars::is_sign(text[0])) i = 1;
  if (i == text.size()) return {0, number_error::malformed};

  // Nine digits or fewer cannot pass the limit: the common case, checked
  // for nothing but digits.
  if (text.size() - i <= 9) {
    std::uint32_t magnitude = 0;
    for (; i < text.size(); ++i) {
      const std::uint32_t d = std::uint32_t(static_cast<unsigned char>(text[i])) - '0';
      if (d > 9) return {0, number_error::malformed};
      magnitude = magnitude * 10 + d;
    }
    return {std::int32_t(negative ? 0u - magnitude : magnitude), number_error::none};
  }

  // Stop before the magnitude passes what any sign allows; keep scanning so
  // that a bad character later on is reported as such.
  constexpr std::uint32_t limit = 2147483647u;
  std::uint32_t magnitude = 0;
  bool too_large = false;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return {0, number_error::malformed};
    const std::uint32_t d = std::uint32_t(text[i] - '0');
    if (too_large || magnitude > (limit - d) / 10) {
      too_large = true;
      continue;
    }
    magnitude = magnitude * 10 + d;
  }
  if (too_large) return {0, number_error::out_of_range};
  return {std::int32_t(negative ? 0u - magnitude : magnitude), number_error::none};
}

namespace {

// Every text that to_real32 does not take in the sixteen-digit form. Out of
// line: its registers and frame cost the quick form nothing.
[[gnu::noinline]] real32_value general_real32(std::string_view text) {
  constexpr real32_value bad{0, number_error::malformed};
  std::size_t i = 0;
  const bool negative = !text.empty() && chars::is_minus(text[0]);
  if (!text.empty() && chars::is_sign(text[0])) i = 1;
  const std::string_view body = text.substr(i);
  if (body.empty()) return bad;

  if (!is_digit(body[0]) && !chars::is_point(body[0])) {
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity"))
      return {with_sign(std::numeric_limits<float>::infinity(), negative)};
    if (equals_ignoring_case(body, "nan"))
      return {with_sign(std::numeric_limits<float>::quiet_NaN(), negative)};
    return bad;
  }

  // Mantissa: digits with at most one point. On the way, the digits are
  // gathered into w for the quick conversion (w wraps past 19 digits, and is
  // then not used).
  std::size_t j = 0;
  bool point = false;
  std::uint64_t w = 0;
  int digits = 0, fraction_digits = 0;
  for (; j < body.size(); ++j) {
    const std::uint32_t d = std::uint32_t(static_cast<unsigned char>(body[j])) - '0';
    if (d <= 9) {
      w = w * 10 + d;
      ++digits;
      fraction_digits += point ? 1 : 0;
    } else if (chars::is_point(body[j]) && !point) {
      point = true;
    } else {
      break;
    }
  }
  const std::string_view mantissa = body.substr(0, j);
  std::string_view exponent_digits;
  char exponent_sign = '+';
  int exponent = 0;  // saturated far beyond any binary32
  if (j < body.size()) {
    std::size_t k = j;
    const char c = body[k];
    if (chars::is_exponent_mark(c)) {
      ++k;
      if (k < body.size() && chars::is_sign(body[k])) exponent_sign = body[k++];
    } else if (chars::is_sign(c)) {
      exponent_sign = body[k++];
    } else {
      return bad;
    }
    exponent_digits = body.substr(k);
    if (exponent_digits.empty()) return bad;
    for (const char d : exponent_digits) {
      if (!is_digit(d)) return bad;
      if (exponent < 100000) exponent = exponent * 10 + (d - '0');
    }
  }
  if (digits == 0) return {with_sign(0.0f, negative)};

  float quick = 0;
  const int q = (chars::is_minus(exponent_sign) ? -exponent : exponent) - fraction_digits;
  if (digits <= 19 && (exact_binary32(w, q, quick) || quick_binary32(w, q, quick)))
    return {with_sign(quick, negative)};

  // The standard conversion is exact and rounds once; it takes the exponent
  // only after an 'e', so the other spellings are rewritten.
  std::string spelled;
  std::string_view number = mantissa;
  if (!exponent_digits.empty()) {
    spelled.reserve(mantissa.size() + exponent_digits.size() + 2);
    spelled.append(mantissa)
        .append(1, chars::exponent_char)
        .append(1, exponent_sign)
        .append(exponent_digits);
    number = spelled;
  }
  float magnitude = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), magnitude,
                                            std::chars_format::general);
  if (end != number.data() + number.size() && error == std::errc{}) return bad;
  if (error == std::errc::result_out_of_range) {
    // Out of range leaves the result alone: it is an infinity when the first
    // nonzero digit stands at or above the units, a zero when below.
    magnitude = decimal_exponent(mantissa, exponent_sign, exponent_digits) >= 0
                    ? std::numeric_limits<float>::infinity()
                    : 0.0f;
  } else if (error != std::errc{}) {
    return bad;
  }
  return {with_sign(magnitude, negative)};
}

}  // namespace

real32_value to_real32(std::string_view text) {
  const std::size_t sign = !text.empty() && chars::is_sign(text[0]) ? 1 : 0;
  std::uint64_t w = 0;
  int q = 0;
  float quick = 0;
  if (sixteen_digit_form(text.substr(sign), w, q) && quick_binary32(w, q, quick))
    return {with_sign(quick, chars::is_minus(text[0]))};
  return general_real32(text);
}

namespace {
// Far beyond the reach of any binary32 exponent, and far below overflow.
constexpr std::int64_t far_exponent = 100000000000000000;  // 10^17
std::int64_t saturated(std::int64_t v) { return std::clamp(v, -far_exponent, far_exponent); }
constexpr std::uint64_t int32_limit = 2147483647u;
}  // namespace

bool number_in_pieces::add(std::string_view piece) {
  for (const char c : piece)
    if (!take(c)) return false;
  return true;
}

bool number_in_pieces::take_digit(std::uint32_t d) {
  state_ = state::mantissa;
  any_digit_ = true;
  if (!real_) {
    magnitude_ = std::min(magnitude_ * 10 + d, int32_limit + 1);
    return true;
  }
  if (kept_ == 0 && d == 0) {
    if (point_)
      position_ = saturated(position_ - 1);  // a zero between the point and the first nonzero digit
    return true;
  }
  if (!point_) position_ = saturated(position_ + 1);
  if (kept_ < kept_digits)
    digits_[kept_++] = char('0' + d);
  else if (d != 0)
    nonzero_beyond_ = true;
  return true;
}

bool number_in_pieces::take(char c) {
  const std::uint32_t d = std::uint32_t(static_cast<unsigned char>(c)) - '0';
  const bool sign = chars::is_sign(c);
  const bool word_start = chars::is_word_start(c);
  switch (state_) {
  case state::begin:
  case state::sign:
    if (d <= 9) return take_digit(d);
    if (state_ == state::begin && sign) {
      negative_ = chars::is_minus(c);
      state_ = state::sign;
      return true;
    }
    if (real_ && chars::is_point(c)) {
      point_ = true;
      state_ = state::mantissa;
      return true;
    }
    if (real_ && word_start) {
      state_ = state::word;
      word_[word_size_++] = lower(c);
      return true;
    }
    break;
  case state::mantissa:
    if (d <= 9) return take_digit(d);
    if (!real_) break;
    if (chars::is_point(c) && !point_) {
      point_ = true;
      return true;
    }
    if (chars::is_exponent_mark(c)) {
      state_ = state::exponent_mark;
      return true;
    }
    if (sign) {
      exponent_negative_ = chars::is_minus(c);
      state_ = state::exponent_sign;
      return true;
    }
    break;
  case state::exponent_mark:
    if (sign) {
      exponent_negative_ = chars::is_minus(c);
      state_ = state::exponent_sign;
      return true;
    }
    [[fallthrough]];
  case state::exponent_sign:
  case state::exponent:
    if (d > 9) break;
    exponent_ = std::min(exponent_ * 10 + std::int64_t(d), far_exponent);
    state_ = state::exponent;
    return true;
  case state::word: {
    if (word_size_ == sizeof word_) break;
    word_[word_size_++] = lower(c);
    const std::string_view so_far(word_, word_size_);
    if (std::string_view("infinity").starts_with(so_far) ||
        std::string_view("nan").starts_with(so_far))
      return true;
    break;
  }
  case state::malformed: break;
  }
  state_ = state::malformed;
  return false;
}

int32_value number_in_pieces::integer() const {
  if (state_ != state::mantissa || !any_digit_) return {0, number_error::malformed};
  if (magnitude_ > int32_limit) return {0, number_error::out_of_range};
  const auto m = std::uint32_t(magnitude_);
  return {std::int32_t(negative_ ? 0u - m : m), number_error::none};
}

real32_value number_in_pieces::real() const {
  constexpr real32_value bad{0, number_error::malformed};
  if (state_ == state::word) {
    const std::string_view word(word_, word_size_);
    if (word == "inf" || word == "infinity")
      return {with_sign(std::numeric_limits<float>::infinity(), negative_)};
    if (word == "nan") return {with_sign(std::numeric_limits<float>::quiet_NaN(), negative_)};
    return bad;
  }
  if (state_ != state::mantissa && state_ != state::exponent) return bad;
  if (kept_ == 0) return {with_sign(0.0f, negative_)};
  // The kept digits, a 1 in place of every nonzero digit beyond them, and
  // the exponent, as a text of a few hundred characters.
  std::string text = negative_ ? "-0." : "0.";
  text.append(digits_, kept_);
  if (nonzero_beyond_) text += '1';
  const std::int64_t exponent =
      std::clamp(position_ + (exponent_negative_ ? -exponent_ : exponent_), std::int64_t(-1000000),
                 std::int64_t(1000000));
  text += chars::exponent_char;
  text += std::to_string(exponent);
  return to_real32(text);
}
