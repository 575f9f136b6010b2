// Private to the plot writer and the tests of the fields: corner_fields, in
// line in the writer's loop, where a call, and the loading of the constants
// on every call, would cost about a fifth of the record. It brings SSE2
// intrinsics with it; every other includer wants convert/plot_fields.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/plot_fields.h"

#if defined(TRI2TEC_SSE2_FIELDS)
#include <emmintrin.h>
#endif

#if defined(TRI2TEC_SSE2_FIELDS)

// Eight sixteen-bit lanes of k, hidden from the optimiser: it would turn a
// multiply by a known constant into a chain of shifts and adds, four or five
// instructions where the multiply is one.
inline __m128i multiplier(short k) {
  __m128i v = _mm_set1_epi16(k);
  asm("" : "+x"(v));
  return v;
}

// The fields of four corners below 10^7, in lanes 0 to 3 of n: the steps
// of the integer field's digit split and blanking, lane by lane. After the
// first split every part is below 10^4, so 16-bit multiplies do the rest:
// x / 100 is (x 5243) >> 19 and y / 10 is (y 6554) >> 16 in those ranges.
// Corners 0 and 1 come out in `first`, corners 2 and 3 in `second`.
inline void four_corner_fields(__m128i n, __m128i& first, __m128i& second) {
  const __m128i by_10000 = _mm_set1_epi32(int(0xd1b71759u));  // and >> 45
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(n, by_10000), 45);
  const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), by_10000), 45);
  const __m128i high = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
  const __m128i low = _mm_sub_epi32(n, _mm_madd_epi16(high, _mm_set1_epi32(10000)));
  // Sixteen-bit lanes: the high and the low four digits of each corner.
  const __m128i four = _mm_packs_epi32(high, low);
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(four, _mm_set1_epi16(5243)), 3);
  const __m128i units = _mm_sub_epi16(four, _mm_mullo_epi16(hundreds, multiplier(100)));
  // The two-digit parts in field order, four to a corner.
  const __m128i high_pairs = _mm_unpacklo_epi16(hundreds, units);
  const __m128i low_pairs = _mm_unpackhi_epi16(hundreds, units);
  const auto characters = [](__m128i two) {
    // y + 256 (y - 10 t) for t = y / 10: the tens byte, then the ones byte.
    const __m128i tens = _mm_mulhi_epu16(two, _mm_set1_epi16(6554));
    const __m128i digits =
        _mm_add_epi16(_mm_slli_epi16(two, 8), _mm_mullo_epi16(tens, multiplier(1 - 2560)));
    // Leading zeros as blanks: (x - 1) & ~x has the bits below the lowest one
    // bit of x, so every byte below the first nonzero digit whole and at most
    // bits 0 to 2 of that digit's byte; bit 4 of each byte tells '0' from ' '.
    // Bit 56 keeps the last digit, also for zero.
    const __m128i x = _mm_or_si128(digits, _mm_set1_epi64x(std::int64_t(1) << 56));
    const __m128i below = _mm_andnot_si128(x, _mm_sub_epi64(x, _mm_set1_epi64x(1)));
    return _mm_xor_si128(_mm_add_epi8(digits, _mm_set1_epi8('0')),
                         _mm_and_si128(below, _mm_set1_epi8(0x10)));
  };
  first = characters(_mm_unpacklo_epi32(high_pairs, low_pairs));
  second = characters(_mm_unpackhi_epi32(high_pairs, low_pairs));
}

// A sign bit in each lane of four corners that has more than seven digits
// or is negative: the corners four_corner_fields cannot take.
inline __m128i not_seven_digits(__m128i n) {
  return _mm_or_si128(n, _mm_cmpgt_epi32(n, _mm_set1_epi32(9999999)));
}

#endif

// The corners of a cell as one connectivity record's fields: each a blank
// and n in node_number_width characters (as integer_field), 3 x 8 in all.
inline void corner_fields(const std::int32_t corner[3], char* out) {
  static_assert(1 + node_number_width == 8, "a corner is one word");
#if defined(TRI2TEC_SSE2_FIELDS)
  const __m128i n = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(corner)),
                                       _mm_cvtsi32_si128(corner[2]));
  // Seven digits or fewer, the common case: all three at once.
  if (_mm_movemask_ps(_mm_castsi128_ps(not_seven_digits(n))) == 0) {
    __m128i first, third;
    four_corner_fields(n, first, third);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), third);
    return;
  }
#endif
  corner_fields_one_by_one(corner, out);
}

// The connectivity records of `count` cells, one after another from `out`:
// each the corner fields of a cell and CR LF, connectivity_record_length
// characters. Four cells at a time where all twelve corners have seven
// digits or fewer: twelve corners fill three sets of four lanes, where a
// record at a time leaves one lane of four idle.
inline constexpr std::size_t connectivity_record_length = corner_fields_width + 2;

inline void connectivity_record(const std::int32_t corner[3], char* out) {
  corner_fields(corner, out);
  std::memcpy(out + corner_fields_width, "\r\n", 2);
}

inline void connectivity_records(const std::int32_t* corner, std::size_t count, char* out) {
  constexpr std::size_t length = connectivity_record_length;
#if defined(TRI2TEC_SSE2_FIELDS)
  static_assert(length == 26, "the stores below place the fields");
  for (; count >= 4; count -= 4, corner += 12, out += 4 * length) {
    const auto load = [](const std::int32_t* at) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    const __m128i a = load(corner), b = load(corner + 4), c = load(corner + 8);
    // Twelve corners from 0 to 2^23 - 1, the nodes of any mesh the store
    // holds today, are seven digits or fewer: one test for all twelve. The
    // rest take the way of a record at a time.
    const __m128i any = _mm_or_si128(a, _mm_or_si128(b, c));
    const __m128i fits = _mm_cmpeq_epi32(_mm_srli_epi32(any, 23), _mm_setzero_si128());
    if (_mm_movemask_epi8(fits) != 0xffff) {
      for (std::size_t k = 0; k < 4; ++k) connectivity_record(corner + 3 * k, out + k * length);
      continue;
    }
    // Corner i of the four cells goes to 8 i + 2 (i / 3): the fields of a
    // cell, then its line end.
    __m128i f01, f23, f45, f67, f89, f1011;
    four_corner_fields(a, f01, f23);
    four_corner_fields(b, f45, f67);
    four_corner_fields(c, f89, f1011);
    const auto store = [&](std::size_t at, __m128i two) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), two);
    };
    const auto store_apart = [&](std::size_t at, __m128i two) {  // a line end between the two
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), two);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at + 10), _mm_unpackhi_epi64(two, two));
    };
    store(0, f01);
    store_apart(16, f23);
    store(34, f45);
    store(52, f67);
    store_apart(68, f89);
    store(86, f1011);
    const auto line_end = [&](std::size_t at) { std::memcpy(out + at, "\r\n", 2); };
    line_end(24);
    line_end(50);
    line_end(76);
    line_end(102);
  }
#endif
  for (; count > 0; --count, corner += 3, out += length) connectivity_record(corner, out);
}
