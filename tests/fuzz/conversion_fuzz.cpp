// Whole conversions of arbitrary element and node file contents. A run ends
// in one of three ways: the summary lines and a plot file of the size its
// counts call for; a report of two lines naming a read of one of the two
// files; or the missing node file. The input files are never changed, an
// older plot file is untouched by a run that fails before writing, nothing
// is left open, and nothing depends on how many bytes each read from the
// system delivers, nor on whether the cell and node records are offered to
// the record lane or read by the general path alone: every input is
// converted both ways.
//
// Input: a flag byte (bit 0: there is no node file; bit 1: an older plot
// file is there; bits 2 to 7: the size of the reads of the second pass, 1 to
// 64), two bytes for the length of the element file (low byte first), the
// element file, then the node file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "convert/conversion.h"
#include "convert/locations.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/memory_files.h"
#include "tests/support/fresh_run.h"
#include "tests/support/run_ended.h"
#include "textio/free_format.h"
#include "textio/reader_hooks.h"

namespace {

const std::string older_plot = "an older plot file\r\n";
const std::string blank_line = "  \r\n";

struct outcome {
  int status = -1;
  std::string out, err;
  std::optional<std::string> plot;
  friend bool operator==(const outcome&, const outcome&) = default;
};

struct mesh_files {
  std::string element, node;
  bool node_missing = false;
  bool older = false;
};

outcome convert(const mesh_files& m, std::size_t chunk) {
  memory_files::state& fs = memory_files::reset();
  fs.files["mesh.e"] = m.element;
  if (!m.node_missing) fs.files["mesh.n"] = m.node;
  if (m.older) fs.files["mesh.tec"] = older_plot;
  fs.chunk = chunk;
  fresh_run();
  outcome o;
  try {
    run_conversion({"mesh"});
  } catch (const run_ended& e) {
    o.status = e.status;
  }
  o.out = fs.out;
  o.err = fs.err;
  if (fs.files.count("mesh.tec")) o.plot = fs.files["mesh.tec"];
  FUZZ_CHECK(fs.open_descriptors == 0);
  FUZZ_CHECK(fs.files["mesh.e"] == m.element);
  FUZZ_CHECK(m.node_missing ? fs.files.count("mesh.n") == 0 : fs.files["mesh.n"] == m.node);
  FUZZ_CHECK(fs.files.size() == 1u + !m.node_missing + o.plot.has_value());
  return o;
}

// A count as the zone record shows it: 8 columns, or asterisks.
std::string count_field(long long n) {
  if (n < -9999999 || n > 99999999) return "********";
  char field[16];
  std::snprintf(field, sizeof field, "%8lld", n);
  return field;
}

void check_summary(const outcome& o) {
  long long ncell = 0, nnode = 0;
  int used = 0;
  const std::string counts = o.out.substr(std::min(o.out.size(), blank_line.size()));
  FUZZ_CHECK(o.out.compare(0, blank_line.size(), blank_line) == 0);
  FUZZ_CHECK(counts.size() == 56);
  FUZZ_CHECK(std::sscanf(counts.c_str(), "  # of cells : %11lld\r\n  # of nodes : %11lld\r\n%n",
                         &ncell, &nnode, &used) == 2);
  FUZZ_CHECK(used == 56);
  FUZZ_CHECK(o.err.empty());
  FUZZ_CHECK(o.plot.has_value());
  const std::string header = " VARIABLES= \"X\", \"Y\" \r\n ZONE E=" + count_field(ncell) +
                             " N=" + count_field(nnode) + " F=FEPOINT ET=triangle\r\n";
  FUZZ_CHECK(o.plot->compare(0, header.size(), header) == 0);
  const long long records = nnode > 0 ? (2 * nnode + 2) / 3 : 0;
  const long long size =
      74 + (nnode > 0 ? 26 * nnode + 2 * records : 2) + (ncell > 0 ? 26 * ncell : 2);
  FUZZ_CHECK((long long)o.plot->size() == size);
}

void check_report(const outcome& o, const mesh_files& m) {
  FUZZ_CHECK(o.out == blank_line);
  std::string location, message;
  FUZZ_CHECK(fuzz::two_lines(o.err, location, message));
  namespace at = locations::mesh_input;
  const auto line = [](int number, const char* file) {
    return "At line " + std::to_string(number) + " of file " + at::source + " (unit = 1, file = '" +
           file + "')\n";
  };
  const struct {
    std::string line;
    int items;
  } reads[] = {
      {line(at::element_count, "mesh.e"), 1},
      {line(at::cell_record, "mesh.e"), 7},
      {line(at::node_count, "mesh.n"), 1},
      {line(at::node_record, "mesh.n"), 4},
  };
  int items = 0;
  for (const auto& r : reads)
    if (location == r.line) items = r.items;
  FUZZ_CHECK(items > 0);
  FUZZ_CHECK(fuzz::read_failure_message(message, items));
  // The plot file is opened only after both files have been read whole.
  FUZZ_CHECK(m.older ? o.plot == older_plot : !o.plot.has_value());
}

void check_node_file_missing(const outcome& o, const mesh_files& m) {
  FUZZ_CHECK(m.node_missing);
  FUZZ_CHECK(o.out ==
             blank_line + "   mesh.n" + std::string(26, ' ') + " DOES NOT EXIST! \\n\\n\r\n");
  FUZZ_CHECK(o.err.empty());
  FUZZ_CHECK(m.older ? o.plot == older_plot : !o.plot.has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  mesh_files m;
  m.node_missing = data[0] & 1;
  m.older = data[0] & 2;
  const std::size_t chunk = 1 + (data[0] >> 2);
  const std::size_t element_size = std::min(size - 3, std::size_t(data[1] | data[2] << 8));
  const char* text = reinterpret_cast<const char*>(data) + 3;
  m.element.assign(text, element_size);
  m.node.assign(text + element_size, size - 3 - element_size);

  const outcome first = convert(m, static_cast<std::size_t>(-1));
  switch (first.status) {
  case status_normal: check_summary(first); break;
  case status_run_failed: check_report(first, m); break;
  case status_input_missing: check_node_file_missing(first, m); break;
  default: fuzz::broken("an end of run that no input file can cause");
  }
  FUZZ_CHECK(convert(m, chunk) == first);
  use_record_lane(false);
  const outcome looked_up = convert(m, static_cast<std::size_t>(-1));
  use_record_lane(true);
  FUZZ_CHECK(looked_up == first);
  return 0;
}
