// The real reader against the reference reader on the inputs of every case
// directory (their first 64 KiB) and on a table of awkward inputs, with the
// item lists the converter reads and a few others, in every way of reading:
// a full buffer and a small one over short system reads, the kinds of cell
// and node records known when compiled and looked up, one read per call and
// many. Prints each difference; the status is
// 1 when there is one.
//
// Usage: reference_cases CASES_DIR
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/reference_compare.h"
#include "textio/fixed_text.h"

namespace {

using reference_check::item_list;

const item_kind t = item_kind::text, i = item_kind::integer, r = item_kind::real;

const item_list lists[] = {
    {{i}, {0}},
    {{t, i, i, i, i, i, i}, {32, 0, 0, 0, 0, 0, 0}},  // a cell record
    {{t, r, r, i}, {32, 0, 0, 0}},                    // a node record
    {{t}, {32}},
    {{t, i, r, t}, {3, 0, 0, 40}},
    {{r, r, r}, {0, 0, 0}},
    {{i, i, t}, {0, 0, 32}},
    {{t, t, t, t}, {3, 40, 2, 40}},
};

// Inputs that have shown, or could show, a difference between two readers.
const char* const awkward[] = {
    "5,\r7\n8\n",
    "5,\r\n,7\n8\n",
    // A repeated text that runs across a refill, taken once and many times.
    "1*abcdefghijklmnopqrstuvwxyz 2*abcdefghijklmnopqrstuvwxyz\n",
    "7: 4 0 5 1 -1 2 ,\r\n,5\n",
    "7: 4 0 5 1 -1 2,\r\n,5 6 7 8 9 1 2\n",
    // The same after a first record, which fills the buffer.
    "0: 1 2 3 4 5 6\n7: 4 0 5 1 -1 2 ,\r\n,5 6 7 8 9 1\n",
    "0: 1 2 3 4 5 6\n7: 4 0 5 1 -1 2,\r\n,5 6 7 8 9 1\n",
    "0: 1 2 3 4 5 6\n7: 4 0 5 1 -1 2 ,\n,5 6 7 8 9 1\n",
    "0: 1.5 2.5 1\n1: 1.5 2.5 1 ,\r\n;7 8 9\n",
    "0\n1 2\r",
    "0\n1 2\r\n",
    "2*7/\n",
    "4;\n,5 6\n",
    "4\n;5,6\n",
    "4\n,\n,5\n",
    "\r4 5 6\n",
    "\r\r\n4\n",
    "1 2 \fx\n",
    "1 2 \vx 3\n",
    "'a\rb' 'c\r\nd' \"e\"\"f\" 'g''h'\n",
    "'abc'\" 1\n",
    "'abc'! 2\n",
    "3*'x y' 2*\n",
    "2000000000*x\n",
    "2*'abcdefgh' 2*abcdefgh\n",
    "4\r \n5 6\n",
    "4\r\t\n5 6\n",
    "200000000*1.5 2\n",
    "0*x\n",
    "3* 1 2 3\n",
    "2*1.5 7 8\n",
    "1.0+5 2-3 2.5d-1 .e5 -.d-3\n",
    "2.1019476964872256e-45 1e4294967296 1e-4294967296\n",
    "117549428075736429172788299103576651332285899275899042768296"
    "31184250030649651730385585324256680905818939208984375e-150 1 2\n",
    "inf -INFINITY nAn info\n",
    "-nan +NaN 1\n",
    "2*nan -0 +.5\n",
    ".5*3 1 2\n",
    "3*-1.5e-45 9\n",
    "1e38 3.4028235677973366e38 3.4028235677973365e38\n",
    "7.006492321624085e-46 7.006492321624086e-46 -7.006492321624085e-46\n",
    "99999999999x 2147483648\n",
    "12: 1 2 3 4 5 6 / 7\n",
    "1: 2 3\n\n   \n4 5 6 7\n",
    "1 2\r",
    "1 2 ,",
    "1 2 /",
    "1,,",
    "/\n",
    "/mesh\n",
    ",mesh\n",
    "mesh!x\n",
    "",
    "\n\n",
    "   ",
    "\xEF\xBB\xBF"
    "2\n",
    "1\n0: 0 1 2 -1 -1 -1\n1: 0 2 1 -1 -1 -1\n# made by hand\n",
};

int differences = 0;

void report(const std::string& difference) {
  if (difference.empty()) return;
  if (++differences <= 20) std::printf("%s\n", difference.c_str());
}

void compare_everywhere(const std::string& content) {
  for (const item_list& list : lists) {
    reference_check::reading how;
    for (const bool known : {true, false}) {
      for (const bool many : {false, true}) {
        how.known_kinds = known;
        how.many_per_call = many;
        how.buffer = 8192;
        how.chunk = std::size_t(-1);
        report(reference_check::compare_file(content, list, how));
        how.buffer = 7;
        how.chunk = 3;
        report(reference_check::compare_file(content, list, how));
      }
    }
    report(reference_check::compare_text(content, list));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reference_cases CASES_DIR\n");
    return 2;
  }
  std::size_t inputs = 0;
  for (const char* a : awkward) {
    compare_everywhere(a);
    ++inputs;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& dir : std::filesystem::directory_iterator(argv[1])) {
    if (!dir.is_directory()) continue;
    for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = f.path().filename().string();
      if (!f.is_regular_file() || name == "README" || name == "setup" ||
          name.rfind("expect.", 0) == 0)
        continue;
      files.push_back(f.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::string content(64 * 1024, '\0');
    in.read(content.data(), std::streamsize(content.size()));
    content.resize(std::size_t(in.gcount()));
    compare_everywhere(content);
    // The argument as the converter reads it: its first line, blank-filled
    // to 32 characters.
    if (path.filename() == "args") {
      const std::string first = content.substr(0, content.find('\n'));
      const fixed_text argv32(first);
      report(reference_check::compare_text(std::string(argv32.view()), lists[3]));
    }
    ++inputs;
  }
  std::printf("%zu inputs compared, %d differences\n", inputs, differences);
  return differences == 0 ? 0 : 1;
}
