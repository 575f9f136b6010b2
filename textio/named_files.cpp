#include "textio/named_files.h"

#include <cerrno>
#include <new>
#include <string>

#include "textio/connection.h"
#include "textio/fixed_text.h"
#include "textio/os.h"

namespace {

// Names of this length or longer name no file.
constexpr std::size_t longest_name = 258;

// A name the system can be given as it is: not too long, and without a NUL,
// which would make the system see a shorter name and so another file.
bool usable(std::string_view name) {
  return !name.empty() && name.size() <= longest_name && name.find('\0') == std::string_view::npos;
}

std::string failed_open_message(int error, std::string_view name) {
  std::string message;
  switch (error) {
  case ENOENT: return message.append("File '").append(name).append("' does not exist");
  case EACCES:
    return message.append("Permission denied trying to open file '").append(name).append("'");
  case EISDIR: return message.append("'").append(name).append("' is a directory");
  default: return os::error_text(error);
  }
}

// Read-write first; then read-only, then write-only, as far as the system's
// answer says that a narrower access could still be granted.
int open_widest(const std::string& path, access_mode& granted) {
  int fd = os::open(path.c_str(), os::open_mode::read_write);
  granted = access_mode::read_write;
  if (fd >= 0 || (errno != EACCES && errno != EROFS)) return fd;
  fd = os::open(path.c_str(), os::open_mode::read_only);
  granted = access_mode::read;
  if (fd >= 0 || errno != EACCES) return fd;
  granted = access_mode::write;
  return os::open(path.c_str(), os::open_mode::write_only);
}

[[noreturn]] void fail_open(const failure_location& where, std::string_view message) {
  fail_run({.kind = failure_kind::open_refused, .where = where, .message = message});
}

enum class use { reading, writing };

void connect(int number, std::string_view name, const failure_location& where, use purpose,
             std::span<const input_file> inputs) {
  connection& c = enter_connection(number);
  const std::string_view trimmed = trim_blanks(name);
  int fd = -1;
  access_mode granted = access_mode::read_write;
  if (usable(trimmed)) {
    const std::string path(trimmed);
    os::file_status named;
    const bool found = os::status_by_name(path.c_str(), named);
    // Nothing may be created or written in an input's place: the name is
    // looked at before anything is opened.
    for (const input_file& input : inputs) {
      if (found && file_identity{named.device, named.inode} == input.identity) {
        fail_open(where, "'" + path + "' is the same file as '" +
                             std::string(trim_blanks(input.name)) + "'");
      }
    }
    if (found && named.fifo) {
      // A pipe is opened one way only, and the open waits for the process at
      // the other end. Held open the other way as well, a pipe that is read
      // would never come to its end, and one that is written would take its
      // own bytes, lost when it is closed, or fill up and wait for ever.
      const bool reading = purpose == use::reading;
      fd = os::open(path.c_str(), reading ? os::open_mode::read_only : os::open_mode::write_only);
      granted = reading ? access_mode::read : access_mode::write;
    } else {
      fd = open_widest(path, granted);
    }
  } else {
    errno = ENOENT;
  }
  if (fd < 0) fail_open(where, failed_open_message(errno, trimmed));

  c.attach(fd, granted);
  os::file_status st;
  if (!os::status(fd, st)) fail_open(where, os::error_text(errno));
  c.make_ready({.terminal = st.terminal, .regular = st.regular, .empty = st.length == 0}, name);
}

}  // namespace

bool test_existence(std::string_view name) {
  const std::string_view trimmed = trim_blanks(name);
  if (!usable(trimmed)) return false;
  return os::exists(std::string(trimmed).c_str());
}

bool is_named_pipe(std::string_view name) {
  const std::string_view trimmed = trim_blanks(name);
  os::file_status st;
  return usable(trimmed) && os::status_by_name(std::string(trimmed).c_str(), st) && st.fifo;
}

std::optional<file_identity> identify_file(std::string_view name) {
  const std::string_view trimmed = trim_blanks(name);
  os::file_status st;
  if (!usable(trimmed) || !os::status_by_name(std::string(trimmed).c_str(), st)) return {};
  return file_identity{st.device, st.inode};
}

void connect_file(int number, std::string_view name, const failure_location& where) {
  connect(number, name, where, use::reading, {});
}

void connect_file_for_writing(int number, std::string_view name, const failure_location& where,
                              std::span<const input_file> inputs) {
  connect(number, name, where, use::writing, inputs);
}

void disconnect_file(int number, const failure_location& where) {
  if (connection* c = find_connection(number)) close_connection(*c, &where);
}
