// Files by name: the existence test, and connecting a file under a number.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "textio/diagnostics.h"

// Which file a name denotes, links followed: two names of one file give
// the same identity.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const file_identity&, const file_identity&) = default;
};

// A file that was read, which a file written later must not be.
struct input_file {
  std::string_view name;  // as given, blank-filled; messages show it trimmed
  file_identity identity;
};

// True when a file of the trimmed name exists (of any kind, a directory
// included). Never fails and opens nothing.
bool test_existence(std::string_view name);

// True when the trimmed name names a named pipe, whose bytes can be read
// once only. Never fails and opens nothing.
bool is_named_pipe(std::string_view name);

// The identity of the file of the trimmed name; nothing when there is no
// such file. Never fails and opens nothing.
std::optional<file_identity> identify_file(std::string_view name);

// Opens the file of the trimmed name, creating it (0600) when missing and
// never shortening it, with the widest access the system grants, and enters
// it under `number`. Returns only on success. A named pipe is opened for
// reading only, waiting for its writer, so that the end of what the writer
// sends is seen as the end of the file.
void connect_file(int number, std::string_view name, const failure_location& where);

// The same for a file that is to be written: a named pipe is opened for
// writing only, waiting for its reader, so that every byte goes to the
// reader and a reader that leaves makes the next write fail. A name that
// denotes the same file as one of `inputs` is refused before anything is
// opened or created, naming the first that matches.
void connect_file_for_writing(int number, std::string_view name, const failure_location& where,
                              std::span<const input_file> inputs);

// Writes out and closes connection `number`; nothing at all when it is not
// connected. A failure to store written bytes is reported at `where`.
void disconnect_file(int number, const failure_location& where);
