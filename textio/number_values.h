// Number values: the characters of one value in, a 32-bit integer or a
// binary32 real (or the reason there is none) out. Nothing here reports or
// exits.
//
// The rules that live here, each once:
// - which texts are integers and reals: `numeral`, the one scanner of a
//   number's characters, a step for each state. It gathers what the text
//   says (sign, digits, point, exponent) and decides nothing of rounding.
// - how a real rounds: `numeral::real`, from what the scanner gathered.
// What a digit is comes from the class table. Separators and repeat counts
// are the list grammar's: a value arrives here without them.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>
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

  // The next character. False, and nothing more is taken, at the first
  // character that cannot belong to the value: it is then malformed
  // whatever follows.
  bool add(int c) { return real_ ? add_as<true>(c) : add_as<false>(c); }
  // The same, where the caller knows when compiled whether it is a real's.
  template <bool real>
  bool add_as(int c);
  bool add(std::string_view piece) {
    for (const char c : piece)
      if (!add(static_cast<unsigned char>(c))) return false;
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

  // Where only digits were taken: their value as a count, saturated just
  // above `largest`. Where none were, no_count.
  static constexpr std::uint32_t no_count = ~std::uint32_t(0);
  std::uint32_t count(std::uint32_t largest) const {
    if (at_ != state::mantissa) return no_count;
    if (real_ && count_ > 9) return largest + 1;  // 10^9 and more
    return std::uint32_t(std::min(w_, std::uint64_t(largest) + 1));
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
  template <bool real>
  bool in_mantissa(int c);
  [[gnu::cold]] bool in_word(int c);
  template <bool real>
  void digit(std::uint32_t d);
  [[gnu::cold]] void long_digit(std::uint32_t d);
  bool exact_quotient(float& out) const;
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
    if (w_ < past_largest_integer) w_ = w_ * 10 + d;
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

// m x 10^q rounded to the nearest binary32 where m (at most 2^24) and 10^q
// (q from -10 to 10: 5^10 < 2^24) are binary32 values exactly, as one IEEE
// multiply or divide rounds once; false otherwise, or where float arithmetic
// may be carried out wider and round twice.
[[gnu::always_inline]] inline bool exact_binary32_product(std::uint64_t m, std::int64_t q,
                                                          float& out) {
#if FLT_EVAL_METHOD == 0
  static constexpr float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                     1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  if (m > (std::uint64_t(1) << 24) || q < -10 || q > 10) return false;
  out = q < 0 ? float(m) / powers[-q] : float(m) * powers[q];
  return true;
#else
  (void)m, (void)q, (void)out;
  return false;
#endif
}

// The same given the whole text: the value's characters, and no more
// (`readable`, the bytes readable from its first, is not needed).
int32_value to_int32(std::string_view text, std::size_t readable = 0);
real32_value to_real32(std::string_view text, std::size_t readable = 0);
