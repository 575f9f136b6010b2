// Files, the standard descriptors, error texts and fresh pages, as every
// POSIX system has them. How pages grow is each system's own: see
// os_pages_linux.cpp and os_pages_posix.cpp.
#include "textio/os_posix.h"
#include "textio/os.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

// The standard descriptors that were closed at start and are held on
// /dev/null only to keep their numbers.
bool held_closed[stderr_fd + 1] = {};

bool closed_standard(int fd) {
  if (fd < stdin_fd || fd > stderr_fd || !held_closed[fd]) return false;
  errno = EBADF;
  return true;
}

int open_file(const char* path, open_mode mode) {
  int flags = O_CREAT | O_CLOEXEC | O_NOCTTY;
  switch (mode) {
  case open_mode::read_write: flags |= O_RDWR; break;
  case open_mode::read_only: flags |= O_RDONLY; break;
  case open_mode::write_only: flags |= O_WRONLY; break;
  }
  // A file created here is its owner's to read and write: a umask such as
  // 0222 must not make it read-only, and so unwritable by the next run. The
  // mode of an existing file is left as it is.
  const mode_t umask_before = ::umask(0);
  const int fd = ::open(path, flags, 0600);
  const int error = errno;
  ::umask(umask_before);
  errno = error;
  return fd;
}

long read_bytes(int fd, void* into, std::size_t size) {
  if (closed_standard(fd)) return -1;
  return ::read(fd, into, size);
}

long write_bytes(int fd, const void* from, std::size_t size) {
  if (closed_standard(fd)) return -1;
  return ::write(fd, from, size);
}

int truncate_file(int fd, std::int64_t length) { return ::ftruncate(fd, off_t(length)); }

int close_file(int fd) { return ::close(fd); }

void fill_status(const struct stat& st, file_status& out) {
  out.regular = S_ISREG(st.st_mode);
  out.fifo = S_ISFIFO(st.st_mode);
  out.length = out.regular ? std::int64_t(st.st_size) : 0;
  out.device = std::uint64_t(st.st_dev);
  out.inode = std::uint64_t(st.st_ino);
}

bool file_status_of(int fd, file_status& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  out = {};
  fill_status(st, out);
  out.terminal = S_ISCHR(st.st_mode) && ::isatty(fd) == 1;  // no terminal test on a file
  return true;
}

bool file_status_by_name(const char* path, file_status& out) {
  struct stat st {};
  if (::stat(path, &st) != 0) return false;
  out = {};
  fill_status(st, out);
  return true;
}

bool file_exists(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0;
}

}  // namespace

const call_table system_calls = {open_file,  read_bytes,     write_bytes, truncate_file,
                                 close_file, file_status_of, file_exists, file_status_by_name};
call_table calls = system_calls;

bool seek(int fd, std::int64_t offset) { return ::lseek(fd, off_t(offset), SEEK_SET) >= 0; }

namespace {

// strerror_r comes in two kinds: the GNU C library's returns the text, which
// need not be in the buffer; the one other systems have fills the buffer and
// returns 0, or an error number for an error it has no text for.
[[maybe_unused]] const char* text_in(const char* returned, const char*) { return returned; }
[[maybe_unused]] const char* text_in(int returned, const char* buffer) {
  return returned == 0 ? buffer : "Unknown error";
}

}  // namespace

std::string error_text(int error) {
  char text[256] = {};
  return text_in(::strerror_r(error, text, sizeof text), text);
}

const char* error_text(int error, char* text, std::size_t size) {
  if (size == 0) return text;
  const char* found = text_in(::strerror_r(error, text, size), text);
  if (found != text) {
    std::strncpy(text, found, size - 1);
    text[size - 1] = '\0';
  }
  return text;
}

void hold_standard_descriptors() {
  for (int fd = stdin_fd; fd <= stderr_fd; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one.
    const int held = ::open("/dev/null", fd == stdin_fd ? O_RDONLY : O_WRONLY);
    if (held == fd) {
      held_closed[fd] = true;
    } else if (held >= 0) {
      ::close(held);
    }
  }
}

}  // namespace os

// ----- Fresh pages -----

namespace os::posix {

void* map_fresh(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void unmap(void* at, std::size_t bytes) { ::munmap(at, bytes); }

}  // namespace os::posix
