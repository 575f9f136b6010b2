/*
 * Serves opens, reads, writes and closes from one global state that the caller fills before a run
 * and inspects after it. reset() installs these functions in os::calls and clears the state, so it
 * must come before the files are put in. A descriptor leads to a name and a position, and the name
 * leads to the bytes in current.files.
 */
#include "tests/fuzz/memory_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "textio/os.h"

namespace memory_files {
namespace {

state current;

struct open_file {
  std::string name;
  std::size_t position = 0;
};
std::map<int, open_file> descriptors;
// Numbers are not reused before reset(), so a closed descriptor fails with EBADF instead of
// reaching a newer file.
int next_fd = 3;
std::size_t stdin_position = 0;

open_file* find(int fd) {
  const auto it = descriptors.find(fd);
  return it == descriptors.end() ? nullptr : &it->second;
}

int open(const char* path, os::open_mode) {
  current.files.try_emplace(path);  // created when missing, never shortened
  descriptors[next_fd] = {path, 0};
  ++current.open_descriptors;
  return next_fd++;
}

long read(int fd, void* into, std::size_t size) {
  size = std::min(size, current.chunk);
  const std::string* from = nullptr;
  std::size_t* position = nullptr;
  if (fd == os::stdin_fd) {
    from = &current.stdin_text;
    position = &stdin_position;
  } else if (open_file* f = find(fd)) {
    from = &current.files[f->name];
    position = &f->position;
  } else {
    errno = EBADF;
    return -1;
  }
  // The inner min keeps the subtraction from wrapping when a truncation left the position past the
  // end: with 5 bytes and position 8 it gives 5 - 5 = 0, an end of file.
  const std::size_t n = std::min(size, from->size() - std::min(*position, from->size()));
  if (n > 0) std::memcpy(into, from->data() + *position, n);
  *position += n;
  return long(n);
}

long write(int fd, const void* from, std::size_t size) {
  const char* bytes = static_cast<const char*>(from);
  if (fd == os::stdout_fd) {
    current.out.append(bytes, size);
  } else if (fd == os::stderr_fd) {
    current.err.append(bytes, size);
  } else if (open_file* f = find(fd)) {
    std::string& content = current.files[f->name];
    // Grows only as needed: 3 bytes at position 4 of a 5-byte file make it 7 long, while bytes
    // beyond the written range stay.
    if (content.size() < f->position + size) content.resize(f->position + size);
    content.replace(f->position, size, bytes, size);
    f->position += size;
  } else {
    errno = EBADF;
    return -1;
  }
  return long(size);
}

int truncate(int fd, std::int64_t length) {
  open_file* f = find(fd);
  if (!f || length < 0) {
    errno = EINVAL;
    return -1;
  }
  current.files[f->name].resize(std::size_t(length));
  return 0;
}

int close(int fd) {
  if (descriptors.erase(fd) == 0) {
    errno = EBADF;
    return -1;
  }
  --current.open_descriptors;
  return 0;
}

bool status(int fd, os::file_status& out) {
  out = {};
  if (fd == os::stdin_fd || fd == os::stdout_fd || fd == os::stderr_fd) return true;
  const open_file* f = find(fd);
  if (!f) {
    errno = EBADF;
    return false;
  }
  out.regular = true;
  out.length = std::int64_t(current.files[f->name].size());
  return true;
}

bool exists(const char* path) { return current.files.count(path) > 0; }

// Each name is a file of its own, with no links between them.
bool status_by_name(const char* path, os::file_status& out) {
  const auto it = current.files.find(path);
  if (it == current.files.end()) {
    errno = ENOENT;
    return false;
  }
  out = {};
  out.regular = true;
  out.length = std::int64_t(it->second.size());
  // The rank in name order, from 1; adding an earlier name shifts it, so compare inodes only while
  // the set of files is unchanged.
  out.inode = std::uint64_t(std::distance(current.files.begin(), it)) + 1;
  return true;
}

}  // namespace

state& reset() {
  os::calls = {open, read, write, truncate, close, status, exists, status_by_name};
  // Assigned in place, so references from earlier resets stay valid but see the cleared state.
  current = state{};
  descriptors.clear();
  next_fd = 3;
  stdin_position = 0;
  return current;
}

}  // namespace memory_files
