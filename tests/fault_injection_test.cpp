// Whole conversions on real files with the system misbehaving underneath:
// short and interrupted calls are taken in stride and change nothing; every
// other fault is the first failure of the run, reported with the system's
// text at the step that met it, and nothing is written after the report but
// the console lines still held.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

#include "convert/conversion.h"
#include "convert/locations.h"
#include "tests/support/fresh_run.h"
#include "tests/support/os_faults.h"
#include "tests/support/run_ended.h"
#include "textio/diagnostics.h"

namespace {

using faults::call;
using faults::fault;
namespace input = locations::mesh_input;
namespace plot = locations::plot_writer;

// 300 nodes and 400 cells: 74 header bytes, 200 coordinate records of 41
// bytes, 400 connectivity records of 26 bytes.
constexpr int nodes = 300;
constexpr int cells = 400;
constexpr std::size_t plot_size = 74 + 200 * 41 + 400 * 26;

std::string node_file(const char* eol) {
  std::string text = std::to_string(nodes) + eol;
  char record[80];
  for (int k = 0; k < nodes; ++k) {
    std::snprintf(record, sizeof record, "%4d:  %.6f %.6f  %d%s", k, (k % 20) * 0.5 - 3.25,
                  (k / 20) * 0.125, k % 2, eol);
    text += record;
  }
  return text;
}

std::string element_file(const char* eol) {
  std::string text = std::to_string(cells) + eol;
  char record[80];
  for (int k = 0; k < cells; ++k) {
    std::snprintf(record, sizeof record, "%4d: %4d %4d %4d  %4d %4d %4d%s", k, k % nodes,
                  (k + 1) % nodes, (k + 7) % nodes, -1, k % 5, -1, eol);
    text += record;
  }
  return text;
}

const std::string blank_line = "  \r\n";
const std::string prompt_line = "   Enter the rootname of the EasyMesh data files :\r\n";
const std::string summary = "  # of cells :         400\r\n  # of nodes :         300\r\n";

std::string report(int location, const char* source, const std::string& message,
                   const std::string& file = "mesh.tec") {
  return "At line " + std::to_string(location) + " of file " + source +
         " (unit = " + (file == "stdin" ? "5" : "1") + ", file = '" + file +
         "')\nRuntime error: " + message + "\n";
}
std::string plot_report(int location, int error) {
  return report(location, plot::source, std::strerror(error));
}
std::string input_report(int location, int error, const std::string& file) {
  return report(location, input::source, std::strerror(error), file);
}

struct outcome {
  int status = -1;
  std::string out, err;  // what reached standard output and standard error
};

class faulted_run : public testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("faults-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    put("mesh.e", element_file("\n"));
    put("mesh.n", node_file("\n"));
    clean_ = run_clean();
  }
  void TearDown() override {
    fresh_run();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir_);
  }

  static void put(const char* name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }
  static std::string get(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // One run of the program as it runs from its main, under `layer`.
  static outcome convert(faults::injected_os& layer,
                         const std::vector<std::string>& args = {"mesh"}) {
    fresh_run();
    outcome o;
    try {
      run_conversion(args);
    } catch (const run_ended& e) {
      o.status = e.status;
    }
    o.out = layer.written("stdout");
    o.err = layer.written("stderr");
    EXPECT_EQ(layer.open_descriptors(), 0u) << "a file was left open";
    return o;
  }

  std::string run_clean() {
    faults::injected_os layer;
    const outcome o = convert(layer);
    EXPECT_EQ(o.status, status_normal) << o.err;
    std::string plot = get("mesh.tec");
    EXPECT_EQ(plot.size(), plot_size);
    std::filesystem::remove("mesh.tec");
    return plot;
  }

  // After the first report byte, nothing but the rest of the report and the
  // write-out of held console lines: no file is read, written or cut again.
  static void expect_nothing_after_report(const faults::injected_os& layer) {
    bool reported = false;
    for (const faults::event& e : layer.journal()) {
      reported = reported || (e.what == call::write && e.file == "stderr");
      if (!reported) continue;
      const bool console = e.what == call::write && (e.file == "stdout" || e.file == "stderr");
      EXPECT_TRUE(console || e.what == call::close)
          << "call " << int(e.what) << " on " << e.file << " after the report";
    }
    EXPECT_TRUE(reported);
  }

  std::filesystem::path dir_;
  std::string clean_;  // the plot file of a run without faults
};

// ----- faults the program takes in stride ------------------------------------

struct stride_case {
  const char* what;
  std::vector<fault> faults;
};

const stride_case stride_cases[] = {
    {"first plot write short", {{call::write, "mesh.tec", 1, 0, 1}}},
    {"second plot write short", {{call::write, "mesh.tec", 2, 0, 4000}}},
    {"every plot write short", {{call::write, "mesh.tec", 0, 0, 1000}}},
    {"first plot write interrupted", {{call::write, "mesh.tec", 1, EINTR}}},
    {"third plot write interrupted", {{call::write, "mesh.tec", 3, EINTR}}},
    {"short and interrupted together",
     {{call::write, "mesh.tec", 1, 0, 7},
      {call::write, "mesh.tec", 2, EINTR},
      {call::write, "mesh.tec", 3, 0, 8000}}},
    {"console writes a byte at a time", {{call::write, "stdout", 0, 0, 1}}},
    {"console write interrupted", {{call::write, "stdout", 1, EINTR}}},
    {"console output refused", {{call::write, "stdout", 0, EIO}}},
    {"console output on a full disk", {{call::write, "stdout", 0, ENOSPC}}},
    {"element file read interrupted", {{call::read, "mesh.e", 1, EINTR}}},
    {"node file read interrupted", {{call::read, "mesh.n", 2, EINTR}}},
    {"input files a byte at a time",
     {{call::read, "mesh.e", 0, 0, 1}, {call::read, "mesh.n", 0, 0, 1}}},
    {"input files seven bytes at a time",
     {{call::read, "mesh.e", 0, 0, 7}, {call::read, "mesh.n", 0, 0, 7}}},
    // An input file holds no written data: nothing can have been lost.
    {"element file close fails", {{call::close, "mesh.e", 1, EIO}}},
    {"node file close fails", {{call::close, "mesh.n", 1, EIO}}},
};

TEST_F(faulted_run, taken_in_stride) {
  for (const char* eol : {"\n", "\r\n"}) {
    put("mesh.e", element_file(eol));
    put("mesh.n", node_file(eol));
    for (const stride_case& c : stride_cases) {
      SCOPED_TRACE(std::string(c.what) + (eol[0] == '\r' ? ", CR LF" : ", LF"));
      outcome o;
      {
        faults::injected_os layer;
        for (const fault& f : c.faults) layer.add(f);
        o = convert(layer);
        for (std::size_t i = 0; i < c.faults.size(); ++i)
          EXPECT_GT(layer.hits(i), 0) << "fault " << i << " never met a call";
      }
      EXPECT_EQ(o.status, status_normal);
      EXPECT_EQ(o.err, "");
      const fault& first = c.faults[0];
      const bool console_lost =
          std::string(first.file) == "stdout" && first.error != 0 && first.error != EINTR;
      EXPECT_EQ(o.out, console_lost ? "" : blank_line + summary);
      EXPECT_TRUE(get("mesh.tec") == clean_) << "the plot file differs";
      std::filesystem::remove("mesh.tec");
    }
  }
}

// ----- faults that end the run --------------------------------------------------

// The bytes each step hands to the system: the transfer buffer is written out
// when the next record would not fit into its 8192 bytes, before the cut, and
// at the close. A new plot file is not cut, so its header waits in the buffer:
//   coordinates   [0, 8192)       74 + 198 records of 41 = 8192
//   connectivity  [8192, 16360)   2 coordinate records + 311 cells of 26
//   close         [16360, 18674)  the last 89 cells
// An older plot file is cut after the header:
//   header        [0, 74)
//   coordinates   [74, 8233)      199 records of 41
//   connectivity  [8233, 16412)   1 coordinate record + 313 cells
//   close         [16412, 18674)  the last 87 cells
struct full_disk_case {
  bool older;       // an older, longer plot file is there
  std::int64_t at;  // the disk takes the plot file's bytes up to here
  int location;
};

const full_disk_case full_disk_cases[] = {
    {false, 0, plot::coordinates},     {false, 1, plot::coordinates},
    {false, 8191, plot::coordinates},  {false, 8192, plot::connectivity},
    {false, 8193, plot::connectivity}, {false, 16359, plot::connectivity},
    {false, 16360, plot::close},       {false, 18673, plot::close},
    {true, 0, plot::header},           {true, 73, plot::header},
    {true, 74, plot::coordinates},     {true, 8232, plot::coordinates},
    {true, 8233, plot::connectivity},  {true, 16411, plot::connectivity},
    {true, 16412, plot::close},        {true, 18673, plot::close},
};

TEST_F(faulted_run, full_disk_at_every_step) {
  const std::string older(20000, 'o');
  for (const full_disk_case& c : full_disk_cases) {
    SCOPED_TRACE((c.older ? "older plot file, full at " : "new plot file, full at ") +
                 std::to_string(c.at));
    if (c.older) put("mesh.tec", older);
    outcome o;
    {
      faults::injected_os layer;
      layer.fill_disk("mesh.tec", c.at);
      o = convert(layer);
      expect_nothing_after_report(layer);
    }
    EXPECT_EQ(o.status, status_run_failed);
    EXPECT_EQ(o.err, plot_report(c.location, ENOSPC));
    EXPECT_EQ(o.out, blank_line);
    // What reached the disk stays; an older file is cut only after its header.
    std::string kept = clean_.substr(0, std::size_t(c.at));
    if (c.older && c.at < 74) kept += older.substr(kept.size());
    EXPECT_TRUE(get("mesh.tec") == kept) << "the plot file holds something else";
    std::filesystem::remove("mesh.tec");
  }
}

TEST_F(faulted_run, full_disk_at_the_last_byte_is_no_failure) {
  faults::injected_os layer;
  layer.fill_disk("mesh.tec", std::int64_t(plot_size));
  const outcome o = convert(layer);
  EXPECT_EQ(o.status, status_normal);
  EXPECT_EQ(o.out, blank_line + summary);
  EXPECT_TRUE(get("mesh.tec") == clean_);
}

struct fatal_case {
  const char* what;
  fault f;
  bool older;  // an older plot file is there (and must be unchanged when the writer never ran)
  std::string report;
  enum { absent, untouched, header_on_older, first_block, complete } plot;
  std::vector<std::string> args = {"mesh"};
};

const std::string older_plot = std::string(20000, 'o');

// Laid out by hand, two lines a case.
// clang-format off
const fatal_case fatal_cases[] = {
    {"cut refused", {call::truncate, "mesh.tec", 1, EIO}, true, plot_report(plot::header, EIO),
     fatal_case::header_on_older},
    {"cut beyond the file size limit", {call::truncate, "mesh.tec", 1, EFBIG}, true,
     plot_report(plot::header, EFBIG), fatal_case::header_on_older},
    // The last bytes may never have reached the disk.
    {"plot file close fails", {call::close, "mesh.tec", 1, EIO}, false,
     plot_report(plot::close, EIO), fatal_case::complete},
    // What the system took before the refused write stays.
    {"plot file write refused", {call::write, "mesh.tec", 2, EIO}, false,
     plot_report(plot::connectivity, EIO), fatal_case::first_block},
    {"plot file cannot be created", {call::open, "mesh.tec", 0, ENOSPC}, false,
     report(plot::open, plot::source, std::strerror(ENOSPC), ""), fatal_case::absent},
    {"no descriptor for the element file", {call::open, "mesh.e", 1, EMFILE}, true,
     report(input::open_element, input::source, std::strerror(EMFILE), ""),
     fatal_case::untouched},
    {"element file read fails at once", {call::read, "mesh.e", 1, EIO}, true,
     input_report(input::element_count, EIO, "mesh.e"), fatal_case::untouched},
    {"element file read fails in a cell record", {call::read, "mesh.e", 2, EIO}, true,
     input_report(input::cell_record, EIO, "mesh.e"), fatal_case::untouched},
    {"node file read fails at once", {call::read, "mesh.n", 1, EIO}, true,
     input_report(input::node_count, EIO, "mesh.n"), fatal_case::untouched},
    {"node file read fails in a node record", {call::read, "mesh.n", 2, EIO}, false,
     input_report(input::node_record, EIO, "mesh.n"), fatal_case::absent},
};
// clang-format on

TEST_F(faulted_run, reported_at_the_failing_step) {
  for (const fatal_case& c : fatal_cases) {
    SCOPED_TRACE(c.what);
    if (c.older) put("mesh.tec", older_plot);
    outcome o;
    {
      faults::injected_os layer;
      layer.add(c.f);
      o = convert(layer, c.args);
      EXPECT_GT(layer.hits(0), 0) << "the fault never met a call";
      expect_nothing_after_report(layer);
    }
    EXPECT_EQ(o.status, status_run_failed);
    EXPECT_EQ(o.err, c.report);
    EXPECT_EQ(o.out, blank_line) << "summary lines after a failure";
    switch (c.plot) {
    case fatal_case::absent: EXPECT_FALSE(std::filesystem::exists("mesh.tec")); break;
    case fatal_case::untouched: EXPECT_TRUE(get("mesh.tec") == older_plot); break;
    case fatal_case::header_on_older:
      EXPECT_TRUE(get("mesh.tec") == clean_.substr(0, 74) + older_plot.substr(74));
      break;
    case fatal_case::first_block: EXPECT_TRUE(get("mesh.tec") == clean_.substr(0, 8192)); break;
    case fatal_case::complete: EXPECT_TRUE(get("mesh.tec") == clean_); break;
    }
    std::filesystem::remove("mesh.tec");
  }
}

TEST_F(faulted_run, standard_input_on_the_prompt_path) {
  {
    faults::injected_os layer;
    layer.set_stdin("mesh\n");
    layer.add({call::read, "stdin", 1, EINTR});
    const outcome o = convert(layer, {});
    EXPECT_EQ(o.status, status_normal);
    EXPECT_EQ(o.out, prompt_line + blank_line + summary);
    EXPECT_TRUE(get("mesh.tec") == clean_);
  }
  {
    faults::injected_os layer;
    layer.set_stdin("mesh\n");
    layer.add({call::read, "stdin", 1, EIO});
    const outcome o = convert(layer, {});
    expect_nothing_after_report(layer);
    EXPECT_EQ(o.status, status_run_failed);
    EXPECT_EQ(o.err, report(locations::conversion::root_line, locations::conversion::source,
                            std::strerror(EIO), "stdin"));
    EXPECT_EQ(o.out, prompt_line);  // held, and written out after the report
  }
}

// A failure while the report goes out ends the run with nothing more; the
// console lines held are still written out.
TEST_F(faulted_run, failure_while_reporting) {
  const std::string full_report = input_report(input::node_record, EIO, "mesh.n");
  const std::string first_line = full_report.substr(0, full_report.find('\n') + 1);
  struct {
    fault on_report;
    int status;
    std::string err;
  } cases[] = {
      {{call::write, "stderr", 1, EIO}, status_report_failed, ""},
      {{call::write, "stderr", 2, EIO}, status_report_failed, first_line},
      {{call::write, "stderr", 0, 0, 5}, status_run_failed, full_report},
      {{call::write, "stderr", 1, EINTR}, status_run_failed, full_report},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    faults::injected_os layer;
    layer.add({call::read, "mesh.n", 2, EIO});
    layer.add(c.on_report);
    const outcome o = convert(layer);
    EXPECT_GT(layer.hits(1), 0);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, blank_line);
    EXPECT_FALSE(std::filesystem::exists("mesh.tec"));
  }
}

}  // namespace
