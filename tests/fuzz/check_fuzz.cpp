// tri2tec-check on arbitrary element and node file contents. Every mesh
// gets a report whose last line is its summary; every line that names a
// line of a file (FILE:LINE: ..., and a "(line N)" it adds) names one the
// file has; the status is that of a mesh checked clean, with errors, or not
// checkable; the files are unchanged and nothing is left open; and nothing
// depends on how many bytes each read from the system delivers.
//
// Input: a flag byte (bit 0: there is no node file; bits 2 to 7: the size
// of the reads of the second pass, 1 to 64), two bytes for the length of
// the element file (low byte first), the element file, then the node file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/mesh_check.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/memory_files.h"
#include "tests/support/fresh_run.h"

namespace {

struct mesh_files {
  std::string element, node;
  bool node_missing = false;
};

struct outcome {
  int status = -1;
  std::string report;
  friend bool operator==(const outcome&, const outcome&) = default;
};

outcome check(const mesh_files& m, std::size_t chunk) {
  memory_files::state& fs = memory_files::reset();
  fs.files["mesh.e"] = m.element;
  if (!m.node_missing) fs.files["mesh.n"] = m.node;
  fs.chunk = chunk;
  fresh_run();
  install_check_observer();
  outcome o;
  o.status = check_mesh("mesh", o.report);
  observe_failures(nullptr);
  FUZZ_CHECK(fs.open_descriptors == 0);
  FUZZ_CHECK(fs.out.empty() && fs.err.empty());
  FUZZ_CHECK(fs.files["mesh.e"] == m.element);
  FUZZ_CHECK(m.node_missing ? fs.files.count("mesh.n") == 0 : fs.files["mesh.n"] == m.node);
  FUZZ_CHECK(fs.files.size() == 1u + !m.node_missing);
  return o;
}

// The lines of a file: each LF ends one, and bytes after the last LF make
// one more; an empty file has its one line.
std::int64_t lines_of(const std::string& file) {
  const std::int64_t lfs = std::count(file.begin(), file.end(), '\n');
  return std::max<std::int64_t>(1, lfs + (!file.empty() && file.back() != '\n'));
}

// The number at the start of `text`, taken from it; -1 when there is none.
std::int64_t number_from(std::string_view& text) {
  std::int64_t n = 0;
  std::size_t i = 0;
  for (; i < text.size() && i < 18 && text[i] >= '0' && text[i] <= '9'; ++i)
    n = n * 10 + (text[i] - '0');
  if (i == 0) return -1;
  text.remove_prefix(i);
  return n;
}

void check_line(std::string_view line, const mesh_files& m) {
  for (const auto& [name, file] : {std::pair{std::string_view("mesh.e: "), &m.element},
                                   std::pair{std::string_view("mesh.n: "), &m.node}}) {
    // A line of the file's own, not at a line of it: a count of more, or
    // why it cannot be checked.
    if (line.starts_with(name)) return;
    const std::string_view prefix = name.substr(0, name.size() - 1);
    if (!line.starts_with(prefix)) continue;
    line.remove_prefix(prefix.size());
    const std::int64_t at = number_from(line);
    FUZZ_CHECK(at >= 1 && at <= lines_of(*file));
    FUZZ_CHECK(line.starts_with(": error: ") || line.starts_with(": warning: ") ||
               line.starts_with(": note: "));
    const std::size_t other = line.rfind(" (line ");
    if (other != std::string_view::npos && line.ends_with(")")) {
      std::string_view rest = line.substr(other + 7);
      const std::int64_t named = number_from(rest);
      FUZZ_CHECK(rest == ")" && named >= 1 && named <= lines_of(*file));
    }
    return;
  }
  fuzz::broken("a line that names neither file");
}

void check_report(const outcome& o, const mesh_files& m) {
  FUZZ_CHECK(o.status == check_clean || o.status == check_errors || o.status == check_impossible);
  FUZZ_CHECK(!o.report.empty() && o.report.back() == '\n');
  std::string_view rest = o.report;
  rest.remove_suffix(1);
  const std::size_t last = rest.rfind('\n');
  const std::string_view summary = last == std::string_view::npos ? rest : rest.substr(last + 1);
  FUZZ_CHECK(summary.starts_with("mesh: "));
  FUZZ_CHECK((o.status == check_impossible) == (summary == "mesh: not checked"));
  if (last == std::string_view::npos) {
    FUZZ_CHECK(o.status == check_clean && summary.ends_with(": no defects"));
    return;
  }
  rest = rest.substr(0, last);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    check_line(rest.substr(0, end), m);
    rest.remove_prefix(std::min(rest.size(), end + 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  mesh_files m;
  m.node_missing = data[0] & 1;
  const std::size_t chunk = 1 + (data[0] >> 2);
  const std::size_t element_size = std::min(size - 3, std::size_t(data[1] | data[2] << 8));
  const char* text = reinterpret_cast<const char*>(data) + 3;
  m.element.assign(text, element_size);
  m.node.assign(text + element_size, size - 3 - element_size);

  const outcome first = check(m, static_cast<std::size_t>(-1));
  check_report(first, m);
  FUZZ_CHECK(check(m, chunk) == first);
  return 0;
}
