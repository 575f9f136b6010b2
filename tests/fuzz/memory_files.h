// Files held in memory in place of the system calls (os::calls), so that a
// fuzz target runs thousands of whole runs a second without touching a disk.
// Standard input is served from a text; what goes to standard output and
// standard error is kept. None of the standard streams is a terminal.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace memory_files {

struct state {
  std::map<std::string, std::string> files;  // by name, as opened
  std::string stdin_text;
  std::string out, err;  // what reached standard output and standard error
  // Reads deliver at most this many bytes each, to move refills around.
  std::size_t chunk = static_cast<std::size_t>(-1);
  std::size_t open_descriptors = 0;  // opened and not closed yet
};

// Puts the memory files in place of the system calls (once per process),
// and starts afresh: no files, nothing written, nothing open.
state& reset();

}  // namespace memory_files
