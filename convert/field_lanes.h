// Four numbers at a time in the lanes of one 128-bit vector: the digit split
// that every number field of the plot file is made from, and the blanks of an
// integer field. Private to the plot fields and their tests.
//
// The lanes are the compiler's vector types, whose operators become the
// target's vector instructions (SSE2 on x86-64, NEON on arm64) or plain code.
// Six operations have no operator that the compiler turns into what SSE2
// does for them in one instruction or in fewer; those six alone are written
// twice, the SSE2 way and as the plain expression.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(TRI2TEC_SIMD_PORTABLE)
#include <emmintrin.h>
#define TRI2TEC_SSE2_LANES 1
#endif

namespace lanes {

static_assert(std::endian::native == std::endian::little,
              "the lanes' bytes are laid out first digit lowest");

using u8x16 [[gnu::vector_size(16)]] = std::uint8_t;
using u16x8 [[gnu::vector_size(16)]] = std::uint16_t;
using u32x4 [[gnu::vector_size(16)]] = std::uint32_t;
using i32x4 [[gnu::vector_size(16)]] = std::int32_t;
using u64x2 [[gnu::vector_size(16)]] = std::uint64_t;
using f32x4 [[gnu::vector_size(16)]] = float;
using f64x2 [[gnu::vector_size(16)]] = double;

template <class V>
V load(const void* from) {
  V v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

// The first eight bytes of v (half = 0) or the last eight (half = 1).
inline void store_half(char* to, u8x16 v, int half) {
  const std::uint64_t eight = u64x2(v)[half];
  std::memcpy(to, &eight, 8);
}

// The operations written twice.
//
// x k in each lane. With SSE2, k is hidden from the optimiser: it would turn
// a multiply by a known constant into a chain of shifts and adds, four or
// five instructions where the multiply is one.
inline u16x8 times(u16x8 x, std::uint16_t k) {
#if defined(TRI2TEC_SSE2_LANES)
  __m128i m = _mm_set1_epi16(short(k));
  asm("" : "+x"(m));
  return x * u16x8(m);
#else
  return x * k;
#endif
}

// x / 100 for x below 10^4, and x / 10 for x below 100, in each lane: with
// SSE2 (x 5243) >> 19 and (x 6554) >> 16, exact in those ranges, a shift
// fewer than the compiler's way for any x.
inline u16x8 hundreds_of(u16x8 x) {
#if defined(TRI2TEC_SSE2_LANES)
  return u16x8(_mm_mulhi_epu16(__m128i(x), _mm_set1_epi16(5243))) >> 3;
#else
  return x / 100;
#endif
}

inline u16x8 tens_of(u16x8 x) {
#if defined(TRI2TEC_SSE2_LANES)
  return u16x8(_mm_mulhi_epu16(__m128i(x), _mm_set1_epi16(6554)));
#else
  return x / 10;
#endif
}

// x k in each lane, for x below 2^16 and k below 2^15.
inline u32x4 small_times(u32x4 x, std::uint16_t k) {
#if defined(TRI2TEC_SSE2_LANES)
  return u32x4(_mm_madd_epi16(__m128i(x), _mm_set1_epi32(k)));
#else
  return x * k;
#endif
}

// Lanes 0 and 1 of x as doubles: the compiler's conversion of two floats
// takes them one at a time.
inline f64x2 widen_low(f32x4 x) {
#if defined(TRI2TEC_SSE2_LANES)
  return _mm_cvtps_pd(__m128(x));
#else
  return f64x2{x[0], x[1]};
#endif
}

// The lanes that are negative, lane k as bit k.
inline int negative_lanes(i32x4 v) {
#if defined(TRI2TEC_SSE2_LANES)
  return _mm_movemask_ps(_mm_castsi128_ps(__m128i(v)));
#else
  const u32x4 sign = u32x4(v) >> 31;
  return int(sign[0] | sign[1] << 1 | sign[2] << 2 | sign[3] << 3);
#endif
}

inline bool any_negative(i32x4 v) { return negative_lanes(v) != 0; }

// The digit split. The eight decimal digits of each of four numbers below
// 2^23, as values 0 to 9, first digit lowest: numbers 0 and 1 in the eight
// bytes of each half of `first`, numbers 2 and 3 in `second`. Each step
// splits a number in two: by 10^4, then by 100 (in 16-bit lanes from there),
// then by 10, where y + 256 (y - 10 t) for t = y / 10 is the tens byte, then
// the ones byte. Each number's two halves stay side by side in its 32-bit
// lane, so that one interleave of hundreds and units lays out two numbers.
inline constexpr std::uint32_t eight_digits_below = 1 << 23;

inline void eight_digits(u32x4 n, u8x16& first, u8x16& second) {
  // n / 10^4 by a float multiply: n is exact as a float, and the factor is
  // rounded up, so a multiple of 10^4 cannot fall short. The factor, 10^-4
  // times 1 + 5 x 10^-8, adds less than 4 x 10^-5 to n / 10^4 below 2^23,
  // and the product rounds by at most 2^-15: n = 10^4 k + 9999 stays below
  // k + 1.
  const f32x4 inverse = f32x4{} + std::bit_cast<float>(std::bit_cast<std::uint32_t>(1e-4f) +
                                                       (1e-4f < 1e-4 ? 1u : 0u));
  const u32x4 high =
      u32x4(__builtin_convertvector(__builtin_convertvector(i32x4(n), f32x4) * inverse, i32x4));
  const u32x4 low = n - small_times(high, 10000);
  const u16x8 four = u16x8(high | (low << 16));  // the high four digits, then the low four
  const u16x8 hundreds = hundreds_of(four);
  const u16x8 units = four - times(hundreds, 100);
  const auto digits = [](u16x8 two) {
    return u8x16((two << 8) + times(tens_of(two), std::uint16_t(1 - 2560)));
  };
  first = digits(__builtin_shufflevector(hundreds, units, 0, 8, 1, 9, 2, 10, 3, 11));
  second = digits(__builtin_shufflevector(hundreds, units, 4, 12, 5, 13, 6, 14, 7, 15));
}

// The characters of eight_digits' eight-byte groups with their leading zeros
// as blanks; the last digit of each group stays, also for zero. With bit 63
// set, x = digits + 2^63 is never 0, and x - 1 turns every byte below the
// lowest one bit of x to 0xff, leaving the others but the last below 2^7
// (digits, one of them less one): bit 7 of each byte but the last, moved to
// bit 4, tells '0' from ' '.
inline u8x16 blank_leading_zeros(u8x16 digits) {
  const u16x8 leading = u16x8(u64x2(digits) + ((std::uint64_t(1) << 63) - 1)) >> 3;
  return (digits + '0') ^ (u8x16(leading) & u8x16(u64x2{} + 0x0010101010101010u));
}

}  // namespace lanes
