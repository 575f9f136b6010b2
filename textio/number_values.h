// Number values: the text of one value in, a 32-bit integer or a binary32
// real (or the reason there is none) out. Nothing here reports or exits.
//
// The rules that live here: which texts are integers and reals, and how a
// real rounds. Separators and repeat counts are the list grammar's: a value
// arrives here without them.
#pragma once

#include <bit>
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

struct int32_value {
  std::int32_t value = 0;
  number_error error = number_error::none;
};

struct real32_value {
  float value = 0;
  number_error error = number_error::none;
};

// An optional sign and one or more decimal digits. The magnitude must not
// pass 2147483647 whatever the sign, so -2147483648 is refused.
int32_value to_int32(std::string_view text);

// Eight bytes that should each be a digit value 0 to 9 (a character less
// '0'), the first digit lowest, as one number; false when a byte is no digit.
inline bool eight_digit_value(std::uint64_t w, std::uint32_t& value) {
  // Every byte a digit: no byte above 9, and none that borrowed.
  if ((((w + 0x7676767676767676u) | w) & 0x8080808080808080u) != 0) return false;
  w = w * 10 + (w >> 8);
  w = (((w & 0x000000ff000000ffu) * 0x000f424000000064u) +
       (((w >> 16) & 0x000000ff000000ffu) * 0x0000271000000001u)) >>
      32;
  value = std::uint32_t(w);
  return true;
}

// One to eight digits that stand at `at`, with eight bytes readable from
// there, as one number; false when a byte is no digit.
inline bool padded_digits_value(const char* at, std::size_t digits, std::uint32_t& value) {
  // The digits, first one lowest, moved to the top of the word: the bytes
  // after the text drop out and zeros stand for leading zeros.
  std::uint64_t w;
  std::memcpy(&w, at, sizeof w);
  const unsigned unused = 8 * unsigned(8 - digits);
  w = (w << unused) - (std::uint64_t(0x3030303030303030u) << unused);
  return eight_digit_value(w, value);
}

// The same as to_int32 for a text that lies in a larger buffer, with at
// least eight bytes readable past its end: an integer of up to eight digits
// is then taken eight bytes at once, without a loop. In line, since it is
// most of the work on most integers.
[[gnu::always_inline]] inline int32_value to_int32_padded(std::string_view text) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t magnitude;
    // Most integers have no sign: a text of one to eight characters is
    // tried as digits alone first, and a sign makes that fail. (The sizes
    // are unsigned: an empty text wraps round and is not tried.)
    if (text.size() - 1 < 8 && padded_digits_value(text.data(), text.size(), magnitude))
      return {std::int32_t(magnitude), number_error::none};
    // The first byte is readable even for an empty text, which then has
    // no digits whatever it is.
    const char first = *text.data();
    if (chars::is_sign(first) && text.size() - 2 < 8) {
      if (!padded_digits_value(text.data() + 1, text.size() - 1, magnitude))
        return {0, number_error::malformed};
      return {std::int32_t(chars::is_minus(first) ? 0u - magnitude : magnitude),
              number_error::none};
    }
  }
  return to_int32(text);
}

// An optional sign, then a mantissa of digits with at most one point and an
// optional exponent (E, e, D or d and a signed or unsigned digit run, or a
// bare sign and digits, as in 1.0+5), or inf, infinity or nan in any case.
// The exact decimal value is rounded once to the nearest binary32, ties to
// even, with gradual underflow; too large gives an infinity and too small a
// zero, both with the number's sign.
real32_value to_real32(std::string_view text);

// A number value taken a piece at a time, for a value longer than the
// transfer buffer: every character is judged as it comes, and memory stays
// bounded however long the value runs. It reads as to_int32 or to_real32
// would read the whole text.
class number_in_pieces {
public:
  explicit number_in_pieces(bool real) : real_(real) {}

  // False, and nothing more is taken, at the first character that cannot
  // belong to the value: the value is then malformed whatever follows.
  bool add(std::string_view piece);

  // After the last piece.
  int32_value integer() const;
  real32_value real() const;

  // Digits of a mantissa kept beyond its first nonzero one. Every decimal
  // midpoint of two neighbouring binary32 values has at most 113
  // significant digits, so these and whether any digit after them is
  // nonzero round exactly as all the digits would.
  static constexpr std::size_t kept_digits = 128;

private:
  enum class state : std::uint8_t {
    begin,          // nothing yet
    sign,           // a sign
    mantissa,       // digits and at most one point
    exponent_mark,  // E, e, D or d
    exponent_sign,
    exponent,  // exponent digits
    word,      // letters of inf, infinity or nan
    malformed,
  };
  bool take(char c);
  bool take_digit(std::uint32_t d);

  bool real_;
  state state_ = state::begin;
  bool negative_ = false;
  // Integers: the magnitude, saturated just above the largest.
  std::uint64_t magnitude_ = 0;
  bool any_digit_ = false;
  // Reals: 0.digits x 10^position, the digits from the first nonzero one.
  char digits_[kept_digits];
  std::size_t kept_ = 0;
  bool nonzero_beyond_ = false;
  bool point_ = false;
  std::int64_t position_ = 0;
  bool exponent_negative_ = false;
  std::int64_t exponent_ = 0;  // saturated far beyond any binary32
  char word_[8];
  std::size_t word_size_ = 0;
};
