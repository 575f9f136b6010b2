// Connections: the table of open files and standard streams, each with its
// transfer buffer. Bytes are read and written only through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "textio/diagnostics.h"

inline constexpr std::size_t transfer_size = 8192;

// The standard connections, entered at start-up and kept to the end.
inline constexpr int stdin_unit = 5;
inline constexpr int stdout_unit = 6;
inline constexpr int stderr_unit = 0;

enum class access_mode { read, write, read_write };

struct connection {
  int number = no_connection;
  std::string name;  // as given to connect_file, blank-filled; empty while opening
  access_mode granted = access_mode::read_write;
  int fd = -1;
  bool standard = false;  // a standard stream: its handle is never released
  bool terminal = false;  // no buffering: every byte moves at once
  bool memory = false;    // an in-memory text: `buffer` is the whole source
  bool quiet = false;     // console output: a failed write is not a failure of the run
  bool wrote = false;     // bytes were handed to this connection for writing

  // Reading, the unread bytes are [next, end); writing, the first `held`
  // bytes wait to be written out. A connection is used one way only.
  std::vector<char> buffer;
  std::size_t next = 0;
  std::size_t end = 0;
  std::size_t held = 0;

  std::int64_t position = 0;  // where the next byte is written
  bool has_length = false;    // a regular file, which has a length and can be cut
  std::int64_t length = 0;
  // Reading: the end of the source has been taken, as the last record's
  // end (or it was empty, and has no record): asking for more is the
  // end-of-file failure.
  bool source_ended = false;
  // Writing: the file holds nothing past the current position, so it needs
  // no cut (it was empty, or was cut here).
  bool ends_here = false;
  // Reading, where the buffer's first byte stands in the source: only the
  // failure reports that point at a value (diagnostics.h) ask for it.
  std::int64_t buffer_offset = 0;
  // An in-memory text given in parts, one buffer at a time (a line of a
  // file, which need not be held whole): a refill asks `next_part` to put
  // the next part into the buffer and say its size, 0 at the text's end.
  std::size_t (*next_part)(connection& c, void* context) = nullptr;
  void* part_context = nullptr;

  std::string_view trimmed_name() const;
  // Reading, the offset in the source of the next byte unread.
  std::int64_t read_offset() const { return buffer_offset + std::int64_t(next); }
};

// The record with this number, or nullptr.
connection* find_connection(int number);

// Enters a record for `number`, with an empty name and no handle.
connection& enter_connection(int number);

// (Re)enters the standard connections 5, 6 and 0 on descriptors 0, 1, 2;
// every other record is dropped without closing anything.
void start_standard_connections();

// A source for one read of an in-memory text: one record, then its end.
connection memory_source(std::string_view text);

// Reading: refills the buffer; returns the number of bytes now unread, 0 at
// the end of the source. A refused read is reported at `where`.
std::size_t refill(connection& c, const failure_location& where);

// Writing: hands bytes to the transfer buffer, which passes them on to the
// system when full. Fails on a connection opened for reading only.
void put_slow(connection& c, const char* from, std::size_t size, const failure_location& where);
inline void put(connection& c, const char* from, std::size_t size, const failure_location& where) {
  if (size <= c.buffer.size() - c.held && !c.terminal && c.granted != access_mode::read) {
    std::memcpy(c.buffer.data() + c.held, from, size);
    c.held += size;
    c.position += std::int64_t(size);
    c.wrote = true;
    return;
  }
  put_slow(c, from, size, where);
}

// Writing: how many bytes the transfer buffer takes before it must be
// written out; 0 for a terminal, which takes every write on its own.
inline std::size_t room_to_write(const connection& c) {
  return c.terminal ? 0 : c.buffer.size() - c.held;
}

// Writes out what the transfer buffer holds; a refusal is reported at `where`
// (or ignored for console output).
void write_out(connection& c, const failure_location& where);

// Writes out, cuts the file at the current position, and records that it now
// ends there. A refusal is reported at `where`.
void cut_here(connection& c, const failure_location& where);

// The same where the file may hold older bytes past the current position:
// a regular file that did not end here already. A pipe or device has no
// length and is never cut.
inline void cut_older_rest(connection& c, const failure_location& where) {
  if (c.has_length && !c.ends_here) cut_here(c, where);
}

// Closes and removes the connection: held bytes are written out, the handle
// released. With `where`, failures are reported there; without, ignored.
void close_connection(connection& c, const failure_location* where);

// The exit-time closing: every connection still in the table, failures ignored.
void close_all_connections();
