// no_conversion ELEMENT_FILE NODE_FILE STORE_BYTES PLOT_BYTES PLOT_FILE: what a
// conversion costs before any character is looked at. It reads both input
// files 8192 bytes a system call, as a connection does, fills fresh
// zero-filled memory of the mesh store's size, held in large pages, and
// writes a file of the plot file's size 8192 bytes a system call.
//
// bench/run times it beside tri2tec and the floor: what it needs over the
// floor is the price of the transfer size and the store, and what tri2tec
// needs over it is the conversion itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t transfer = 8192;
constexpr std::size_t large_page = std::size_t(1) << 21;

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void read_through(const char* name, char* buffer) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(name);
  for (;;) {
    const ssize_t n = ::read(fd, buffer, transfer);
    if (n < 0) fail(name);
    if (n == 0) break;
  }
  ::close(fd);
}

void fill_store(std::size_t bytes) {
  if (bytes == 0) return;
  const std::size_t span = (bytes + large_page - 1) / large_page * large_page + large_page;
  void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) fail("mmap");
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  char* const table =
      static_cast<char*>(p) + ((at + large_page - 1) / large_page * large_page - at);
#ifdef MADV_HUGEPAGE
  ::madvise(table, span - large_page, MADV_HUGEPAGE);
#endif
  // Every small page gets a write, as the readers' records reach them all.
  for (std::size_t k = 0; k < bytes; k += 4096) table[k] = 1;
}

void write_through(const char* name, std::size_t bytes, const char* buffer) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail(name);
  while (bytes > 0) {
    const std::size_t n = bytes < transfer ? bytes : transfer;
    if (::write(fd, buffer, n) != ssize_t(n)) fail(name);
    bytes -= n;
  }
  if (::close(fd) != 0) fail(name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: no_conversion ELEMENT_FILE NODE_FILE STORE_BYTES PLOT_BYTES PLOT_FILE\n");
    return 2;
  }
  static char buffer[transfer];
  read_through(argv[1], buffer);
  read_through(argv[2], buffer);
  fill_store(std::strtoull(argv[3], nullptr, 10));
  std::memset(buffer, ' ', sizeof buffer);
  write_through(argv[5], std::strtoull(argv[4], nullptr, 10), buffer);
  return 0;
}
