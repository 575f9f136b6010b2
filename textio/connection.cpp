/*
 * Keeps the table of connections and moves bytes between each transfer buffer and its descriptor,
 * or takes them from an in-memory text. Reading goes through refill, which replaces the whole
 * buffer; writing gathers bytes until put_slow or write_out hands them on. Both directions share
 * buffer_, but reading tracks next_ and end_ while writing tracks held_ and written_. A descriptor
 * is attached first and made ready second, since the buffer and its room exist only after
 * make_ready.
 */
#include "textio/connection.h"

#include <cerrno>
#include <memory>
#include <new>

#include "textio/fixed_text.h"
#include "textio/os.h"

namespace {

// Three standard connections and at most one file.
std::vector<std::unique_ptr<connection>> table;

void enter_standard(int number, std::string_view name, int fd, access_mode granted) {
  enter_connection(number).attach_standard(fd, granted, name);
}

// Reads errno, so it must run before another system call can change it.
[[noreturn]] void fail_with_errno(failure_kind kind, const failure_location& where) {
  fail_run({.kind = kind, .where = where, .message = os::error_text(errno)});
}

}  // namespace

std::string_view connection::trimmed_name() const { return trim_blanks(name_); }

void connection::attach(int fd, access_mode granted) {
  fd_ = fd;
  granted_ = granted;
  update_room();
}

void connection::make_ready(const handle_kind& kind, std::string_view name) {
  terminal_ = kind.terminal;
  has_length_ = kind.regular;
  source_ended_ = ends_here_ = kind.regular && kind.empty;
  try {
    name_.assign(name);
    buffer_.resize(transfer_size);
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
  update_room();
}

void connection::attach_standard(int fd, access_mode granted, std::string_view name) {
  attach(fd, granted);
  os::file_status st;
  make_ready({.terminal = os::status(fd, st) && st.terminal}, name);
  standard_ = true;
  // Must follow make_ready, which sets ends_here_ from the handle's kind and would undo this.
  quiet_ = ends_here_ = granted == access_mode::write;
}

void connection::reset_buffer(std::size_t size, char fill) {
  try {
    buffer_.assign(size, fill);
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
  update_room();
}

void connection::update_room() {
  // Must run after each change of held_ or of the buffer's size outside put. A room of 0 fails
  // put's test for every size, an empty put included, because 0 - 1 wraps to the largest value.
  room_ = terminal_ || granted_ == access_mode::read ? 0 : buffer_.size() - held_;
}

void connection::write_direct(const char* from, std::size_t size, const failure_location& where) {
  if (os::write_all(fd_, from, size) || quiet_) return;
  fail_with_errno(failure_kind::write_refused, where);
}

connection* find_connection(int number) {
  // The file connection, entered after the standard ones, is asked for most.
  if (!table.empty() && table.back()->number() == number) return table.back().get();
  for (const auto& c : table)
    if (c->number() == number) return c.get();
  return nullptr;
}

connection& enter_connection(int number) {
  try {
    // Each record is allocated on its own, so references to it stay good when the vector grows or
    // another record is erased.
    table.push_back(std::make_unique<connection>(number));
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
  return *table.back();
}

void start_standard_connections() {
  table.clear();
  enter_standard(stdin_unit, "stdin", os::stdin_fd, access_mode::read);
  enter_standard(stdout_unit, "stdout", os::stdout_fd, access_mode::write);
  enter_standard(stderr_unit, "stderr", os::stderr_fd, access_mode::write);
}

connection memory_source(std::string_view text) {
  connection c(no_connection, access_mode::read);
  c.memory_ = true;
  try {
    c.buffer_.assign(text.begin(), text.end());
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
  c.end_ = text.size();
  return c;
}

connection source_in_parts(std::size_t room, connection::part_source next_part, void* context) {
  // Starts with nothing held, so the first character asked for calls next_part.
  connection c = memory_source({});
  c.reset_buffer(room, 0);
  c.next_part_ = next_part;
  c.part_context_ = context;
  return c;
}

std::size_t connection::refill(const failure_location& where) {
  // Adds all the bytes held, read or not: after full buffers of 8192, the offsets run 0, 8192,
  // 16384. Unread bytes are dropped.
  buffer_offset_ += std::int64_t(end_);
  next_ = end_ = 0;
  if (memory_) {
    if (next_part_) end_ = next_part_(buffer_.data(), buffer_.size(), part_context_);
    return end_;
  }
  for (;;) {
    const long n = os::read(fd_, buffer_.data(), buffer_.size());
    if (n >= 0) {
      end_ = std::size_t(n);
      return end_;
    }
    if (errno != EINTR) fail_with_errno(failure_kind::read_refused, where);
  }
}

void connection::moved_to(std::int64_t offset) {
  buffer_offset_ = offset;
  next_ = end_ = 0;
}

void put_slow(connection& c, const char* from, std::size_t size, const failure_location& where) {
  if (c.granted_ == access_mode::read) fail_run(where, "Cannot write to file opened for READ");
  c.wrote_ = true;
  if (c.terminal_) {
    c.written_ += std::int64_t(size);
    return c.write_direct(from, size, where);
  }
  // With 8000 of 8192 bytes held, a put of 300 exceeds the 192 left: the 8000 go out and the 300
  // are copied to the front. A put of 5000 would then go straight to the handle.
  if (size > c.buffer_.size() - c.held_) write_out(c, where);
  if (c.held_ == 0 && size > transfer_size / 2) {
    // A large block gains nothing from a copy into an empty buffer.
    c.written_ += std::int64_t(size);
    return c.write_direct(from, size, where);
  }
  std::memcpy(c.buffer_.data() + c.held_, from, size);
  c.held_ += size;
  c.update_room();
}

void write_out(connection& c, const failure_location& where) {
  const std::size_t held = c.held_;
  // Whatever happens, these bytes are done with: the closing at exit must not
  // try the same write again after a failure has been reported.
  c.held_ = 0;
  c.written_ += std::int64_t(held);
  c.update_room();
  if (held == 0) return;
  c.wrote_ = true;
  c.write_direct(c.buffer_.data(), held, where);
}

void cut_here(connection& c, const failure_location& where) {
  write_out(c, where);
  // The held bytes had to go out first, because written_ does not count them. It counts from 0 at
  // connection, so it equals the position only for a handle that began at the file's start.
  if (os::truncate(c.fd_, c.written_) != 0) fail_with_errno(failure_kind::write_refused, where);
  c.ends_here_ = true;
}

void close_connection(connection& c, const failure_location* where) {
  if (where) {
    write_out(c, *where);
  } else if (c.held_ > 0) {
    // Written without write_out, which could report a refusal and end the run during the closing.
    const std::size_t held = c.held_;
    c.held_ = 0;
    c.update_room();
    os::write_all(c.fd_, c.buffer_.data(), held);
  }
  if (!c.standard_ && c.fd_ >= 0) {
    const int fd = c.fd_;
    c.fd_ = -1;  // released whatever close() says: never close it twice
    // A failed close of a written file can mean its last bytes were lost.
    if (os::close(fd) != 0 && where && c.wrote_)
      fail_with_errno(failure_kind::close_refused, *where);
  }
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->get() == &c) {
      // Destroys the connection, so the caller's reference is dead from here on.
      table.erase(it);
      break;
    }
  }
}

// Goes from the last entered to the first; each call erases one record, which ends the loop.
void close_all_connections() {
  while (!table.empty()) close_connection(*table.back(), nullptr);
}
