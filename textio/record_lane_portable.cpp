// The record lane with no vector instructions: eight bytes at a time in a
// 64-bit word, each test giving the top bit of each byte.
#include "textio/record_lane_cut.h"
#include "textio/record_lane_sets.h"

namespace record_lane {
namespace {

using cut::u8;
using quick::ones;

struct words : cut::word_by_word<words>, cut::by_compares<words> {
  using bytes = std::uint64_t;
  static constexpr std::size_t width = 8;
  static constexpr bytes low = ones * 0x7f, top = ones * 0x80;
  static bytes load(const char* p) { return quick::load_eight(p); }
  template <unsigned char b>
  static bytes splat() {
    return ones * b;
  }
  // Neither sum carries into the next byte.
  static bytes eq(bytes x, bytes y) { return ~((((x ^ y) & low) + low) | (x ^ y)) & top; }
  static bytes at_least(bytes x, bytes below_top) {
    return (((x & low) + (top - below_top)) | x) & top;
  }
  // No byte of a digit's word is above 9 (quick::word_value's test).
  static bytes digit(bytes x) { return ~quick::above_nine(x ^ splat<u8(chars::zero)>()) & top; }
  // The top bits gathered into the product's top byte.
  static std::uint64_t mask(bytes x) { return ((x >> 7) * 0x0102040810204080u) >> 56; }
};
static_assert(cut::plain_first < 0x80, "at_least takes bytes below the top bit");

using portable_set = cut::by_vectors<words>;
constexpr lane portable = cut::lane_of<portable_set>("portable");

}  // namespace

const lane* portable_lane() { return &portable; }

}  // namespace record_lane
