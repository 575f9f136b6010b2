// The failure reports: the three forms of the location line, the system
// failure report, and the end of a run that fails while reporting.
#include "textio/diagnostics.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/run_capture.h"
#include "textio/connection.h"

namespace {

TEST(reports, location_line_forms) {
  fresh_run();  // the standard connections are in the table
  struct report_case {
    failure_location where;
    std::string report;
  };
  const report_case cases[] = {
      {{11, "tests/diagnostics_test.cpp", stdin_unit},
       "At line 11 of file tests/diagnostics_test.cpp (unit = 5, file = 'stdin')\n"},
      {{33, "tests/diagnostics_test.cpp", 1},  // no record with that number
       "At line 33 of file tests/diagnostics_test.cpp (unit = 1)\n"},
      {{13, "tests/diagnostics_test.cpp", no_connection},
       "At line 13 of file tests/diagnostics_test.cpp\n"},
      {{14, "tests/diagnostics_test.cpp", -3}, "At line 14 of file tests/diagnostics_test.cpp\n"},
  };
  for (const report_case& c : cases) {
    SCOPED_TRACE(c.report);
    const run_outcome r = run_capturing([&] { fail_run(c.where, "End of file"); });
    EXPECT_EQ(r.status, status_run_failed);
    EXPECT_EQ(r.report, c.report + "Runtime error: End of file\n");
  }
}

TEST(reports, system_failure_has_no_location_line) {
  const run_outcome r = run_capturing([] {
    errno = ENOMEM;
    fail_system("Memory allocation failed");
  });
  EXPECT_EQ(r.status, status_system_failed);
  EXPECT_EQ(r.report, "Operating system error: Cannot allocate memory\nMemory allocation failed\n");
}

// A refused allocation (a thrown bad_alloc leaves errno alone, often 0)
// and a refused mapping (errno is ENOMEM) give the same report.
TEST(reports, out_of_memory_is_a_system_failure) {
  for (const int error : {0, ENOMEM}) {
    SCOPED_TRACE(error);
    const run_outcome r = run_capturing([&] {
      errno = error;
      fail_out_of_memory();
    });
    EXPECT_EQ(r.status, status_system_failed);
    EXPECT_EQ(r.report,
              "Operating system error: Cannot allocate memory\nMemory allocation failed\n");
  }
}

// A failure met while a report is being written (here: the exit-time
// closing fails again) ends the run with nothing more written.
TEST(reports, only_the_first_failure_is_reported) {
  const run_outcome r = run_capturing([] {
    try {
      fail_run({71, "tests/diagnostics_test.cpp", no_connection}, "first");
    } catch (const run_ended&) {
      fail_run({72, "tests/diagnostics_test.cpp", no_connection}, "second");
    }
  });
  EXPECT_EQ(r.status, status_report_failed);
  EXPECT_EQ(r.report, "At line 71 of file tests/diagnostics_test.cpp\nRuntime error: first\n");
}

TEST(reports, stop_writes_nothing) {
  const run_outcome r = run_capturing([] { stop_run(); });
  EXPECT_EQ(r.status, status_normal);
  EXPECT_EQ(r.report, "");
}

}  // namespace
