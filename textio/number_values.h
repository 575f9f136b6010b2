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

#include <cstddef>
#include <cstdint>
#include <string_view>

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
  bool add(int c);
  bool add(std::string_view piece) {
    for (const char c : piece)
      if (!add(static_cast<unsigned char>(c))) return false;
    return true;
  }

  // After the last character; asking does not end the value.
  int32_value integer() const;
  real32_value real() const;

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

  bool refuse() { return at_ = state::malformed, false; }
  bool begin(int c);
  bool after_sign(int c);
  bool in_mantissa(int c);
  bool in_exponent(int c);
  bool in_word(int c);
  void digit(std::uint32_t d);
  bool exact_quotient(float& out) const;
  float rounded_from_text() const;

  bool real_;
  state at_ = state::begin;
  bool negative_ = false;
  bool point_ = false;
  bool exponent_negative_ = false;
  bool nonzero_beyond_ = false;  // a nonzero digit past the kept ones
  std::uint8_t word_size_ = 0;
  std::uint32_t count_ = 0;  // significant digits kept
  // The first significant digits, while they fit: an integer's magnitude,
  // saturated just above its largest, or a real's first nineteen.
  std::uint64_t w_ = 0;
  // The kept digits D stand for D x 10^scale_ (before the exponent).
  std::int64_t scale_ = 0;
  std::int64_t exponent_ = 0;  // saturated far beyond any binary32
  char digits_[kept_digits];
  char word_[8];
};

// The same given the whole text: the value's characters, and no more.
// (`readable`, the bytes that may be read from the text's first, is not
// needed by the scanner; it is kept for callers that know it.)
int32_value to_int32(std::string_view text, std::size_t readable);
real32_value to_real32(std::string_view text, std::size_t readable);
inline int32_value to_int32(std::string_view text) { return to_int32(text, text.size()); }
inline real32_value to_real32(std::string_view text) { return to_real32(text, text.size()); }
