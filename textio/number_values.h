// Number values: the text of one value in, a 32-bit integer or a binary32
// real (or the reason there is none) out. Nothing here reports or exits.
//
// The rules that live here, each in one place:
// - which texts are integers and reals: `numeral::scan`, the one scanner of
//   a numeral's text, for a value held whole and for one taken a piece at a
//   time alike. It gathers what the text says (sign, digits, point,
//   exponent) and decides nothing of rounding.
// - how a real rounds: `numeral::real`, once, from what the scanner
//   gathered: an exact quick way where one applies, the exact way otherwise.
// Separators and repeat counts are the list grammar's: a value arrives here
// without them.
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

// The text of one number, taken whole or a piece at a time; memory stays
// bounded however long the value runs.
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

  // The next piece of the text. False, and nothing more is taken, at the
  // first character that cannot belong to the value: the value is then
  // malformed whatever follows. `readable`: the bytes that can be read from
  // the piece's first on, its own and any after it (which are never taken):
  // with eight of them, digits are taken eight at a time.
  bool add(std::string_view piece) { return add(piece, piece.size()); }
  bool add(std::string_view piece, std::size_t readable) {
    return real_ ? scan<true>(g_, k_, piece, readable) : scan<false>(g_, k_, piece, readable);
  }

  // After the last piece; asking does not end the value.
  int32_value integer() const { return integer_of(g_); }
  real32_value real() const;

  // Significant digits of a long mantissa that are kept. Every decimal
  // midpoint of two neighbouring binary32 values has at most 113
  // significant digits, so these and whether any digit after them is
  // nonzero round exactly as all the digits would.
  static constexpr std::size_t kept_digits = 128;

  // The most digits that w holds exactly: 10^19 < 2^64.
  static constexpr std::uint32_t whole_digits = 19;

  // The scanner's first step for a value held whole, which most integers
  // need alone: whether the `size` bytes at `at` are one to eight digits,
  // with eight bytes readable from `at` (`readable`); their value. And the
  // same step for two such values at once.
  static bool digits_alone(const char* at, std::size_t size, std::size_t readable,
                           std::uint32_t& value);
  static bool digits_alone(std::string_view a, std::size_t readable_a, std::string_view b,
                           std::size_t readable_b, std::uint32_t& value_a, std::uint32_t& value_b);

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

  // What the scanner has gathered and the quick ways of rounding read, kept
  // apart from the rest, so that a value read whole keeps it in registers.
  struct gathered {
    state at = state::begin;
    bool negative = false;
    bool point = false;
    bool exponent_negative = false;
    bool long_mantissa = false;  // more significant digits than w holds
    std::uint32_t taken = 0;     // digits taken into w on the quick way, leading zeros too
    // The mantissa, while it has at most 19 significant digits: w x 10^-frac.
    std::uint64_t w = 0;
    std::int64_t frac = 0;      // digits of w after the point, leading zeros included
    std::int64_t exponent = 0;  // saturated far beyond any binary32
  };
  // What only a long mantissa, or a word, needs.
  struct kept {
    std::int64_t point_at = 0;    // a long mantissa is 0.digits x 10^point_at
    std::uint32_t count = 0;      // digits kept
    bool nonzero_beyond = false;  // a nonzero digit past the kept ones
    std::uint8_t word_size = 0;
    char digits[kept_digits];
    char word[8];
  };

  template <bool real>
  static bool scan(gathered& g, kept& k, std::string_view piece, std::size_t readable);
  static bool word_letter(kept& k, char c);
  struct after_digit {
    std::uint64_t w;
    std::int64_t frac;
    bool long_mantissa;
  };
  static after_digit digit_beyond(kept& k, std::uint64_t w, std::int64_t frac, bool point,
                                  bool long_mantissa, std::uint32_t d);
  static int32_value integer_of(const gathered& g) {
    if (g.at != state::mantissa) return {0, number_error::malformed};
    if (g.long_mantissa || g.w > 2147483647u) return {0, number_error::out_of_range};
    const auto m = std::uint32_t(g.w);
    return {std::int32_t(g.negative ? 0u - m : m), number_error::none};
  }
  static real32_value rounded(const gathered& g, const kept& k);
  static float rounded_exactly(const kept& k, bool long_mantissa, std::uint64_t w,
                               std::int64_t frac, std::int64_t exponent);
  friend real32_value to_real32(std::string_view text, std::size_t readable);
  friend int32_value to_int32(std::string_view text, std::size_t readable);

  bool real_;
  gathered g_;
  kept k_;
};

namespace numeral_detail {
inline constexpr std::uint64_t zeros = 0x3030303030303030u;
// The least w of nineteen digits, 10^18: below it, one more digit fits.
inline constexpr std::uint64_t nineteen_digits = 1000000000000000000u;
inline constexpr std::uint32_t powers_of_ten[] = {1,      10,      100,      1000,     10000,
                                                  100000, 1000000, 10000000, 100000000};
// Eight digit values (bytes 0 to 9, the first digit lowest) as one number.
inline std::uint32_t eight_digit_value(std::uint64_t w) {
  w = w * 10 + (w >> 8);
  w = (((w & 0x000000ff000000ffu) * 0x000f424000000064u) +
       (((w >> 16) & 0x000000ff000000ffu) * 0x0000271000000001u)) >>
      32;
  return std::uint32_t(w);
}
// Of eight bytes less '0' each, those that are no digit, by their top bit:
// a byte above 9, or one that borrowed.
inline std::uint64_t no_digits(std::uint64_t w) {
  return ((w + 0x7676767676767676u) | w) & 0x8080808080808080u;
}
// How many of them, the first lowest, are digits before the first that is not.
inline unsigned leading_digits(std::uint64_t w) {
  const std::uint64_t odd = no_digits(w);
  return odd ? unsigned(std::countr_zero(odd)) / 8 : 8;
}
// The eight bytes at `at` less '0' each, as digit values with the `size`
// that stand there moved to the top of the word: the bytes after them drop
// out, and zeros stand in for them as leading zeros. A byte that is no digit
// comes out above 9, or borrows and does.
inline std::uint64_t top_digits(const char* at, std::size_t size) {
  std::uint64_t x;
  std::memcpy(&x, at, 8);
  const unsigned unused = 8 * unsigned(8 - size);
  return (x << unused) - (zeros << unused);
}

#if defined(TRI2TEC_SSE2_CLASSES)
// Sixteen digit values (bytes 0 to 9), the first digit lowest, as two
// numbers of eight digits: each step a multiply-add of neighbouring lanes,
// the first of them times 10, 100 or 10^4, making two, four and eight
// digits to a lane.
inline void eight_digit_values(__m128i d, std::uint32_t& first, std::uint32_t& second) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i by_10 = _mm_set1_epi32(10 | 1 << 16);
  const __m128i two = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(d, zero), by_10),
                                      _mm_madd_epi16(_mm_unpackhi_epi8(d, zero), by_10));
  const __m128i four = _mm_madd_epi16(two, _mm_set1_epi32(100 | 1 << 16));
  const __m128i eight =
      _mm_madd_epi16(_mm_packs_epi32(four, four), _mm_set1_epi32(10000 | 1 << 16));
  first = std::uint32_t(_mm_cvtsi128_si32(eight));
  second = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(eight, 4)));
}

// The rest of a mantissa where it stands in the sixteen bytes at `at`, all
// of them in the piece (digits, and a point if none came before), and ends
// there, so that a character that is neither follows: its digits taken into
// w with zeros after them to make sixteen, which are as many more digits
// after the point. Its characters as `length`. False, having changed
// nothing, otherwise.
inline bool sixteen_digit_mantissa(const char* at, bool& point, std::uint64_t& w,
                                   std::uint32_t& taken, std::int64_t& frac, unsigned& length) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i d = _mm_sub_epi8(bytes, _mm_set1_epi8(chars::zero));
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const unsigned digits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(d, nine), nine)));
  const unsigned points =
      unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(chars::point_char))));
  const unsigned e = unsigned(std::countr_zero(~(digits | points) | 0x10000u));
  if (e >= 16) return false;
  const unsigned in_point = points & ((1u << e) - 1);
  if (in_point & (in_point - (point ? 0 : 1))) return false;  // a second point: malformed
  unsigned m = e;                                             // digits
  if (in_point) {
    // The digits after the point moved down one lane, over it.
    const unsigned p = unsigned(std::countr_zero(in_point));
    const __m128i before = _mm_cmpgt_epi8(_mm_set1_epi8(char(p)), lane);
    d = _mm_or_si128(_mm_and_si128(before, d), _mm_andnot_si128(before, _mm_srli_si128(d, 1)));
    --m;
    frac += std::int64_t(m - p);
    point = true;
  } else if (point) {
    frac += m;
  }
  d = _mm_and_si128(d, _mm_cmpgt_epi8(_mm_set1_epi8(char(m)), lane));
  std::uint32_t high, low;
  eight_digit_values(d, high, low);
  w = w * 10000000000000000u + std::uint64_t(high) * 100000000u + low;
  taken += 16;
  frac += 16 - m;
  length = e;
  return true;
}
#endif
}  // namespace numeral_detail

[[gnu::always_inline]] inline bool numeral::digits_alone(const char* at, std::size_t size,
                                                         std::size_t readable,
                                                         std::uint32_t& value) {
  using namespace numeral_detail;
  if constexpr (std::endian::native != std::endian::little) return false;
  if (size - 1 >= 8 || readable < 8) return false;  // (size 0 wraps round)
  const std::uint64_t x = top_digits(at, size);
  if (no_digits(x) != 0) return false;
  value = eight_digit_value(x);
  return true;
}

[[gnu::always_inline]] inline bool numeral::digits_alone(std::string_view a, std::size_t readable_a,
                                                         std::string_view b, std::size_t readable_b,
                                                         std::uint32_t& value_a,
                                                         std::uint32_t& value_b) {
#if defined(TRI2TEC_SSE2_CLASSES)
  using namespace numeral_detail;
  if (a.size() - 1 >= 8 || b.size() - 1 >= 8 || readable_a < 8 || readable_b < 8) return false;
  // The two words side by side: digits in every lane, or no value.
  const __m128i d = _mm_set_epi64x(std::int64_t(top_digits(b.data(), b.size())),
                                   std::int64_t(top_digits(a.data(), a.size())));
  const __m128i nine = _mm_set1_epi8(9);
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(d, nine), nine)) != 0xffff) return false;
  eight_digit_values(d, value_a, value_b);
  return true;
#else
  return digits_alone(a.data(), a.size(), readable_a, value_a) &&
         digits_alone(b.data(), b.size(), readable_b, value_b);
#endif
}

// The scanner's states are places in the code below; a piece that ends
// leaves the place it stopped at in g.at, and the next piece starts there.
// The mantissa's digits go into a 64-bit w while it can hold them, eight at
// a time where eight bytes can be read.
template <bool real>
[[gnu::always_inline]] inline bool numeral::scan(gathered& g, kept& k, std::string_view piece,
                                                 std::size_t readable) {
  using namespace numeral_detail;
  const char* const t = piece.data();
  const std::size_t n = piece.size();
  std::size_t i = 0;
  std::uint64_t w = g.w;
  std::uint32_t taken = g.taken;
  std::int64_t frac = g.frac;
  bool point = g.point;
  const auto stop = [&](state s) {
    g.at = s;
    g.w = w;
    g.taken = taken;
    g.frac = frac;
    g.point = point;
    return true;
  };
  const auto refuse = [&] {
    g.at = state::malformed;
    return false;
  };
  // An optional sign, the number's or its exponent's.
  const auto take_sign = [&](bool& negative) {
    switch (chars::kind_of(t[i])) {
    case chars::kind::minus: negative = true; [[fallthrough]];
    case chars::kind::plus: ++i; break;
    default: break;
    }
  };

  switch (g.at) {
  case state::begin: break;
  case state::sign: goto after_sign;
  case state::mantissa: goto mantissa;
  case state::exponent_mark: goto exponent_mark;
  case state::exponent_sign: goto exponent_first;
  case state::exponent: goto exponent;
  case state::word: goto word;
  case state::malformed: return false;
  }

  if (i == n) return true;
  take_sign(g.negative);
after_sign:
  if (i == n) return stop(state::sign);
  if (const chars::kind first = chars::kind_of(t[i]); first == chars::kind::digit) {
    // A real's mantissa in the exponent form opens with one digit and the
    // point: the rest of it is then taken in one step, below.
    if constexpr (real) {
      if (n - i > 2 && chars::is_point(t[i + 1])) {
        w = std::uint32_t(static_cast<unsigned char>(t[i])) - std::uint32_t(chars::zero);
        taken = 1;
        point = true;
        i += 2;
      }
    }
    goto mantissa;
  } else if constexpr (real) {
    if (first == chars::kind::point) goto mantissa;
    if (first == chars::kind::word_start) goto word;
  }
  return refuse();

mantissa:
  if constexpr (std::endian::native == std::endian::little) {
    if (taken == 0) {
      // The commonest value: the rest of the piece is one to eight digits,
      // taken in one step.
      std::uint32_t v;
      if (digits_alone(t + i, n - i, readable - i, v)) {
        w = v;
        taken = unsigned(n - i);
        if (point) frac += std::int64_t(n - i);
        i = n;
        return stop(state::mantissa);
      }
    }
  }
  for (;;) {
    if constexpr (std::endian::native == std::endian::little) {
#if defined(TRI2TEC_SSE2_CLASSES)
      // The rest of a real's mantissa, up to fifteen characters, where the
      // piece holds sixteen and goes on after the mantissa (as with an
      // exponent): in one step. Where the piece is shorter, eight digits at a
      // time below cost less.
      if constexpr (real) {
        if (taken <= 3 && n - i >= 16) {
          unsigned length;
          if (sixteen_digit_mantissa(t + i, point, w, taken, frac, length)) {
            i += length;
            goto after_digits;
          }
        }
      }
#endif
      if (readable - i >= 8 && taken + 8 <= whole_digits) {
        std::uint64_t x;
        std::memcpy(&x, t + i, 8);
        x -= zeros;
        const unsigned m = std::min<unsigned>(leading_digits(x), unsigned(n - i));
        if (m > 0) {
          // The m digits moved to the top: zeros stand in for the rest.
          if (m < 8) x <<= 8 * (8 - m);
          w = w * powers_of_ten[m] + eight_digit_value(x);
          taken += m;
          if (point) frac += m;
          i += m;
          if (m == 8) continue;
        }
        if (i == n) return stop(state::mantissa);
        goto after_digits;
      }
    }
    if (i == n) return stop(state::mantissa);
    {
      const std::uint32_t d =
          std::uint32_t(static_cast<unsigned char>(t[i])) - std::uint32_t(chars::zero);
      if (d > 9) goto after_digits;
      if (taken < whole_digits) {
        w = w * 10 + d;
        ++taken;
        if (point) ++frac;
      } else if constexpr (!real) {
        // Leading zeros aside, an integer of more digits than w holds is
        // out of range, whatever follows.
        if (w < nineteen_digits)
          w = w * 10 + d;
        else
          g.long_mantissa = true;
      } else {
        const after_digit a = digit_beyond(k, w, frac, point, g.long_mantissa, d);
        w = a.w;
        frac = a.frac;
        g.long_mantissa = a.long_mantissa;
      }
      ++i;
      continue;
    }
  after_digits:
    if constexpr (!real) return refuse();
    switch (chars::kind_of(t[i++])) {
    case chars::kind::point:
      if (point) return refuse();
      point = true;
      continue;
    case chars::kind::exponent_mark: goto exponent_mark;
    case chars::kind::minus: g.exponent_negative = true; goto exponent_first;
    case chars::kind::plus: goto exponent_first;
    default: return refuse();
    }
  }

exponent_mark:
  if (i == n) return stop(state::exponent_mark);
  take_sign(g.exponent_negative);
exponent_first:
  if (i == n) return stop(state::exponent_sign);
  if (!chars::is_digit(t[i])) return refuse();
exponent : {
  std::int64_t e = g.exponent;
  // The commonest exponent: two digits that end the piece.
  if (e == 0 && n - i == 2) {
    const std::uint32_t tens =
        std::uint32_t(static_cast<unsigned char>(t[i])) - std::uint32_t(chars::zero);
    const std::uint32_t units =
        std::uint32_t(static_cast<unsigned char>(t[i + 1])) - std::uint32_t(chars::zero);
    if (tens <= 9 && units <= 9) {
      g.exponent = 10 * tens + units;
      return stop(state::exponent);
    }
  }
  for (; i < n; ++i) {
    const std::uint32_t d =
        std::uint32_t(static_cast<unsigned char>(t[i])) - std::uint32_t(chars::zero);
    if (d > 9) return refuse();
    if (e < 1000000000) e = e * 10 + d;
  }
  g.exponent = e;
  return stop(state::exponent);
}

word:
  for (; i < n; ++i)
    if (!word_letter(k, t[i])) return refuse();
  return stop(state::word);
}

// The same as numeral(false) given the whole text; with `readable` bytes
// readable from its first (its own and more), digits are taken eight at a
// time. In line: it is most of the work on most integers.
[[gnu::always_inline]] inline int32_value to_int32(std::string_view text, std::size_t readable) {
  // The scanner's first step, which most integers need alone.
  std::uint32_t v;
  if (numeral::digits_alone(text.data(), text.size(), readable, v)) return {std::int32_t(v)};
  numeral::gathered g;
  numeral::kept k;
  numeral::scan<false>(g, k, text, readable);
  return numeral::integer_of(g);
}
inline int32_value to_int32(std::string_view text) { return to_int32(text, text.size()); }

// The same as numeral(true) given the whole text.
real32_value to_real32(std::string_view text, std::size_t readable);
inline real32_value to_real32(std::string_view text) { return to_real32(text, text.size()); }
