// Number values: the characters of one value in, a 32-bit integer or a
// binary32 real (or the reason there is none) out. Nothing here reports or
// exits.
//
// The rules that live here, each once:
// - which texts are integers and reals: `numeral`, the one scanner of a
//   number's characters, a step for each state. It gathers what the text
//   says (sign, digits, point, exponent) and decides nothing of rounding.
// - how a real rounds: `numeral::real`, from what the scanner gathered,
//   by the quick ways below where their conditions hold.
// - the quick ways to a value held whole (`quick`), each with its condition.
// What a digit is comes from the class table. Separators and repeat counts
// are the list grammar's: a value arrives here without them (the grammar
// asks a numeral that took digits alone for their value, `digits_value`,
// and decides whether they are a repeat count).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/character_classes.h"

enum class number_error {
  none,
  malformed,     // not an integer (or not a real) by the rules below
  out_of_range,  // an integer whose magnitude is above 2147483647
};

template <class T>
struct number_value {
  T value = 0;
  number_error error = number_error::none;
};
using int32_value = number_value<std::int32_t>;
using real32_value = number_value<float>;

// The characters of one number, taken one at a time; its state is kept
// between them, and memory stays bounded however long the value runs.
//
// An integer is an optional sign and one or more decimal digits; its
// magnitude must not pass 2147483647 whatever the sign, so -2147483648 is
// refused. A real is an optional sign, then a mantissa of digits with at
// most one point and an optional exponent (E, e, D or d and a signed or
// unsigned digit run, or a bare sign and digits, as in 1.0+5), or inf,
// infinity or nan in any case. Its exact decimal value is rounded once to
// the nearest binary32, ties to even, with gradual underflow; too large
// gives an infinity and too small a zero, both with the number's sign.
class numeral {
public:
  explicit numeral(bool real) : real_(real) {}

  // The next character, where the caller knows when compiled whether it
  // is a real's. False, and nothing more is taken, at the first character
  // that cannot belong to the value: it is then malformed whatever follows.
  template <bool real>
  bool add_as(int c);
  // The digits that stand first at [p, end), taken as add_as would take
  // them, a run at a time (an integer's magnitude held in a register
  // meanwhile): past the last one. Where more than digits were taken
  // before, none.
  template <bool real>
  const char* add_digits(const char* p, const char* end);
  // The next characters, each taken as add_as takes it.
  bool add(std::string_view piece) {
    for (const char c : piece)
      if (!(real_ ? add_as<true>(static_cast<unsigned char>(c))
                  : add_as<false>(static_cast<unsigned char>(c))))
        return false;
    return true;
  }

  // After the last character; asking does not end the value.
  int32_value integer() const {
    if (real_ || at_ != state::mantissa) return {0, number_error::malformed};
    if (w_ > 2147483647u) return {0, number_error::out_of_range};
    const auto m = std::uint32_t(w_);
    return {std::int32_t(negative_ ? 0u - m : m), number_error::none};
  }
  real32_value real() const;

  // Where only digits were taken: their value, any from 2^31 up as 2^31
  // (w_ holds it exactly below that, for an integer and a real alike).
  // Where none were, no_digits.
  static constexpr std::uint32_t no_digits = ~std::uint32_t(0);
  std::uint32_t digits_value() const {
    if (at_ != state::mantissa || point_) return no_digits;
    return std::uint32_t(std::min(w_, past_largest_integer));
  }

  // Significant digits of a long mantissa that are kept. Every decimal
  // midpoint of two neighbouring binary32 values has at most 113
  // significant digits, so these and whether any digit after them is
  // nonzero round exactly as all the digits would.
  static constexpr std::size_t kept_digits = 128;

private:
  enum class state : std::uint8_t {
    begin,          // nothing yet
    sign,           // a sign: a digit, a point or a word must follow
    mantissa,       // digits and at most one point (integers: one digit at least)
    exponent_mark,  // E, e, D or d
    exponent_sign,  // the exponent's sign: a digit must follow
    exponent,       // exponent digits
    word,           // letters of inf, infinity or nan
    malformed,
  };

  // An integer's magnitude is kept until it passes the largest, which is
  // then out of range however many digits follow.
  static constexpr std::uint64_t past_largest_integer = 2147483648u;
  // A real's first significant digits that w holds exactly: 10^19 < 2^64.
  static constexpr std::uint32_t whole_digits = 19;
  // Exponent digits are kept up to far beyond the reach of any binary32.
  static constexpr std::int64_t far_exponent = 1000000000;

  bool refuse() { return at_ = state::malformed, false; }
  // An integer's magnitude `w` and the digit `d` after it.
  static std::uint64_t integer_digit(std::uint64_t w, std::uint32_t d) {
    return w < past_largest_integer ? w * 10 + d : w;
  }
  template <bool real>
  bool in_mantissa(int c);
  [[gnu::cold]] bool in_word(int c);
  template <bool real>
  void digit(std::uint32_t d);
  [[gnu::cold]] void long_digit(std::uint32_t d);
  float rounded_from_text() const;

  bool real_;
  state at_ = state::begin;
  bool negative_ = false;
  bool point_ = false;
  bool exponent_negative_ = false;
  bool nonzero_beyond_ = false;  // a nonzero digit past the kept ones
  std::uint8_t word_size_ = 0;
  std::uint32_t count_ = 0;  // a real's significant digits kept
  // An integer's magnitude, until it passes its largest; a real's
  // significant digits while there are at most nineteen, which are written
  // out to digits_ when a twentieth comes.
  std::uint64_t w_ = 0;
  // The kept digits D stand for D x 10^scale_ (before the exponent).
  std::int64_t scale_ = 0;
  std::int64_t exponent_ = 0;  // saturated far beyond any binary32
  char digits_[kept_digits];
  char word_[8];
};

template <bool real>
[[gnu::always_inline]] inline bool numeral::add_as(int c) {
  if (at_ == state::mantissa) return in_mantissa<real>(c);
  switch (at_) {
  case state::begin:
    if (chars::is_sign(c)) {
      negative_ = chars::is_minus(c);
      at_ = state::sign;
      return true;
    }
    [[fallthrough]];
  case state::sign:
    if (chars::is_digit(c) || (real && chars::is_point(c))) {
      at_ = state::mantissa;
      return in_mantissa<real>(c);
    }
    if (real && chars::is_word_start(c)) {
      at_ = state::word;
      return in_word(c);
    }
    return refuse();
  case state::mantissa: return in_mantissa<real>(c);
  case state::exponent_mark:
    if (chars::is_sign(c)) {
      exponent_negative_ = chars::is_minus(c);
      at_ = state::exponent_sign;
      return true;
    }
    [[fallthrough]];
  case state::exponent_sign:
    at_ = state::exponent;  // a digit must follow: the exponent's test refuses any other
    [[fallthrough]];
  case state::exponent:
    if (!chars::is_digit(c)) return refuse();
    if (exponent_ < far_exponent) exponent_ = exponent_ * 10 + chars::digit_value(c);
    return true;
  case state::word: return in_word(c);
  case state::malformed: return false;
  }
  return false;
}

// Digits, at most one point, and for a real what begins its exponent: a
// mark, or a sign alone.
template <bool real>
[[gnu::always_inline]] inline bool numeral::in_mantissa(int c) {
  if (chars::is_digit(c)) {
    digit<real>(chars::digit_value(c));
    return true;
  }
  if (!real) return refuse();
  switch (chars::kind_of(c)) {
  case chars::kind::point:
    if (point_) return refuse();
    point_ = true;
    return true;
  case chars::kind::exponent_mark: at_ = state::exponent_mark; return true;
  case chars::kind::minus: exponent_negative_ = true; [[fallthrough]];
  case chars::kind::plus: at_ = state::exponent_sign; return true;
  default: return refuse();
  }
}

// Leading zeros are no significant digits; they move a point after them.
template <bool real>
[[gnu::always_inline]] inline void numeral::digit(std::uint32_t d) {
  if (!real) {
    w_ = integer_digit(w_, d);
  } else if (count_ == 0 && d == 0) {
    scale_ -= point_;
  } else if (count_ < whole_digits) {
    w_ = w_ * 10 + d;
    ++count_;
    scale_ -= point_;
  } else {
    long_digit(d);
  }
}

// Quick ways to a value held whole, each for the texts or values that its
// condition names; where it applies it gives what the numeral gives, and
// elsewhere false, and the caller takes the numeral's way.
namespace quick {

// Where binary32 and binary64 operations round once, to their own format;
// elsewhere no quick way rounds, and the standard conversion does.
inline constexpr bool rounds_once = FLT_EVAL_METHOD == 0;

// Eight bytes from p, the first lowest.
inline std::uint64_t load_eight(const char* p) {
  std::uint64_t w = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&w, p, 8);
  } else {
    for (int k = 7; k >= 0; --k) w = (w << 8) | static_cast<unsigned char>(p[k]);
  }
  return w;
}
inline constexpr std::uint64_t ones = 0x0101010101010101u;

// Digit words. The 1 to 8 digits at p (eight bytes readable) as a word of
// digit values, the first digit in the lowest byte and zeros before it, so
// that the word reads as eight digits; a byte that is no digit becomes one
// above 9, which holds for the class table's digits alone:
constexpr bool digits_are_the_tables() {
  for (int b = 0; b < 256; ++b)
    if (chars::is_digit(b) != ((unsigned(b) ^ unsigned(chars::zero)) < 10u)) return false;
  return true;
}
static_assert(digits_are_the_tables());
[[gnu::always_inline]] inline std::uint64_t digit_word(const char* p, std::size_t size) {
  return (load_eight(p) ^ (ones * chars::zero)) << (8 * (8 - size));
}
// The top bit of each byte of a digit word that is above 9 (no sum carries
// into the next byte): none where all eight are digits.
constexpr std::uint64_t above_nine(std::uint64_t d) {
  return (((d & (ones * 0x7f)) + ones * (0x80 - 10)) | d) & (ones * 0x80);
}
// A digit word's value, or false when a byte of it is above 9.
[[gnu::always_inline]] inline bool word_value(std::uint64_t d, std::uint32_t& value) {
  if (above_nine(d)) return false;
  // Pairs, then fours, then all eight.
  d = (d * 10 + (d >> 8)) & 0x00ff00ff00ff00ffu;
  d = (d * 100 + (d >> 16)) & 0x0000ffff0000ffffu;
  value = std::uint32_t((d * 10000 + (d >> 32)) & 0xffffffffu);
  return true;
}

// What each byte may be in a number, one bit each: a sign (and a minus,
// so that the low two bits are 1 for a sign, 3 for a minus), a digit, the
// point, an exponent mark.
enum : std::uint8_t { sign_bit = 1, minus_bit = 2, digit_bit = 4, point_bit = 8, mark_bit = 16 };
inline constexpr std::array<std::uint8_t, 256> shape_of = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    t[std::size_t(b)] =
        std::uint8_t((chars::is_sign(b) ? sign_bit : 0) | (chars::is_minus(b) ? minus_bit : 0) |
                     (chars::is_digit(b) ? digit_bit : 0) | (chars::is_point(b) ? point_bit : 0) |
                     (chars::is_exponent_mark(b) ? mark_bit : 0));
  return t;
}();
[[gnu::always_inline]] inline unsigned sign_of(char c) {
  return shape_of[static_cast<unsigned char>(c)] & (sign_bit | minus_bit);
}

// An integer of an optional sign and 1 to 8 digits (eight bytes readable
// after the sign): its digit word and whether it is negative; its value is
// the word's, when word_value finds one. False for any other text.
[[gnu::always_inline]] inline bool integer_word(const char* p, std::size_t size,
                                                std::uint64_t& word, unsigned& negative) {
  const unsigned s = sign_of(p[0]);
  negative = s >> 1;
  const std::size_t digits = size - (s & 1);
  if (digits - 1 >= 8) return false;
  word = digit_word(p + (s & 1), digits);
  return true;
}

// The powers of ten from 10^0: exact up to 10^22 in binary64 (5^22 < 2^53),
// 10^10 in binary32 (5^10 < 2^24) and 10^9 in 32 bits.
template <class T, std::size_t n>
inline constexpr std::array<T, n> tens = [] {
  std::array<T, n> t{};
  T p = 1;
  for (T& x : t) x = p, p *= 10;
  return t;
}();

// m x 10^q rounded to the nearest binary32, where one of two ways finds it:
//  - m up to 2^24 and q from -10 to 10 (5^10 < 2^24): both are binary32
//    values exactly, and one IEEE multiply or divide rounds once.
//  - Otherwise q from -22 to 22 (10^q exact in binary64): m's binary64 m'
//    is within 2^-53 of m (relative), and r = m' times or divided by 10^q
//    within 2^-53 more, so |r - x| < 2.01 units of r's last place. Each
//    binary32 midpoint of r's binade is a binary64 whose 29 bits below the
//    binary32's are exactly 2^28; when r's are more than 3 units from that,
//    no midpoint lies between x and r, and rounding r to binary32 gives x's
//    rounding. r is 10^-22 or more, far above binary32's subnormals; from
//    2^128 on, both round to an infinity.
[[gnu::always_inline]] inline bool far_from_midpoints(std::uint64_t m, std::int64_t q, float& out) {
  if (q < -22 || q > 22) return false;
  const auto& ten = tens<double, 23>;
  const double r = q >= 0 ? double(m) * ten[std::size_t(q)] : double(m) / ten[std::size_t(-q)];
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(r);
  const std::uint64_t below = bits & ((std::uint64_t(1) << 29) - 1);
  if (below - ((std::uint64_t(1) << 28) - 3) <= 6) return false;
  out = float(r);
  return true;
}
[[gnu::always_inline]] inline bool binary32(std::uint64_t m, std::int64_t q, float& out) {
  if (!rounds_once) return false;
  if (m > (std::uint64_t(1) << 24) || std::uint64_t(q + 10) > 20)
    return far_from_midpoints(m, q, out);
  const auto& ten = tens<float, 11>;
  out = q < 0 ? float(m) / ten[std::size_t(-q)] : float(m) * ten[std::size_t(q)];
  return true;
}

// A real of the %e shape: an optional sign, a digit, the point, 1 to 15
// digits, E, e, D or d, a sign and two digits (eight bytes readable after
// its first digit). e_words takes it apart: its mantissa's first eight
// digits (the point after the first dropped) and the rest as two digit
// words, and here the rest of what it says; e_value is its binary32 from
// the two words' values, where binary32 finds it.
struct e_real {
  std::size_t fraction;  // the digits after the point
  int exponent;
  bool negative;
};
[[gnu::always_inline]] inline bool e_words(const char* p, std::size_t size, e_real& r,
                                           std::uint64_t* words) {
  const auto shape = [](char c) { return unsigned(shape_of[static_cast<unsigned char>(c)]); };
  const unsigned s = sign_of(p[0]);
  const char* q = p + (s & 1);
  const std::size_t n = size - (s & 1);
  if (n - 7 > 21 - 7) return false;
  const std::size_t k = n - 6;
  const unsigned exponent_sign = shape(q[n - 3]);
  if (((shape(q[n - 2]) & shape(q[n - 1]) & digit_bit) | (shape(q[1]) & point_bit) |
       (shape(q[n - 4]) & mark_bit) | (exponent_sign & sign_bit)) !=
      (digit_bit | point_bit | mark_bit | sign_bit))
    return false;
  const std::uint64_t head = (load_eight(q + 1) & ~std::uint64_t(0xff)) | std::uint8_t(q[0]);
  words[0] = (head ^ (ones * chars::zero)) << (8 * (7 - std::min<std::size_t>(k, 7)));
  words[1] = k > 7 ? digit_word(q + 9, k - 7) : 0;
  const int e = 10 * (static_cast<unsigned char>(q[n - 2]) - chars::zero) +
                (static_cast<unsigned char>(q[n - 1]) - chars::zero);
  r = {k, exponent_sign & minus_bit ? -e : e, s == 3};
  return true;
}
[[gnu::always_inline]] inline bool e_value(const e_real& r, const std::uint32_t* values,
                                           float& out) {
  const std::uint64_t mantissa =
      r.fraction > 7 ? std::uint64_t(values[0]) * tens<std::uint32_t, 9>[r.fraction - 7] + values[1]
                     : values[0];
  float f = 0;
  if (mantissa != 0 && !binary32(mantissa, r.exponent - std::int64_t(r.fraction), f)) return false;
  out = r.negative ? -f : f;
  return true;
}

}  // namespace quick

template <bool real>
[[gnu::always_inline]] inline const char* numeral::add_digits(const char* p, const char* end) {
  if (at_ != state::begin && (at_ != state::mantissa || point_)) return p;
  const char* const first = p;
  if constexpr (real) {
    for (; p < end && chars::is_digit(*p); ++p) digit<true>(chars::digit_value(*p));
  } else {
    // An integer's first 1 to 7 digits, where eight bytes are held: at
    // once, as a digit word.
    if (at_ == state::begin && end - p >= 8) {
      const std::uint64_t d = quick::digit_word(p, 8);
      const std::uint64_t no_digit = quick::above_nine(d);
      const std::size_t n = no_digit == 0 ? 8 : std::size_t(std::countr_zero(no_digit)) / 8;
      std::uint32_t value = 0;
      if (n == 0) return p;
      if (n < 8 && quick::word_value(d << (8 * (8 - n)), value)) {
        w_ = value;
        at_ = state::mantissa;
        return p + n;
      }
    }
    std::uint64_t w = w_;
    for (; p < end && chars::is_digit(*p); ++p) w = integer_digit(w, chars::digit_value(*p));
    w_ = w;
  }
  if (p != first) at_ = state::mantissa;
  return p;
}

// The same given the whole text: the value's characters, and no more
// (`readable`, the bytes readable from its first, is not needed).
int32_value to_int32(std::string_view text, std::size_t readable = 0);
real32_value to_real32(std::string_view text, std::size_t readable = 0);
