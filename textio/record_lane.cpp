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

std::size_t take_records(const char* first, const char* held, const char* readable,
                         std::size_t most, cell_values* out) {
  return chosen().take_cells(first, held, readable, most, out);
}
std::size_t take_records(const char* first, const char* held, const char* readable,
                         std::size_t most, node_values* out) {
  return chosen().take_nodes(first, held, readable, most, out);
}
const char* implementation() { return chosen().name; }

}  // namespace record_lane
