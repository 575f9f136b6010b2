// The record lane with SSE2, which every x86-64 processor has: sixteen
// bytes classified at a time. Left out of a build for the portable code
// alone (TRI2TEC_SIMD=portable, cmake/Simd.cmake).
#include "textio/record_lane_sets.h"

#if defined(__SSE2__) && !defined(TRI2TEC_SIMD_PORTABLE)
#include <emmintrin.h>

#include "textio/record_lane_cut.h"

namespace record_lane {
namespace {

using cut::u8;

// (Built in registers: read from memory, each would cost a copy of the
// bytes it is compared with instead, as SSE2's compares overwrite them.)
template <unsigned char b>
inline __m128i splat() {
  return _mm_set1_epi8(static_cast<char>(b));
}
// Where x's bytes equal one of `list`'s.
template <const auto& list, std::size_t... k>
inline __m128i any_of(__m128i x, std::index_sequence<k...>) {
  return (_mm_cmpeq_epi8(x, splat<u8(list[k])>()) | ...);
}

struct sse2_set : cut::word_by_word<sse2_set> {
  // Bit i of each mask: byte i of the 64 at w, 16 at a time.
  static cut::window classify(const char* w) {
    cut::window m{0, 0};
    for (std::size_t k = 0; k < cut::window_size; k += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k));
      const __m128i from_first = _mm_cmpeq_epi8(_mm_max_epu8(x, splat<cut::plain_first>()), x);
      const __m128i gap = any_of<cut::gaps>(x, std::make_index_sequence<cut::gaps.size()>{});
      const __m128i b =
          any_of<cut::blank_bytes>(x, std::make_index_sequence<cut::blank_bytes.size()>{});
      m.plain |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_andnot_si128(gap, from_first))))
                 << k;
      m.blank |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(b))) << k;
    }
    return m;
  }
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
    const __m128i nine = splat<9>();
    __m128i bad = _mm_setzero_si128();
    for (std::size_t k = 0; k < count; k += 2) {
      const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(words + k));
      bad = _mm_or_si128(bad, _mm_xor_si128(_mm_max_epu8(a, nine), nine));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(values + k),
                       _mm_shuffle_epi32(two_values(a), 0x08));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) == 0xffff;
  }
  static void label(char* into, const char* from, std::size_t size) {
    const __m128i n = _mm_set1_epi8(static_cast<char>(std::min(size, label_width)));
    const __m128i fill = splat<u8(chars::fill)>();
    for (int k = 0; k < 2; ++k) {
      const __m128i at = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      const __m128i keep =
          _mm_cmpgt_epi8(n, _mm_add_epi8(at, _mm_set1_epi8(static_cast<char>(16 * k))));
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(into + 16 * k),
                       _mm_or_si128(_mm_and_si128(keep, x), _mm_andnot_si128(keep, fill)));
    }
  }
  static std::size_t find_lf(const char* first, std::size_t from, std::size_t held,
                             std::size_t readable) {
    std::size_t i = from;
    for (; i < held && i + 16 <= readable; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
      if (const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, splat<u8(chars::lf)>()))))
        return i + cut::lowest(m);
    }
    while (i < held && !chars::is_lf(first[i])) ++i;
    return i;
  }
};

constexpr lane sse2{"sse2", cut::take_records<sse2_set, cell_values>,
                    cut::take_records<sse2_set, node_values>};

}  // namespace

const lane* sse2_lane() { return &sse2; }

}  // namespace record_lane

#else

const record_lane::lane* record_lane::sse2_lane() { return nullptr; }

#endif
