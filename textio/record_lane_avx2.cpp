// The record lane with AVX2, where the processor has it: thirty-two bytes
// classified at a time; left out of a build for the portable code or SSE2
// alone (cmake/Simd.cmake). Only the functions marked for AVX2 use it, so that
// nothing shared with the other implementations is compiled for it. Arrays
// on the stack are read with unaligned loads: nothing asks for a stack
// aligned to 32 bytes, which some targets' compilers cannot give.
#include "textio/record_lane_sets.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(TRI2TEC_SIMD_PORTABLE) && !defined(TRI2TEC_SIMD_SSE2)
#include <immintrin.h>

#define TRI2TEC_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define TRI2TEC_LANE_TARGET TRI2TEC_AVX2
#include "textio/record_lane_cut.h"

namespace record_lane {
namespace {

using cut::u8;

struct avx2_vectors {
  using bytes = __m256i;
  static constexpr std::size_t width = 32;
  TRI2TEC_AVX2 static bytes load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  template <unsigned char b>
  TRI2TEC_AVX2 static bytes splat() {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(cut::repeated<b>.data()));
  }
  TRI2TEC_AVX2 static bytes eq(bytes x, bytes y) { return _mm256_cmpeq_epi8(x, y); }
  template <const std::array<unsigned char, 32>& t>
  TRI2TEC_AVX2 static bytes table() {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(t.data()));
  }
  // By the look-ups of cut::nibbles (nibbles_high, nibbles_low), their AND
  // raised to the top bit, or the digit bit shifted there.
  TRI2TEC_AVX2 static void classes(bytes x, bytes& plain, bytes& blank, bytes& digit) {
    const bytes four = _mm256_set1_epi8(0x0f);
    const bytes c =
        _mm256_shuffle_epi8(table<cut::nibbles_high>(), _mm256_srli_epi16(x, 4) & four) &
        _mm256_shuffle_epi8(table<cut::nibbles_low>(), x & four);
    plain = _mm256_adds_epu8(c, _mm256_set1_epi8(0x70));
    blank = _mm256_adds_epu8(c & _mm256_set1_epi8(cut::nibble_blanks), _mm256_set1_epi8(0x7f));
    digit = _mm256_slli_epi16(c, 7 - std::countr_zero(cut::nibble_digit));
  }
  TRI2TEC_AVX2 static std::uint64_t mask(bytes x) { return std::uint32_t(_mm256_movemask_epi8(x)); }
  // Four digit words' values: pairs, fours and eights by multiply-adds.
  TRI2TEC_AVX2 static __m256i eights(__m256i x) {
    const __m256i pairs = _mm256_maddubs_epi16(x, _mm256_set1_epi16(0x010a));
    const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
    return _mm256_add_epi64(_mm256_mul_epu32(fours, _mm256_set1_epi64x(10000)),
                            _mm256_srli_epi64(fours, 32));
  }
  // Values below 2^32: the low half of each 64-bit lane, gathered.
  TRI2TEC_AVX2 static __m128i low_halves(__m256i v) {
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
  }
  // Digit words four at a time.
  template <std::size_t count>
  TRI2TEC_AVX2 static bool words_values(const std::uint64_t* words, std::uint32_t* values) {
    const __m256i nine = splat<9>();
    __m256i bad = _mm256_setzero_si256();
    for (std::size_t k = 0; k < count; k += 4) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + k));
      bad = _mm256_or_si256(bad, _mm256_xor_si256(_mm256_max_epu8(x, nine), nine));
      _mm_store_si128(reinterpret_cast<__m128i*>(values + k), low_halves(eights(x)));
    }
    return _mm256_testz_si256(bad, bad);
  }
  // Integers four at a time, each a word of the eight bytes at its start
  // (a sign dropped) whose bytes after its end are shifted out.
  template <std::size_t count>
  TRI2TEC_AVX2 static bool fast_integers(const char* at, const std::uint8_t* start,
                                         const std::uint8_t* end, std::int32_t* out,
                                         unsigned& others) {
    const __m128i lengths = _mm_sub_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(end)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(start)));
    const __m256i zero = _mm256_setzero_si256(), nine = splat<9>();
    const auto word = [&](std::size_t i) -> long long {
      return i < count ? static_cast<long long>(quick::load_eight(at + start[i])) : 0;
    };
    for (std::size_t h = 0; h < count; h += 4) {
      const __m256i w = _mm256_setr_epi64x(word(h), word(h + 1), word(h + 2), word(h + 3));
      const __m256i length = _mm256_cvtepu8_epi64(h == 0 ? lengths : _mm_srli_si128(lengths, 4));
      const __m256i first = _mm256_and_si256(w, _mm256_set1_epi64x(0xff));
      const __m256i minus = _mm256_cmpeq_epi64(first, _mm256_set1_epi64x(cut::minus));
      const __m256i sign =
          _mm256_or_si256(minus, _mm256_cmpeq_epi64(first, _mm256_set1_epi64x(cut::plus)));
      const __m256i digits = _mm256_add_epi64(length, sign);  // a sign is -1 here
      const __m256i fast = _mm256_and_si256(_mm256_cmpgt_epi64(digits, zero),
                                            _mm256_cmpgt_epi64(_mm256_set1_epi64x(9), length));
      const __m256i d = _mm256_sllv_epi64(
          _mm256_xor_si256(_mm256_srlv_epi64(w, _mm256_and_si256(sign, _mm256_set1_epi64x(8))),
                           splat<u8(chars::zero)>()),
          _mm256_sub_epi64(_mm256_set1_epi64x(64), _mm256_slli_epi64(digits, 3)));
      const __m256i digit_bytes =
          _mm256_cmpeq_epi64(_mm256_xor_si256(_mm256_max_epu8(d, nine), nine), zero);
      const unsigned lanes = (1u << std::min<std::size_t>(count - h, 4)) - 1;
      const unsigned quick = unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(fast))) & lanes;
      if ((unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(digit_bytes))) & quick) != quick)
        return false;
      others |= (lanes & ~quick) << h;
      const __m256i v = eights(d);
      const __m128i low = low_halves(_mm256_blendv_epi8(v, _mm256_sub_epi64(zero, v), minus));
      if (count - h >= 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + h), low);
      } else {
        alignas(16) std::int32_t four[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(four), low);
        for (std::size_t i = 0; i < count - h; ++i) out[h + i] = four[i];
      }
    }
    return true;
  }
};

using avx2_set = cut::by_vectors<avx2_vectors>;

template <class layout>
TRI2TEC_AVX2 std::size_t records(const char* first, const char* held, const char* readable,
                                 std::size_t most, const batch& out, std::size_t& used) {
  return cut::take_records<avx2_set, layout>(first, held, readable, most, out, used);
}

constexpr lane avx2 =
    cut::lane_of<avx2_set, records<cut::text_six_integers>, records<cut::text_two_reals_integer>>(
        "avx2");

}  // namespace

const lane* avx2_lane() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  }();
  return has ? &avx2 : nullptr;
}

}  // namespace record_lane

#else

const record_lane::lane* record_lane::avx2_lane() { return nullptr; }

#endif
