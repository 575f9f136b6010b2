// The only caller of the operating system for files and standard streams.
// Every call goes through `os::calls`, a table of plain functions, so that a
// test can put a failing write or close in place of the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

inline constexpr int stdin_fd = 0;
inline constexpr int stdout_fd = 1;
inline constexpr int stderr_fd = 2;

enum class open_mode { read_write, read_only, write_only };

struct file_status {
  bool regular = false;   // a regular file: it has a length and can be cut
  bool terminal = false;  // a terminal: read and written without buffering
  bool fifo = false;      // a named pipe: its end comes only when no writer holds it
  std::int64_t length = 0;
  // Which file it is: two names of one file (links) give the same pair.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Each returns -1 (or false) with errno set on failure, like the calls below it.
struct call_table {
  // Creates a missing file with permissions 0600 exactly, whatever the umask.
  int (*open)(const char* path, open_mode mode);
  long (*read)(int fd, void* into, std::size_t size);
  long (*write)(int fd, const void* from, std::size_t size);
  int (*truncate)(int fd, std::int64_t length);
  int (*close)(int fd);
  bool (*status)(int fd, file_status& out);
  bool (*exists)(const char* path);  // any file-status success
  bool (*status_by_name)(const char* path, file_status& out);  // follows links
};

extern call_table calls;              // what the connections use
extern const call_table system_calls; // the real ones, for tests to restore

inline int open(const char* path, open_mode mode) { return calls.open(path, mode); }
inline long read(int fd, void* into, std::size_t size) { return calls.read(fd, into, size); }
inline long write(int fd, const void* from, std::size_t size) {
  return calls.write(fd, from, size);
}
inline int truncate(int fd, std::int64_t length) { return calls.truncate(fd, length); }
inline int close(int fd) { return calls.close(fd); }
inline bool status(int fd, file_status& out) { return calls.status(fd, out); }
inline bool exists(const char* path) { return calls.exists(path); }
inline bool status_by_name(const char* path, file_status& out) {
  return calls.status_by_name(path, out);
}

// Writes all of [from, from + size) or returns false; a short or interrupted
// write goes round again with the rest.
bool write_all(int fd, const char* from, std::size_t size);

// The platform's text for an error number.
std::string error_text(int error);

// Makes sure descriptors 0, 1 and 2 are open (on /dev/null if they were not),
// so that no file opened later can take one of their numbers. One that was
// closed stays closed to the program: a read or write on it is refused with
// EBADF, as the system would refuse it.
void hold_standard_descriptors();

}  // namespace os
