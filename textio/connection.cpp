#include "textio/connection.h"

#include <cerrno>
#include <memory>
#include <new>

#include "textio/fixed_text.h"
#include "textio/os.h"

namespace {

// Three standard connections and at most one file.
std::vector<std::unique_ptr<connection>> table;

void enter_standard(int number, std::string name, int fd, access_mode granted) {
  connection& c = enter_connection(number);
  c.name = std::move(name);
  c.fd = fd;
  c.granted = granted;
  c.standard = true;
  c.quiet = granted == access_mode::write;
  c.ends_here = granted == access_mode::write;  // a stream is never cut
  os::file_status st;
  c.terminal = os::status(fd, st) && st.terminal;
  try {
    c.buffer.resize(transfer_size);
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
}

[[noreturn]] void fail_with_errno(failure_kind kind, const failure_location& where) {
  fail_run({.kind = kind, .where = where, .message = os::error_text(errno)});
}

// Hands bytes straight to the handle. For console output a refusal drops the
// bytes; otherwise it is reported and the run ends.
void write_direct(connection& c, const char* from, std::size_t size,
                  const failure_location& where) {
  if (os::write_all(c.fd, from, size) || c.quiet) return;
  fail_with_errno(failure_kind::write_refused, where);
}

}  // namespace

std::string_view connection::trimmed_name() const { return trim_blanks(name); }

connection* find_connection(int number) {
  // The file connection, entered after the standard ones, is asked for most.
  if (!table.empty() && table.back()->number == number) return table.back().get();
  for (const auto& c : table)
    if (c->number == number) return c.get();
  return nullptr;
}

connection& enter_connection(int number) {
  try {
    table.push_back(std::make_unique<connection>());
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
  table.back()->number = number;
  return *table.back();
}

void start_standard_connections() {
  table.clear();
  enter_standard(stdin_unit, "stdin", os::stdin_fd, access_mode::read);
  enter_standard(stdout_unit, "stdout", os::stdout_fd, access_mode::write);
  enter_standard(stderr_unit, "stderr", os::stderr_fd, access_mode::write);
}

connection memory_source(std::string_view text) {
  connection c;
  c.memory = true;
  c.granted = access_mode::read;
  try {
    c.buffer.assign(text.begin(), text.end());
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
  c.end = text.size();
  return c;
}

std::size_t refill(connection& c, const failure_location& where) {
  c.buffer_offset += std::int64_t(c.end);
  c.next = c.end = 0;
  if (c.memory) {
    if (c.next_part) c.end = c.next_part(c, c.part_context);
    return c.end;
  }
  for (;;) {
    const long n = os::read(c.fd, c.buffer.data(), c.buffer.size());
    if (n >= 0) {
      c.end = std::size_t(n);
      return c.end;
    }
    if (errno != EINTR) fail_with_errno(failure_kind::read_refused, where);
  }
}

void put_slow(connection& c, const char* from, std::size_t size, const failure_location& where) {
  if (c.granted == access_mode::read) fail_run(where, "Cannot write to file opened for READ");
  c.wrote = true;
  c.position += std::int64_t(size);
  if (c.terminal) return write_direct(c, from, size, where);
  if (size > c.buffer.size() - c.held) write_out(c, where);
  // A large block gains nothing from a copy into an empty buffer.
  if (c.held == 0 && size > transfer_size / 2) return write_direct(c, from, size, where);
  std::memcpy(c.buffer.data() + c.held, from, size);
  c.held += size;
}

void write_out(connection& c, const failure_location& where) {
  const std::size_t held = c.held;
  // Whatever happens, these bytes are done with: the closing at exit must not
  // try the same write again after a failure has been reported.
  c.held = 0;
  if (held > 0) write_direct(c, c.buffer.data(), held, where);
}

void cut_here(connection& c, const failure_location& where) {
  write_out(c, where);
  if (os::truncate(c.fd, c.position) != 0) fail_with_errno(failure_kind::write_refused, where);
  c.length = c.position;
  c.ends_here = true;
}

void close_connection(connection& c, const failure_location* where) {
  if (where) {
    write_out(c, *where);
  } else if (c.held > 0) {
    const std::size_t held = c.held;
    c.held = 0;
    os::write_all(c.fd, c.buffer.data(), held);
  }
  if (!c.standard && c.fd >= 0) {
    const int fd = c.fd;
    c.fd = -1;  // released whatever close() says: never close it twice
    // A failed close of a written file can mean its last bytes were lost.
    if (os::close(fd) != 0 && where && c.wrote) fail_with_errno(failure_kind::close_refused, *where);
  }
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->get() == &c) {
      table.erase(it);
      break;
    }
  }
}

void close_all_connections() {
  while (!table.empty()) close_connection(*table.back(), nullptr);
}
