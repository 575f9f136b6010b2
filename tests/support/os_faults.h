// A layer in place of the system calls (os::calls) that works on real files
// but makes chosen calls fail or fall short, the way a full disk, a signal or
// a failing device would, and keeps a journal of every call.
//
// Files are known by the name they were opened with; the standard
// descriptors by "stdin", "stdout" and "stderr". Standard input is served
// from a text, and what goes to standard output and standard error is kept
// in the journal instead of reaching the test's own streams; none of the
// three is a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace faults {

enum class call { open, read, write, truncate, close };

// One planned misbehaviour: the `nth` call of its kind on `file` (counted
// from 1; 0 for every such call) fails with `error`, or, with no error,
// moves at most `most` bytes.
struct fault {
  call what;
  const char* file;
  int nth = 1;
  int error = 0;         // EINTR makes an interrupted call: nothing moved
  std::size_t most = 0;  // a short read or write, when error is 0
  int hits = 0;          // calls it met so far
};

struct event {
  call what = call::open;
  std::string file;
  long result = 0;    // what the call gave back: -1 for a failure
  int error = 0;      // errno of a failure
  std::string bytes;  // a write: the bytes taken
};

class injected_os {
public:
  injected_os();   // takes the place of the system calls
  ~injected_os();  // puts the system calls back
  injected_os(const injected_os&) = delete;
  injected_os& operator=(const injected_os&) = delete;

  void add(const fault& f) { faults_.push_back(f); }
  // The file takes bytes up to offset `limit`; a write beyond gets what
  // fits, and the next one fails with ENOSPC, as a full disk does.
  void fill_disk(const std::string& file, std::int64_t limit) { limits_[file] = limit; }
  void set_stdin(std::string text) { stdin_ = std::move(text); }

  const std::vector<event>& journal() const { return journal_; }
  // Every byte that `file` took, in order.
  std::string written(const std::string& file) const;
  // How many calls the `i`th fault added has met: none means it tested nothing.
  int hits(std::size_t i) const { return faults_.at(i).hits; }
  // Descriptors opened through this layer and not closed yet.
  std::size_t open_descriptors() const { return names_.size(); }

private:
  friend struct calls;
  const fault* planned(call what, const std::string& file);

  std::vector<fault> faults_;
  std::map<std::string, std::int64_t> limits_;
  std::map<std::pair<int, std::string>, int> counts_;  // calls so far, by kind and file
  std::map<int, std::string> names_;                   // open descriptors
  std::map<int, std::int64_t> offsets_;                // bytes written through each
  std::string stdin_;
  std::size_t stdin_at_ = 0;
  std::vector<event> journal_;
};

}  // namespace faults
