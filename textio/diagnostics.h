// How every run ends: the run-time failure report, the system failure
// report, and the plain stop. None of them returns.
#pragma once

#include <cstdint>
#include <string_view>

// Exit statuses, the only ones the program ends with.
inline constexpr int status_normal = 0;
inline constexpr int status_system_failed = 1;  // a memory request could not be met
inline constexpr int status_run_failed = 2;     // a run-time failure report was written
inline constexpr int status_input_missing = 3;  // an input file does not exist
inline constexpr int status_report_failed = 4;  // failed while writing a report

// Connection numbers of 0 or less stand for no connection at all.
inline constexpr int no_connection = 0;

// Where an operation that can fail is: reports name it on their first line.
struct failure_location {
  int number;          // location number of the operation
  const char* source;  // project-relative source file that holds the operation
  int connection;      // connection number it works on, or no_connection
};

inline constexpr std::string_view failure_prefix = "Runtime error: ";

// What went wrong, for a program that handles a failure itself.
enum class failure_kind : std::uint8_t {
  value_refused,  // a value of the input refused, or a value that must be given not given
  input_ended,    // the input ended before the read had what it needs
  open_refused,   // the system refused to open a file, or the name may not be opened
  read_refused,   // the system refused a read
  write_refused,  // the system refused a write or a cut
  close_refused,  // the system refused a close
  memory,         // a memory request could not be met
  other,          // a rule of the program's own (a root name refused, a unit not connected)
};

// Where in its source a failing value begins, counted in bytes from the
// start of the file (of the text, for an in-memory text): the value's first
// character (after its repeat count r*, if it has one: the first character
// after the asterisk); the opening quote of a delimited text, whatever line
// ends it runs over; the first digit of a repeat count that is refused, or
// of the repeat r*value whose value a later item of another kind is given;
// for a value not given, the comma, semicolon or slash that left it empty,
// or the repeat count of the nulls; the source's length for its end. A
// failure that is no value's has none.
inline constexpr std::int64_t no_offset = -1;

// One run-time failure: what its report says and what a program that
// handles it itself needs.
struct failure {
  failure_kind kind;
  failure_location where;
  std::string_view message;         // the report's message line, without its prefix
  std::int64_t record = 0;          // the read's number among a file's records, from 1; else 0
  std::int32_t item = 0;            // the failing item's number, from 1; 0 where none
  std::int64_t offset = no_offset;  // see no_offset
};

// Writes the two-line run-time failure report to standard error and ends the
// run with status_run_failed; with a failure observer installed, hands the
// failure to it instead.
[[noreturn]] void fail_run(const failure& f);
// A failure of kind `other` at `where`.
[[noreturn]] void fail_run(const failure_location& where, std::string_view message);

// Receives every run-time failure, and a memory request that could not be
// met (kind memory), in place of the report. It must not return (it throws,
// and the program goes on with its next file); one that does return gets
// the report written after all. Installed for the whole run by a program
// that wants its failures so; the converter installs none.
using failure_observer = void (*)(const failure& f);
void observe_failures(failure_observer observer);  // nullptr: reports again

// Writes the system failure report ("Operating system error: ..." and the
// message) and ends the run with status_system_failed.
[[noreturn]] void fail_system(std::string_view message);

// The system failure report for a memory request that could not be met.
[[noreturn]] void fail_out_of_memory();

// Ends the run with `status`, writing nothing.
[[noreturn]] void stop_run(int status = status_normal);

// The way out of the process, after the exit-time closing: exit() in the
// program, an exception in the test and fuzz builds.
[[noreturn]] void end_process(int status);

// Forgets that a report has begun; the test builds start each case afresh.
void reset_reports();
