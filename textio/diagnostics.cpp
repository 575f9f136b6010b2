/*
 * Formats failure reports in stack buffers, writes them to standard error and ends the run. A
 * failure goes to the installed observer first, and the report follows only if that returns. The
 * reporting functions share one flag, set before the first write, so a failure arriving later ends
 * the run instead of starting a second report. Ending goes through end_run, which closes the
 * connections before the process is left.
 */
#include "textio/diagnostics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "textio/connection.h"
#include "textio/os.h"

namespace {

bool report_begun = false;  // only the first failure of a run is reported
failure_observer observer = nullptr;

[[noreturn]] void end_run(int status) {
  close_all_connections();
  end_process(status);
}

// Each line goes out in one write, bypassing every buffer. Nothing is
// allocated here: the way out must work when memory has run out.
void write_report_line(const char* text, std::size_t size) {
  if (!os::write_all(os::stderr_fd, text, size)) end_run(status_report_failed);
}

// Turns snprintf's result, the length the whole text needed, into the bytes really held: 3000 for
// a room of 2048 gives 2047, leaving out the terminating NUL, and an error gives 0.
std::size_t clamp(int n, std::size_t room) {
  return n < 0 ? 0 : std::size_t(n) < room ? std::size_t(n) : room - 1;
}

}  // namespace

void observe_failures(failure_observer o) { observer = o; }

void fail_run(const failure_location& where, std::string_view message) {
  fail_run({.kind = failure_kind::other, .where = where, .message = message});
}

void fail_run(const failure& f) {
  // Called before report_begun is touched, so an observer that throws leaves the flag clear.
  if (observer) observer(f);
  const failure_location& where = f.where;
  const std::string_view message = f.message;
  if (report_begun) end_run(status_report_failed);
  report_begun = true;

  char line[2048];
  int n;
  // A unit that is not connected is still named by number, without a file.
  const connection* unit =
      where.connection > no_connection ? find_connection(where.connection) : nullptr;
  if (unit) {
    const std::string_view name = unit->trimmed_name();
    n = std::snprintf(line, sizeof line, "At line %d of file %s (unit = %d, file = '%.*s')\n",
                      where.number, where.source, where.connection, int(name.size()), name.data());
  } else if (where.connection > no_connection) {
    n = std::snprintf(line, sizeof line, "At line %d of file %s (unit = %d)\n", where.number,
                      where.source, where.connection);
  } else {
    n = std::snprintf(line, sizeof line, "At line %d of file %s\n", where.number, where.source);
  }
  write_report_line(line, clamp(n, sizeof line));

  // The precision bounds each view, which need not end in a NUL.
  n = std::snprintf(line, sizeof line, "%.*s%.*s\n", int(failure_prefix.size()),
                    failure_prefix.data(), int(message.size()), message.data());
  write_report_line(line, clamp(n, sizeof line));
  end_run(status_run_failed);
}

void fail_system(std::string_view message) {
  if (report_begun) end_run(status_report_failed);
  report_begun = true;

  // Read before the calls below can change errno; ENOMEM stands in when none was set.
  const int error = errno != 0 ? errno : ENOMEM;
  char text[128];
  const char* system_text = os::error_text(error, text, sizeof text);
  char report[512];
  const int n = std::snprintf(report, sizeof report, "Operating system error: %s\n%.*s\n",
                              system_text, int(message.size()), message.data());
  write_report_line(report, clamp(n, sizeof report));
  end_run(status_system_failed);
}

void fail_out_of_memory() {
  constexpr std::string_view message = "Memory allocation failed";
  if (observer) {
    const int error = errno;  // for the report, should the observer return
    observer({.kind = failure_kind::memory, .where = {0, "", no_connection}, .message = message});
    // fail_system takes its error from errno, which the observer may have overwritten.
    errno = error;
  }
  fail_system(message);
}

void stop_run(int status) { end_run(status); }

void reset_reports() { report_begun = false; }
