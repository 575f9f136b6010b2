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

// In a virtual machine the first write to every small page of fresh memory
// costs several microseconds, even after the pages have been put in place.
// Tables that start on a large-page boundary and are whole large pages long
// can be held in large pages, with one such cost for 512 small pages.
constexpr std::size_t large_page = std::size_t(1) << 21;

std::size_t large_page_rounded(std::size_t bytes) {
  return (bytes + large_page - 1) / large_page * large_page;
}

// Untouched memory of `bytes` (whole small pages) starting on a large-page
// boundary; nullptr when there is none.
void* aligned_room(std::size_t bytes) {
  if (bytes > SIZE_MAX - large_page) return nullptr;
  const std::size_t span = bytes + large_page;
  void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t start = (at + large_page - 1) / large_page * large_page;
  char* const base = static_cast<char*>(p);
  const std::size_t head = start - at;
  if (head > 0) ::munmap(base, head);
  ::munmap(base + head + bytes, large_page - head);
  return base + head;
}

// Large pages where the system gives them only on request.
void ask_for_large_pages([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  ::madvise(at, bytes, MADV_HUGEPAGE);
#endif
}

}  // namespace

zeroed_table::zeroed_table(std::size_t bytes) : size_(large_page_rounded(bytes)) {
  data_ = aligned_room(size_);
  if (data_ == nullptr) {
    data_ = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data_ == MAP_FAILED) fail_system("Memory allocation failed");
  }
}

zeroed_table::~zeroed_table() { ::munmap(data_, size_); }

void zeroed_table::prepare(std::size_t bytes, std::size_t whole, const failure_location& where) {
  if (bytes > size_) {
    // Doubling keeps growth rare; the pages move, their contents are not copied.
    std::size_t target = size_;
    while (target < bytes) target = target > (SIZE_MAX >> 1) ? bytes : target * 2;
    target = page_rounded(target);
    // Into aligned room where there is some, else wherever the system puts it.
    void* moved = MAP_FAILED;
    if (void* room = aligned_room(target)) {
      moved = ::mremap(data_, size_, target, MREMAP_MAYMOVE | MREMAP_FIXED, room);
      if (moved == MAP_FAILED) ::munmap(room, target);
    }
    if (moved == MAP_FAILED) moved = ::mremap(data_, size_, target, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) fail_run(where, os::error_text(errno));
    data_ = moved;
    size_ = target;
    // Only a grown table: a small mesh would pay for whole large pages.
    ask_for_large_pages(data_, size_);
  }
  // The pages of the next stretch in one request rather than one fault each,
  // which costs several microseconds in a virtual machine. Only the pages
  // about to be filled, the stretch doubling from 64 KiB to 1 MiB and never
  // past what the count asks for: untouched room costs no memory, and a small
  // mesh stays small. A system that cannot do this faults the pages in as
  // before.
  const std::size_t from = ready_;
  const std::size_t stretch = std::clamp(from, std::size_t(1) << 16, std::size_t(1) << 20);
  const std::size_t ahead = std::min(from + stretch, whole);
  ready_ = std::min(size_, page_rounded(std::max(bytes, ahead)));
#ifdef MADV_POPULATE_WRITE
  ::madvise(static_cast<char*>(data_) + from, ready_ - from, MADV_POPULATE_WRITE);
#endif
}

mesh_store::mesh_store()
    : node(std::size_t(mxc) * 3 * sizeof(std::int32_t)), xy(std::size_t(mxn) * 2 * sizeof(float)) {}
