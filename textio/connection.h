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

// What an open handle is, as the system says when a file is connected.
struct handle_kind {
  bool terminal = false;  // no buffering: every byte moves at once
  bool regular = false;   // a regular file, which has a length and can be cut
  bool empty = false;     // a regular file of length 0
};

class connection {
public:
  explicit connection(int number = no_connection, access_mode granted = access_mode::read_write)
      : number_(number), granted_(granted) {}

  int number() const { return number_; }
  std::string_view trimmed_name() const;
  access_mode granted() const { return granted_; }
  int fd() const { return fd_; }

  // The handle `fd`, opened with `granted` access, released when the
  // connection is closed.
  void attach(int fd, access_mode granted);
  // Then what the handle is, the name as given to connect_file, blank-filled,
  // and the transfer buffer. An empty file has no record to read and nothing
  // to cut.
  void make_ready(const handle_kind& kind, std::string_view name);
  // A standard stream's handle, never released; written, a stream is never
  // cut, and a failed write of console output is not a failure of the run.
  void attach_standard(int fd, access_mode granted, std::string_view name);
  // Console output whose failed writes end the run after all.
  void report_write_failures() { quiet_ = false; }
  // Reading: the transfer buffer made `size` bytes long, all of them `fill`.
  void reset_buffer(std::size_t size, char fill);

  // Writing: the file holds nothing past the current position, so it needs
  // no cut (it was empty, or was cut here).
  bool ends_here() const { return ends_here_; }
  // A regular file, which has a length and can be cut; a pipe or a device
  // cannot.
  bool can_be_cut() const { return has_length_; }

  // Reading. The transfer buffer holds the bytes [unread(), held_end()) not
  // read yet; those up to readable_end() may be read too but mean nothing.
  // A buffer resized by reset_buffer is read, never written: it keeps the
  // room for writing.
  const char* unread() const { return buffer_.data() + next_; }
  const char* held_end() const { return buffer_.data() + end_; }
  const char* readable_end() const { return buffer_.data() + buffer_.size(); }
  std::size_t unread_size() const { return end_ - next_; }
  // The next `n` of the unread bytes are read.
  void advance(std::size_t n) { next_ += n; }
  // Every held byte read, the buffer refilled from the source: the number
  // of bytes now unread, 0 at the source's end. A refused read is reported
  // at `where`.
  std::size_t refill(const failure_location& where);
  // Where the byte at `p` in the buffer stands in the source: only the
  // failure reports that point at a value (diagnostics.h) ask for it. And
  // the same for the next byte unread.
  std::int64_t offset_of(const char* p) const { return buffer_offset_ + (p - buffer_.data()); }
  std::int64_t read_offset() const { return offset_of(unread()); }
  // The handle was moved to `offset`: the buffer is empty and starts there.
  void moved_to(std::int64_t offset);
  // The end of the source has been taken, as the last record's end (or it
  // was empty, and has no record): asking for more is the end-of-file
  // failure.
  bool source_ended() const { return source_ended_; }
  void take_source_end() { source_ended_ = true; }
  // An in-memory text: the buffer is the whole source, or a part of it.
  bool in_memory() const { return memory_; }

  // An in-memory text given in parts, one buffer at a time (a line of a
  // file, which need not be held whole): a refill asks `next_part` to put
  // the next part into the `room` bytes at `into` and say its size, 0 at
  // the text's end.
  using part_source = std::size_t (*)(char* into, std::size_t room, void* context);

private:
  friend connection memory_source(std::string_view text);
  friend connection source_in_parts(std::size_t room, part_source next_part, void* context);
  friend void put(connection& c, const char* from, std::size_t size, const failure_location& where);
  friend void put_slow(connection& c, const char* from, std::size_t size,
                       const failure_location& where);
  friend std::size_t room_to_write(const connection& c);
  friend void write_out(connection& c, const failure_location& where);
  friend void cut_here(connection& c, const failure_location& where);
  friend void close_connection(connection& c, const failure_location* where);

  // Hands bytes straight to the handle. For console output a refusal drops
  // the bytes; otherwise it is reported and the run ends.
  void write_direct(const char* from, std::size_t size, const failure_location& where);

  // Writing: how many more bytes the transfer buffer takes before it must be
  // written out, kept as the buffer fills; 0 for a terminal and for a
  // connection that may not be written, whose every put takes the slow way.
  void update_room();

  int number_;
  std::string name_;  // as given to connect_file, blank-filled; empty while opening
  access_mode granted_;
  int fd_ = -1;
  bool standard_ = false;  // a standard stream: its handle is never released
  bool terminal_ = false;
  bool quiet_ = false;  // console output: a failed write is not a failure of the run
  bool wrote_ = false;  // bytes were handed to this connection for writing
  bool has_length_ = false;
  bool ends_here_ = false;
  bool memory_ = false;
  std::vector<char> buffer_;
  // Reading, the unread bytes of buffer_ are [next_, end_), and buffer_'s
  // first byte stands at buffer_offset_ in the source.
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::int64_t buffer_offset_ = 0;
  bool source_ended_ = false;
  part_source next_part_ = nullptr;
  void* part_context_ = nullptr;
  // Writing, the first `held_` bytes of buffer_ wait to be written out,
  // after the `written_` bytes already handed to the system. A connection is
  // used one way only.
  std::size_t held_ = 0;
  std::size_t room_ = 0;
  std::int64_t written_ = 0;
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
// The same for a text given in parts of at most `room` bytes.
connection source_in_parts(std::size_t room, connection::part_source next_part, void* context);

// Writing: hands bytes to the transfer buffer, which passes them on to the
// system when full. Fails on a connection opened for reading only. One test
// on the way in: an empty put takes the slow way too, which marks the
// connection written.
void put_slow(connection& c, const char* from, std::size_t size, const failure_location& where);
inline void put(connection& c, const char* from, std::size_t size, const failure_location& where) {
  if (size - 1 < c.room_) {
    std::memcpy(c.buffer_.data() + c.held_, from, size);
    c.held_ += size;
    c.room_ -= size;
    return;
  }
  put_slow(c, from, size, where);
}

// Writing: how many bytes the transfer buffer takes before it must be
// written out; 0 for a terminal, which takes every write on its own, and for
// a connection that may not be written.
inline std::size_t room_to_write(const connection& c) { return c.room_; }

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
  if (c.can_be_cut() && !c.ends_here()) cut_here(c, where);
}

// Closes and removes the connection: held bytes are written out, the handle
// released. With `where`, failures are reported there; without, ignored.
void close_connection(connection& c, const failure_location* where);

// The exit-time closing: every connection still in the table, failures ignored.
void close_all_connections();
