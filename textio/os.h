// The only caller of the operating system for files and standard streams.
// Every call goes through `os::calls`, a table of plain functions, so that a
// test can put a failing write or close in place of the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
  bool (*exists)(const char* path);                            // any file-status success
  bool (*status_by_name)(const char* path, file_status& out);  // follows links
};

extern call_table calls;               // what the connections use
extern const call_table system_calls;  // the real ones, for tests to restore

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

// Moves the position of an open file to `offset` from its start, for a
// program that reads a file again from a place it knows; false (errno set)
// where the handle cannot seek, as a pipe cannot. Not in `calls`: no
// reading of the converter seeks.
bool seek(int fd, std::int64_t offset);

// The platform's text for an error number.
std::string error_text(int error);
// The same into `text` (cut to fit `size`), taking no memory: for reporting
// that memory has run out. Returns `text`.
const char* error_text(int error, char* text, std::size_t size);

// Makes sure descriptors 0, 1 and 2 are open (on /dev/null if they were not),
// so that no file opened later can take one of their numbers. One that was
// closed stays closed to the program: a read or write on it is refused with
// EBADF, as the system would refuse it.
void hold_standard_descriptors();

// The existing names that `pattern` matches, in no particular order. Within
// one name, * matches any run of characters and ? any one character, neither
// a leading dot; every other character stands for itself.
std::vector<std::string> matching_names(const std::string& pattern);

// ----- Pages of memory, for tables that grow without copying (where the
// system can move pages) -----
// Through `paging`, a second table of plain functions, so that a test can
// refuse memory the way a system that has run out of it would.
struct paging_table {
  // Fresh pages, zero-filled, readable and writable; nullptr with errno set
  // when there are none.
  void* (*map)(std::size_t bytes);
  void (*unmap)(void* at, std::size_t bytes);
  // The pages at `at` made `new_bytes` long with their contents, moved
  // where the system can move pages and copied where it cannot: into the
  // mapped room at `into`, which they replace, or, with `into` null,
  // wherever the system puts them. nullptr with errno set on failure, the
  // pages left as they were.
  void* (*move)(void* at, std::size_t bytes, std::size_t new_bytes, void* into);
  // Hints that a system without the feature ignores. Large pages: one fault
  // for many small pages. In place: every page now, in one request, rather
  // than one fault at each first write.
  void (*ask_for_large_pages)(void* at, std::size_t bytes);
  void (*put_in_place)(void* at, std::size_t bytes);
};

extern paging_table paging;               // what the mesh store uses
extern const paging_table system_paging;  // the real one, for tests to restore

inline void* map_pages(std::size_t bytes) { return paging.map(bytes); }
inline void unmap_pages(void* at, std::size_t bytes) { paging.unmap(at, bytes); }
inline void* move_pages(void* at, std::size_t bytes, std::size_t new_bytes, void* into) {
  return paging.move(at, bytes, new_bytes, into);
}
inline void ask_for_large_pages(void* at, std::size_t bytes) {
  paging.ask_for_large_pages(at, bytes);
}
inline void put_pages_in_place(void* at, std::size_t bytes) { paging.put_in_place(at, bytes); }

}  // namespace os
