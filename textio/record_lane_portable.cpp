// The record lane with no vector instructions: each byte looked up in the
// lane's classes, eight LF tests at a time in a 64-bit word.
#include "textio/record_lane_cut.h"
#include "textio/record_lane_sets.h"

namespace record_lane {
namespace {

struct portable_set : cut::word_by_word<portable_set> {
  static cut::window classify(const char* w) {
    cut::window m{0, 0};
    for (std::size_t i = 0; i < cut::window_size; ++i) {
      const std::uint64_t c = cut::lane_classes[static_cast<unsigned char>(w[i])];
      m.plain |= (c & 1) << i;
      m.blank |= ((c >> 1) & 1) << i;
    }
    return m;
  }
  static void label(char* into, const char* from, std::size_t size) {
    for (std::size_t k = 0; k < label_width; ++k) into[k] = k < size ? from[k] : chars::fill;
  }
  static std::size_t find_lf(const char* first, std::size_t from, std::size_t held, std::size_t) {
    constexpr std::uint64_t high = cut::ones * 0x80;
    std::size_t i = from;
    for (; i + 8 <= held; i += 8) {
      // A byte of x is 0 where the byte is an LF; the lowest such byte is
      // the first of the word's high bits below (those above it may be false).
      const std::uint64_t x = cut::load_eight(first + i) ^ (cut::ones * std::uint8_t(chars::lf));
      if (const std::uint64_t z = (x - cut::ones) & ~x & high) return i + cut::lowest(z) / 8;
    }
    while (i < held && !chars::is_lf(first[i])) ++i;
    return i;
  }
};

constexpr lane portable{"portable", cut::take_records<portable_set, cell_values>,
                        cut::take_records<portable_set, node_values>};

}  // namespace

const lane* portable_lane() { return &portable; }

}  // namespace record_lane
