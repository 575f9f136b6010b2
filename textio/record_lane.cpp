// The record lane's implementation, chosen once, at the first record: the
// widest that this build has and the processor runs.
#include "textio/record_lane.h"

#include <algorithm>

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

take way_for(std::span<const item_kind> kinds) {
  for (const way& w : chosen().ways)
    if (std::ranges::equal(w.kinds, kinds)) return w.records;
  return nullptr;
}
const char* implementation() { return chosen().name; }

}  // namespace record_lane
