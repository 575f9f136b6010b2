// Pages on Linux: a table grows by moving its pages (mremap), never by
// copying them, and the hints for large pages and for readying pages ahead
// are given (madvise).
#include <sys/mman.h>

#include "textio/os.h"
#include "textio/os_posix.h"

namespace os {
namespace {

void* move_mapping(void* at, std::size_t bytes, std::size_t new_bytes, void* into) {
  void* p = into != nullptr ? ::mremap(at, bytes, new_bytes, MREMAP_MAYMOVE | MREMAP_FIXED, into)
                            : ::mremap(at, bytes, new_bytes, MREMAP_MAYMOVE);
  return p == MAP_FAILED ? nullptr : p;
}

void advise_large_pages([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  ::madvise(at, bytes, MADV_HUGEPAGE);
#endif
}

void populate([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  ::madvise(at, bytes, MADV_POPULATE_WRITE);
#endif
}

}  // namespace

const paging_table system_paging = {posix::map_fresh, posix::unmap, move_mapping,
                                    advise_large_pages, populate};
paging_table paging = system_paging;

}  // namespace os
