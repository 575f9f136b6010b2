#include "convert/mesh_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/mman.h>

#include "textio/os.h"

namespace {

std::size_t page_rounded(std::size_t bytes) {
  constexpr std::size_t page = 4096;
  return (bytes + page - 1) / page * page;
}

}  // namespace

zeroed_table::zeroed_table(std::size_t bytes) : size_(page_rounded(bytes)) {
  data_ = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data_ == MAP_FAILED) fail_system("Memory allocation failed");
}

zeroed_table::~zeroed_table() { ::munmap(data_, size_); }

void zeroed_table::prepare(std::size_t bytes, const failure_location& where) {
  if (bytes > size_) {
    // Doubling keeps growth rare; the pages move, their contents are not copied.
    std::size_t target = size_;
    while (target < bytes) target = target > (SIZE_MAX >> 1) ? bytes : target * 2;
    target = page_rounded(target);
    void* moved = ::mremap(data_, size_, target, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) fail_run(where, os::error_text(errno));
    data_ = moved;
    size_ = target;
  }
  // The pages of the next stretch in one request rather than one fault each,
  // which costs several microseconds in a virtual machine. Only the pages
  // about to be filled, the stretch doubling from 64 KiB to 1 MiB: untouched
  // room costs no memory, and a small mesh stays small. A system that cannot
  // do this faults the pages in as before.
  const std::size_t from = ready_;
  const std::size_t stretch = std::clamp(from, std::size_t(1) << 16, std::size_t(1) << 20);
  ready_ = std::min(size_, page_rounded(std::max(bytes, from + stretch)));
#ifdef MADV_POPULATE_WRITE
  ::madvise(static_cast<char*>(data_) + from, ready_ - from, MADV_POPULATE_WRITE);
#endif
}

mesh_store::mesh_store()
    : node(std::size_t(mxc) * 3 * sizeof(std::int32_t)), xy(std::size_t(mxn) * 2 * sizeof(float)) {}
