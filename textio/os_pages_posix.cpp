// Pages with POSIX calls alone, for the systems without Linux's mremap (the
// BSDs, macOS): a table grows by copying into fresh pages, and the hints are
// not given. Tables double, so the copying stays a small share of a run.
#include <cstring>

#include "textio/os.h"
#include "textio/os_posix.h"

namespace os {
namespace {

void* move_by_copy(void* at, std::size_t bytes, std::size_t new_bytes, void* into) {
  void* to = into != nullptr ? into : posix::map_fresh(new_bytes);
  if (to == nullptr) return nullptr;  // errno from mmap; the old pages stay
  std::memcpy(to, at, bytes < new_bytes ? bytes : new_bytes);
  posix::unmap(at, bytes);
  return to;
}

void no_hint(void*, std::size_t) {}

}  // namespace

const paging_table system_paging = {posix::map_fresh, posix::unmap, move_by_copy, no_hint, no_hint};
paging_table paging = system_paging;

}  // namespace os
