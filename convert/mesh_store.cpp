#include "convert/mesh_store.h"

#include <algorithm>
#include <cstdint>

#include "textio/memory_pages.h"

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
  void* p = pages::map(span);
  if (p == nullptr) return nullptr;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t start = (at + large_page - 1) / large_page * large_page;
  char* const base = static_cast<char*>(p);
  const std::size_t head = start - at;
  if (head > 0) pages::unmap(base, head);
  pages::unmap(base + head + bytes, large_page - head);
  return base + head;
}

}  // namespace

zeroed_table::zeroed_table(std::size_t bytes) : size_(large_page_rounded(bytes)) {
  data_ = aligned_room(size_);
  if (data_ == nullptr) data_ = pages::map(size_);
  if (data_ == nullptr) fail_out_of_memory();
}

zeroed_table::~zeroed_table() { pages::unmap(data_, size_); }

void zeroed_table::prepare(std::size_t bytes, std::size_t whole, const failure_location& where) {
  if (bytes > size_) {
    // Doubling keeps growth rare; where the system can, the pages move and
    // their contents are not copied.
    std::size_t target = size_;
    while (target < bytes) target = target > (SIZE_MAX >> 1) ? bytes : target * 2;
    target = page_rounded(target);
    // Into aligned room where there is some, else wherever the system puts it.
    void* moved = nullptr;
    if (void* room = aligned_room(target)) {
      moved = pages::move(data_, size_, target, room);
      if (moved == nullptr) pages::unmap(room, target);
    }
    if (moved == nullptr) moved = pages::move(data_, size_, target, nullptr);
    if (moved == nullptr)
      fail_run({.kind = failure_kind::memory, .where = where, .message = pages::failure_text()});
    data_ = moved;
    size_ = target;
    // Only a grown table: a small mesh would pay for whole large pages.
    // Large pages where the system gives them only on request.
    pages::ask_for_large(data_, size_);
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
  pages::put_in_place(static_cast<char*>(data_) + from, ready_ - from);
}

mesh_store::mesh_store()
    : node(std::size_t(mxc) * 3 * sizeof(std::int32_t)), xy(std::size_t(mxn) * 2 * sizeof(float)) {}
