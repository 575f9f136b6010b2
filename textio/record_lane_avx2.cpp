// The record lane with AVX2, where the processor has it: thirty-two bytes
// classified at a time. Only the functions marked for AVX2 use it, so that
// nothing shared with the other implementations is compiled for it.
#include "textio/record_lane_sets.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(TRI2TEC_LANE_NO_AVX2)
#include <immintrin.h>

#include "textio/record_lane_cut.h"

#define TRI2TEC_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace record_lane {
namespace {

TRI2TEC_AVX2 inline __m256i bytes(unsigned char b) { return _mm256_set1_epi8(static_cast<char>(b)); }

struct avx2_set {
  // Bit i of each mask: byte i of the 32 at p.
  TRI2TEC_AVX2 static void classify32(const char* p, std::uint32_t& plain, std::uint32_t& blank,
                                      std::uint32_t& lf) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_cmpeq_epi8(_mm256_max_epu8(x, bytes(cut::high_first)), x);
    const __m256i d = _mm256_sub_epi8(x, bytes(cut::digits_first));
    const __m256i near_digits =
        _mm256_cmpeq_epi8(_mm256_min_epu8(d, bytes(cut::digits_last - cut::digits_first)), d);
    const __m256i signs =
        _mm256_or_si256(_mm256_cmpeq_epi8(x, bytes(cut::plus)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(x, bytes(cut::minus)),
                                        _mm256_cmpeq_epi8(x, bytes(cut::point))));
    constexpr auto blanks = chars::members<chars::blank>();
    __m256i b = _mm256_cmpeq_epi8(x, bytes(static_cast<unsigned char>(blanks[0])));
    for (std::size_t k = 1; k < blanks.size(); ++k)
      b = _mm256_or_si256(b, _mm256_cmpeq_epi8(x, bytes(static_cast<unsigned char>(blanks[k]))));
    plain = std::uint32_t(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(high, near_digits), signs)));
    blank = std::uint32_t(_mm256_movemask_epi8(b));
    lf = std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, bytes(std::uint8_t(chars::lf)))));
  }
  TRI2TEC_AVX2 static cut::window classify(const char* w) {
    cut::window m{0, 0, 0};
    for (std::size_t k = 0; k < cut::window_size / 32; ++k) {
      std::uint32_t plain, blank, lf;
      classify32(w + 32 * k, plain, blank, lf);
      m.plain |= std::uint64_t(plain) << (32 * k);
      m.blank |= std::uint64_t(blank) << (32 * k);
      m.lf |= std::uint64_t(lf) << (32 * k);
    }
    return m;
  }
  // The first LF of [from, held), or held; thirty-two bytes at a time while
  // they are readable.
  TRI2TEC_AVX2 static std::size_t find_lf(const char* first, std::size_t from, std::size_t held,
                                          std::size_t readable) {
    std::size_t i = from;
    for (; i < held && i + 32 <= readable; i += 32) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
      if (const std::uint32_t m = std::uint32_t(
              _mm256_movemask_epi8(_mm256_cmpeq_epi8(x, bytes(std::uint8_t(chars::lf))))))
        return std::min(held, i + std::size_t(std::countr_zero(m)));
    }
    while (i < held && !chars::is_lf(first[i])) ++i;
    return std::min(i, held);
  }
};

TRI2TEC_AVX2 std::size_t cell(const char* first, const char* held, const char* readable,
                              char* label, cell_values& out) {
  return cut::take_cell<avx2_set>(first, held, readable, label, out);
}
TRI2TEC_AVX2 std::size_t node(const char* first, const char* held, const char* readable,
                              char* label, node_values& out) {
  return cut::take_node<avx2_set>(first, held, readable, label, out);
}

constexpr lane avx2{"avx2", cell, node};

bool processor_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

}  // namespace

const lane* avx2_lane() {
  static const bool has = processor_has_avx2();
  return has ? &avx2 : nullptr;
}

}  // namespace record_lane

#else

const record_lane::lane* record_lane::avx2_lane() { return nullptr; }

#endif
