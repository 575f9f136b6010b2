// The record lane's implementation, chosen once, at the first record: the
// widest that this build has and the processor runs.
#include "textio/record_lane.h"

#include "textio/record_lane_sets.h"

namespace record_lane {
namespace {

const lane& chosen() {
  static const lane* const once = avx2_lane()   ? avx2_lane()
                                  : sse2_lane() ? sse2_lane()
                                                : portable_lane();
  return *once;
}

}  // namespace

std::size_t take_cells(const char* first, const char* held, const char* readable, std::size_t most,
                       const batch& out, std::size_t& used) {
  return chosen().take_cells(first, held, readable, most, out, used);
}
std::size_t take_nodes(const char* first, const char* held, const char* readable, std::size_t most,
                       const batch& out, std::size_t& used) {
  return chosen().take_nodes(first, held, readable, most, out, used);
}
const char* implementation() { return chosen().name; }

}  // namespace record_lane
