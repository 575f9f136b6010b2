// What every operating-system layer shares: it goes through the call table,
// so it is the same over POSIX, Windows and the tests' failing calls.
#include "textio/os.h"

#include <cerrno>

namespace os {

bool write_all(int fd, const char* from, std::size_t size) {
  while (size > 0) {
    const long n = write(fd, from, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    from += n;
    size -= std::size_t(n);
  }
  return true;
}

}  // namespace os
