#include "textio/number_values.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "textio/character_classes.h"

namespace {

float with_sign(float magnitude, bool negative) { return negative ? -magnitude : magnitude; }

}  // namespace

// Past nineteen significant digits, the first kept_digits are kept as
// characters, and of the rest only whether one is nonzero and how far they
// move the point.
void numeral::long_digit(std::uint32_t d) {
  if (count_ == whole_digits) std::to_chars(digits_, digits_ + kept_digits, w_);
  if (count_ < kept_digits) {
    digits_[count_++] = char(chars::zero + int(d));
    scale_ -= point_;
  } else {
    nonzero_beyond_ |= d != 0;
    scale_ += !point_;
  }
}

bool numeral::in_word(int c) {
  if (word_size_ == sizeof word_) return refuse();
  word_[word_size_++] = char(c | 0x20);  // letters only meet the lower-case words
  const std::string_view so_far(word_, word_size_);
  if (std::string_view("infinity").starts_with(so_far) ||
      std::string_view("nan").starts_with(so_far))
    return true;
  return refuse();
}

real32_value numeral::real() const {
  constexpr real32_value bad{0, number_error::malformed};
  if (at_ == state::word) {
    const std::string_view word(word_, word_size_);
    if (word == "inf" || word == "infinity")
      return {with_sign(std::numeric_limits<float>::infinity(), negative_)};
    if (word == "nan") return {with_sign(std::numeric_limits<float>::quiet_NaN(), negative_)};
    return bad;
  }
  if (!real_ || (at_ != state::mantissa && at_ != state::exponent)) return bad;
  // A mantissa without digits, or of zeros alone, is a zero.
  if (count_ == 0) return {with_sign(0.0f, negative_)};
  // The kept digits when they are few, with the power of ten.
  float magnitude = 0;
  if (!(count_ <= whole_digits &&
        quick::binary32(w_, scale_ + (exponent_negative_ ? -exponent_ : exponent_), magnitude)))
    magnitude = rounded_from_text();
  return {with_sign(magnitude, negative_)};
}

// The standard conversion, which is exact and rounds once, of the kept
// digits (and a 1 for the nonzero ones beyond them) with the power of ten.
float numeral::rounded_from_text() const {
  constexpr std::int64_t reach = 1000000;  // well past overflow and underflow either way
  char text[kept_digits + 32];
  char* at = count_ > whole_digits ? std::copy(digits_, digits_ + count_, text)
                                   : std::to_chars(text, text + sizeof text, w_).ptr;
  std::int64_t q = scale_ + (exponent_negative_ ? -exponent_ : exponent_);
  if (nonzero_beyond_) {
    *at++ = char(chars::zero + 1);
    --q;
  }
  const std::int64_t first = q + (at - text) - 1;  // the power of ten of the first digit
  *at++ = chars::exponent_char;
  at = std::to_chars(at, text + sizeof text, std::clamp(q, -reach, reach)).ptr;
  float magnitude = 0;
  const auto [past, error] = std::from_chars(text, at, magnitude, std::chars_format::general);
  (void)past;
  // Out of range leaves the result alone: it is an infinity when the first
  // significant digit stands at or above the units, a zero when below.
  if (error == std::errc::result_out_of_range)
    magnitude = first >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  return magnitude;
}

int32_value to_int32(std::string_view text, std::size_t) {
  numeral n(false);
  n.add(text);
  return n.integer();
}

real32_value to_real32(std::string_view text, std::size_t) {
  numeral n(true);
  n.add(text);
  return n.real();
}
