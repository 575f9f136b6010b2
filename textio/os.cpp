#include "textio/os.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

int open_file(const char* path, open_mode mode) {
  int flags = O_CREAT | O_CLOEXEC | O_NOCTTY;
  switch (mode) {
  case open_mode::read_write: flags |= O_RDWR; break;
  case open_mode::read_only: flags |= O_RDONLY; break;
  case open_mode::write_only: flags |= O_WRONLY; break;
  }
  return ::open(path, flags, 0600);
}

long read_bytes(int fd, void* into, std::size_t size) { return ::read(fd, into, size); }

long write_bytes(int fd, const void* from, std::size_t size) { return ::write(fd, from, size); }

int truncate_file(int fd, std::int64_t length) { return ::ftruncate(fd, off_t(length)); }

int close_file(int fd) { return ::close(fd); }

bool file_status_of(int fd, file_status& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  out.regular = S_ISREG(st.st_mode);
  out.terminal = S_ISCHR(st.st_mode) && ::isatty(fd) == 1;  // no terminal test on a file
  out.length = out.regular ? std::int64_t(st.st_size) : 0;
  return true;
}

bool file_exists(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0;
}

}  // namespace

const call_table system_calls = {open_file,  read_bytes,     write_bytes, truncate_file,
                                 close_file, file_status_of, file_exists};
call_table calls = system_calls;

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

std::string error_text(int error) {
  char text[256];
  // The GNU variant returns the text, which need not be in the buffer.
  return ::strerror_r(error, text, sizeof text);
}

void hold_standard_descriptors() {
  for (int fd = stdin_fd; fd <= stderr_fd; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one.
    const int held = ::open("/dev/null", fd == stdin_fd ? O_RDONLY : O_WRONLY);
    if (held != fd && held >= 0) ::close(held);
  }
}

}  // namespace os
