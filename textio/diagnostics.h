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

// Writes the two-line run-time failure report to standard error and ends the
// run with status_run_failed; with a failure observer installed, hands the
// failure to it instead.
[[noreturn]] void fail_run(const failure_location& where, std::string_view message);

// Where in its file a failing value begins, for a program that points at the
// line of a refused value (tri2tec-check). A read of a file connection that
// fails over its input (bad integer, integer overflow, bad real, invalid
// text, zero repeat count, repeat count overflow, repeated value of the wrong
// kind, end of file) calls fail_run_at with the byte offset from the start of
// the file of the first byte of the failing value: the value's first
// character (after its repeat count r*, if it has one: the first character
// after the asterisk); the opening quote of a delimited text; the first
// digit of a repeat count that is refused, or of the repeat r*value whose
// value a later item of another kind is given; the file's length for an end
// of file. The line ends that a delimited text runs over are not skipped:
// its offset is that of its opening quote. Every other
// failure (opening, a refused system read, memory) carries no_offset. For an
// in-memory text the offset counts from the text's start.
inline constexpr std::int64_t no_offset = -1;
[[noreturn]] void fail_run_at(const failure_location& where, std::string_view message,
                              std::int64_t offset);

// Receives a run-time failure in place of the report: the location and the
// message the report would show, and the offset above. It must not return
// (it throws, and the program goes on with its next file); one that does
// return gets the report written after all. Installed for the whole run by
// a program that wants its failures so; the converter installs none.
using failure_observer = void (*)(const failure_location& where, std::string_view message,
                                  std::int64_t offset);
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
