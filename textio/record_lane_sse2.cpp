// The record lane with SSE2, which every x86-64 processor has: sixteen
// bytes classified at a time. Left out of a build for the portable code
// alone (TRI2TEC_SIMD=portable, cmake/Simd.cmake).
#include "textio/record_lane_sets.h"

#if defined(__SSE2__) && !defined(TRI2TEC_SIMD_PORTABLE)
#include <emmintrin.h>

#include "textio/record_lane_cut.h"

namespace record_lane {
namespace {

struct sse2_vectors : cut::word_by_word<sse2_vectors>, cut::by_compares<sse2_vectors> {
  using bytes = __m128i;
  static constexpr std::size_t width = 16;
  static bytes load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  // (Built in registers: read from memory, each would cost a copy of the
  // bytes it is compared with instead, as SSE2's compares overwrite them.)
  template <unsigned char b>
  static bytes splat() {
    return _mm_set1_epi8(static_cast<char>(b));
  }
  static bytes eq(bytes x, bytes y) { return _mm_cmpeq_epi8(x, y); }
  static bytes at_least(bytes x, bytes low) { return _mm_cmpeq_epi8(_mm_max_epu8(x, low), x); }
  // The digits moved to the lowest signed bytes, the only ones below -118.
  static bytes digit(bytes x) {
    return _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(char(0x80 - chars::zero))),
                          _mm_set1_epi8(char(0x80 + 10)));
  }
  static std::uint64_t mask(bytes x) { return std::uint32_t(_mm_movemask_epi8(x)); }
  // Digit words two at a time: each byte widened, then pairs, fours and
  // eights; each eight's value is the low half of its 64-bit lane.
  static __m128i two_values(__m128i x) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i by_ten = _mm_set1_epi32(0x0001000a), by_hundred = _mm_set1_epi32(0x00010064);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x, zero), by_ten),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), by_ten));
    const __m128i fours = _mm_madd_epi16(pairs, by_hundred);
    return _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi32(10000)), _mm_srli_epi64(fours, 32));
  }
  template <std::size_t count>
  static bool words_values(const std::uint64_t* words, std::uint32_t* values) {
    const __m128i nine = _mm_set1_epi8(9);
    __m128i bad = _mm_setzero_si128();
    for (std::size_t k = 0; k < count; k += 2) {
      const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(words + k));
      bad = _mm_or_si128(bad, _mm_xor_si128(_mm_max_epu8(a, nine), nine));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(values + k),
                       _mm_shuffle_epi32(two_values(a), 0x08));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) == 0xffff;
  }
};

using sse2_set = cut::by_vectors<sse2_vectors>;
constexpr lane sse2 = cut::lane_of<sse2_set>("sse2");

}  // namespace

const lane* sse2_lane() { return &sse2; }

}  // namespace record_lane

#else

const record_lane::lane* record_lane::sse2_lane() { return nullptr; }

#endif
