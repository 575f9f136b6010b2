// The record lane with SSE2, which every x86-64 processor has: sixteen
// bytes classified at a time.
#include "textio/record_lane_sets.h"

#if defined(__SSE2__) && !defined(TRI2TEC_LANE_NO_SSE2)
#include <emmintrin.h>

#include "textio/record_lane_cut.h"

namespace record_lane {
namespace {

__m128i bytes(unsigned char b) { return _mm_set1_epi8(static_cast<char>(b)); }

struct sse2_set {
  // Bit i of each mask: byte i of the 16 at p.
  static void classify16(const char* p, unsigned& plain, unsigned& blank, unsigned& lf) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_cmpeq_epi8(_mm_max_epu8(x, bytes(cut::high_first)), x);
    const __m128i d = _mm_sub_epi8(x, bytes(cut::digits_first));
    const __m128i near_digits =
        _mm_cmpeq_epi8(_mm_min_epu8(d, bytes(cut::digits_last - cut::digits_first)), d);
    const __m128i signs = _mm_or_si128(_mm_cmpeq_epi8(x, bytes(cut::plus)),
                                       _mm_or_si128(_mm_cmpeq_epi8(x, bytes(cut::minus)),
                                                    _mm_cmpeq_epi8(x, bytes(cut::point))));
    constexpr auto blanks = chars::members<chars::blank>();
    __m128i b = _mm_cmpeq_epi8(x, bytes(static_cast<unsigned char>(blanks[0])));
    for (std::size_t k = 1; k < blanks.size(); ++k)
      b = _mm_or_si128(b, _mm_cmpeq_epi8(x, bytes(static_cast<unsigned char>(blanks[k]))));
    plain = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(high, near_digits), signs)));
    blank = unsigned(_mm_movemask_epi8(b));
    lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, bytes(std::uint8_t(chars::lf)))));
  }
  static cut::window classify(const char* w) {
    cut::window m{0, 0, 0};
    for (std::size_t k = 0; k < cut::window_size / 16; ++k) {
      unsigned plain, blank, lf;
      classify16(w + 16 * k, plain, blank, lf);
      m.plain |= std::uint64_t(plain) << (16 * k);
      m.blank |= std::uint64_t(blank) << (16 * k);
      m.lf |= std::uint64_t(lf) << (16 * k);
    }
    return m;
  }
  // The first LF of [from, held), or held; sixteen bytes at a time while
  // they are readable.
  static std::size_t find_lf(const char* first, std::size_t from, std::size_t held,
                             std::size_t readable) {
    std::size_t i = from;
    for (; i < held && i + 16 <= readable; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
      if (const unsigned m =
              unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, bytes(std::uint8_t(chars::lf))))))
        return std::min(held, i + std::size_t(std::countr_zero(m)));
    }
    while (i < held && !chars::is_lf(first[i])) ++i;
    return std::min(i, held);
  }
};

std::size_t cell(const char* first, const char* held, const char* readable, char* label,
                 cell_values& out) {
  return cut::take_cell<sse2_set>(first, held, readable, label, out);
}
std::size_t node(const char* first, const char* held, const char* readable, char* label,
                 node_values& out) {
  return cut::take_node<sse2_set>(first, held, readable, label, out);
}

constexpr lane sse2{"sse2", cell, node};

}  // namespace

const lane* sse2_lane() { return &sse2; }

}  // namespace record_lane

#else

const record_lane::lane* record_lane::sse2_lane() { return nullptr; }

#endif
