/*
 * Plain functions stand in the os::calls table and reach the one live injected_os through a
 * file-level pointer. Open, read, write, truncate and close name the file, consult planned() for a
 * fault, do the real call or serve a standard stream from memory, and journal the outcome; status
 * is neither counted nor journaled. The constructor installs the table and the destructor restores
 * it, so code under test must run between the two.
 */
#include "tests/support/os_faults.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "textio/os.h"

namespace faults {
namespace {

injected_os* active = nullptr;

}  // namespace

// The replacements, with access to the layer's state.
struct calls {
  static std::string name_of(int fd) {
    switch (fd) {
    case os::stdin_fd: return "stdin";
    case os::stdout_fd: return "stdout";
    case os::stderr_fd: return "stderr";
    }
    const auto it = active->names_.find(fd);
    return it == active->names_.end() ? "fd " + std::to_string(fd) : it->second;
  }

  static event begin(call what, std::string file) {
    event e;
    e.what = what;
    e.file = std::move(file);
    return e;
  }

  // errno is set last because growing the journal may allocate and change it.
  static long failed(event e, int error) {
    e.result = -1;
    e.error = error;
    active->journal_.push_back(std::move(e));
    errno = error;
    return -1;
  }

  static int open(const char* path, os::open_mode mode) {
    event e = begin(call::open, path);
    if (const fault* f = active->planned(call::open, path); f && f->error != 0)
      return int(failed(e, f->error));
    const int fd = os::system_calls.open(path, mode);
    if (fd < 0) return int(failed(e, errno));
    active->names_[fd] = path;
    active->offsets_[fd] = 0;
    e.result = fd;
    active->journal_.push_back(e);
    return fd;
  }

  static long read(int fd, void* into, std::size_t size) {
    event e = begin(call::read, name_of(fd));
    if (const fault* f = active->planned(call::read, e.file)) {
      if (f->error != 0) return failed(e, f->error);
      size = std::min(size, f->most);
    }
    long n;
    if (fd == os::stdin_fd) {
      // At the end of the text n is 0, which a caller reads as end of file.
      n = long(std::min(size, active->stdin_.size() - active->stdin_at_));
      std::memcpy(into, active->stdin_.data() + active->stdin_at_, std::size_t(n));
      active->stdin_at_ += std::size_t(n);
    } else {
      n = os::system_calls.read(fd, into, size);
      if (n < 0) return failed(e, errno);
    }
    e.result = n;
    active->journal_.push_back(e);
    return n;
  }

  static long write(int fd, const void* from, std::size_t size) {
    event e = begin(call::write, name_of(fd));
    if (const fault* f = active->planned(call::write, e.file)) {
      if (f->error != 0) return failed(e, f->error);
      size = std::min(size, f->most);
    }
    std::int64_t& offset = active->offsets_[fd];
    // The offset counts bytes taken through this descriptor since it was opened. With a limit of
    // 10 and 8 already taken, a write of 5 takes 2; the next finds offset 10 and fails with
    // ENOSPC.
    if (const auto limit = active->limits_.find(e.file); limit != active->limits_.end()) {
      if (offset >= limit->second) return failed(e, ENOSPC);
      size = std::min(size, std::size_t(limit->second - offset));
    }
    long n = long(size);
    if (fd != os::stdout_fd && fd != os::stderr_fd) {
      n = os::system_calls.write(fd, from, size);
      if (n < 0) return failed(e, errno);
    }
    offset += n;
    e.result = n;
    e.bytes.assign(static_cast<const char*>(from), std::size_t(n));
    active->journal_.push_back(std::move(e));
    return n;
  }

  static int truncate(int fd, std::int64_t length) {
    event e = begin(call::truncate, name_of(fd));
    if (const fault* f = active->planned(call::truncate, e.file); f && f->error != 0)
      return int(failed(e, f->error));
    if (os::system_calls.truncate(fd, length) != 0) return int(failed(e, errno));
    active->journal_.push_back(e);
    return 0;
  }

  // The descriptor is released whatever the answer, as the system does.
  static int close(int fd) {
    // The name is looked up before it is erased; afterwards name_of would give "fd N" and a fault
    // planned for the file would not match.
    event e = begin(call::close, name_of(fd));
    active->names_.erase(fd);
    active->offsets_.erase(fd);
    const int result = os::system_calls.close(fd);
    // Kept now, since planned() may allocate and change errno before the result is reported.
    const int error = errno;
    if (const fault* f = active->planned(call::close, e.file); f && f->error != 0)
      return int(failed(e, f->error));
    if (result != 0) return int(failed(e, error));
    active->journal_.push_back(e);
    return 0;
  }

  static bool status(int fd, os::file_status& out) {
    if (fd == os::stdin_fd || fd == os::stdout_fd || fd == os::stderr_fd) {
      out = {};  // a pipe: no length, no terminal
      return true;
    }
    return os::system_calls.status(fd, out);
  }
};

injected_os::injected_os() {
  // Thrown before anything is replaced, so the layer already active stays in place; a constructor
  // that throws runs no destructor.
  if (active) throw std::logic_error("one injected layer at a time");
  active = this;
  os::calls = {calls::open,
               calls::read,
               calls::write,
               calls::truncate,
               calls::close,
               calls::status,
               os::system_calls.exists,
               os::system_calls.status_by_name};
}

injected_os::~injected_os() {
  os::calls = os::system_calls;
  active = nullptr;
}

std::string injected_os::written(const std::string& file) const {
  std::string bytes;
  for (const event& e : journal_)
    if (e.what == call::write && e.file == file) bytes += e.bytes;
  return bytes;
}

const fault* injected_os::planned(call what, const std::string& file) {
  // Counted before the search, so the first call is 1, and per kind and name, so reopening a file
  // does not restart the count. The first matching fault in the order added wins; later matches
  // get no hit.
  const int n = ++counts_[{int(what), file}];
  for (fault& f : faults_)
    if (f.what == what && f.file == file && (f.nth == 0 || f.nth == n)) {
      ++f.hits;
      return &f;
    }
  return nullptr;
}

}  // namespace faults
