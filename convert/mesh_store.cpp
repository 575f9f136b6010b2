#include "convert/mesh_store.h"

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

void zeroed_table::grow(std::size_t bytes, const failure_location& where) {
  // Doubling keeps growth rare; the pages move, their contents are not copied.
  std::size_t target = size_;
  while (target < bytes) target = target > (SIZE_MAX >> 1) ? bytes : target * 2;
  target = page_rounded(target);
  void* moved = ::mremap(data_, size_, target, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) fail_run(where, os::error_text(errno));
  data_ = moved;
  size_ = target;
}

mesh_store::mesh_store()
    : node(std::size_t(mxc) * 3 * sizeof(std::int32_t)), xy(std::size_t(mxn) * 2 * sizeof(float)) {}
