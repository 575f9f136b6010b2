// Free-format reads of arbitrary bytes, with an item list taken from the
// input: read after read from a file until the run ends. The values left in
// the items and the way the run ends must not depend on how many bytes each
// read from the system delivers, nor on whether the lines end in LF or in
// CR LF. A run that fails ends with status 2 and a report of two lines with
// a message of the reader. The same bytes also go through one read of an
// in-memory text and through the whole-line read of standard input. And a
// value many times the transfer buffer (one byte of the input repeated,
// put in the middle of it) never makes the reads hold more memory than a
// fixed bound.
//
// With the first byte's top bit set, the items are a mesh's cell record's
// (or, with the next bit, a node record's), and the file is also read the
// way the converter reads it, all its records in one call, once with the
// record lane and once without: both must leave what the reads one at a
// time leave.
//
// Input: one byte for the number of items (1 to 8) and the two bits above;
// one byte per item for its kind and, for a text, its width; one byte for
// the size of the reads of the second pass (1 to 64); then the file's
// content.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <cstddef>
#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(FUZZ_ADDRESS_SANITIZER)
// The sanitizer's own count of the heap (its header comes with clang only).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/memory_files.h"
#include "tests/support/each_record.h"
#include "tests/support/fresh_run.h"
#include "tests/support/run_ended.h"
#include "textio/connection.h"
#include "textio/free_format.h"
#include "textio/named_files.h"
#include "textio/os.h"
#include "textio/reader_hooks.h"

namespace {

constexpr failure_location from_file{33, "fuzz", 1};
constexpr failure_location from_text{13, "fuzz", no_connection};
constexpr failure_location from_stdin{11, "fuzz", 5};
constexpr std::size_t most_items = 8;

// The items of one read, over destinations that keep their bytes between
// reads, as the converter's do.
struct item_list {
  std::vector<item_kind> kinds;
  std::vector<std::size_t> widths;
  std::vector<std::string> places;  // the destinations' bytes
  std::vector<item> items;

  void bind() {
    items.clear();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      void* place = places[i].data();
      items.push_back({kinds[i], place, widths[i]});
    }
  }
  void fill() {
    places.clear();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const std::size_t size = kinds[i] == item_kind::text ? widths[i] : 4;
      places.emplace_back(size, char(0x5a));  // what an item holds before any value
    }
    bind();
  }
  std::string snapshot() const {
    std::string all;
    for (const std::string& p : places) all += p;
    return all;
  }
};

// An initializer list cannot be built at run time: one instance per length.
template <std::size_t... i>
void read_items(const item* its, const failure_location& where, std::index_sequence<i...>) {
  free_format_read(where.connection, where, {its[i]...});
}
template <std::size_t... i>
void read_text_items(std::string_view text, const item* its, std::index_sequence<i...>) {
  free_format_read(text, from_text, {its[i]...});
}
template <std::size_t n>
void read_n(const item* its) {
  read_items(its, from_file, std::make_index_sequence<n>{});
}
template <std::size_t n>
void read_text_n(std::string_view text, const item* its) {
  read_text_items(text, its, std::make_index_sequence<n>{});
}
constexpr void (*file_reads[most_items])(const item*) = {
    read_n<1>, read_n<2>, read_n<3>, read_n<4>, read_n<5>, read_n<6>, read_n<7>, read_n<8>};
constexpr void (*text_reads[most_items])(std::string_view, const item*) = {
    read_text_n<1>, read_text_n<2>, read_text_n<3>, read_text_n<4>,
    read_text_n<5>, read_text_n<6>, read_text_n<7>, read_text_n<8>};

struct outcome {
  std::vector<std::string> values;  // the items after each read that returned
  int status = -1;
  std::string report;
  friend bool operator==(const outcome&, const outcome&) = default;
};

// Bytes the program holds from the heap now, where the heap can tell
// (the sanitizers, the GNU C library); elsewhere the bound on what a long
// value holds is not checked.
#if defined(FUZZ_ADDRESS_SANITIZER) || defined(__GLIBC__)
constexpr bool heap_counted = true;
#else
constexpr bool heap_counted = false;
#endif
std::size_t allocated_bytes() {
#if defined(FUZZ_ADDRESS_SANITIZER)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#else
  return 0;
#endif
}

// The most the heap held at any transfer while watched: every read of the
// system is a moment when a value that is being held whole has grown.
long (*unwatched_read)(int, void*, std::size_t) = nullptr;
std::size_t heap_peak = 0;
long watched_read(int fd, void* into, std::size_t size) {
  heap_peak = std::max(heap_peak, allocated_bytes());
  return unwatched_read(fd, into, size);
}

outcome read_file(const std::string& content, item_list& list, std::size_t chunk,
                  std::size_t* heap_growth = nullptr) {
  memory_files::state& fs = memory_files::reset();
  fs.files["fuzz.e"] = content;
  fs.chunk = chunk;
  fresh_run();
  list.fill();
  outcome o;
  try {
    connect_file(1, "fuzz.e", from_file);
    if (heap_growth) {
      unwatched_read = os::calls.read;
      os::calls.read = watched_read;
      heap_peak = allocated_bytes();
      *heap_growth = heap_peak;
    }
    // Every read takes at least one character or fails, so the reads are
    // bounded by the content: one more would be a read that never ends.
    for (std::size_t reads = 0; reads <= content.size() + 1; ++reads) {
      file_reads[list.items.size() - 1](list.items.data());
      // While the heap is watched, only the reader's memory may count, not
      // the values kept here: a byte repeated may make thousands of reads.
      if (!heap_growth) o.values.push_back(list.snapshot());
    }
    fuzz::broken("more reads than characters");
  } catch (const run_ended& e) {
    o.status = e.status;
  }
  if (heap_growth) {
    *heap_growth = heap_peak - *heap_growth;
    os::calls.read = unwatched_read;
  }
  o.report = fs.err;
  FUZZ_CHECK(fs.open_descriptors == 0);
  FUZZ_CHECK(fs.out.empty());
  FUZZ_CHECK(fs.files.size() == 1 && fs.files["fuzz.e"] == content);  // reading changes nothing
  return o;
}

// The same reads, all of them in one call for the kinds of a cell or node
// record, with the record lane on or off.
outcome read_file_records(const std::string& content, item_list& list, bool lane) {
  memory_files::state& fs = memory_files::reset();
  fs.files["fuzz.e"] = content;
  fresh_run();
  list.fill();
  use_record_lane(lane);
  outcome o;
  constexpr item_kind t = item_kind::text, i = item_kind::integer, r = item_kind::real;
  const auto after = [&](std::int64_t) { o.values.push_back(list.snapshot()); };
  const auto count = std::int64_t(content.size() + 2);
  try {
    connect_file(1, "fuzz.e", from_file);
    if (list.kinds.size() == 7)
      free_format_read_records(1, from_file, record_kinds<t, i, i, i, i, i, i>{}, list.items, count,
                               after);
    else
      free_format_read_records(1, from_file, record_kinds<t, r, r, i>{}, list.items, count, after);
    fuzz::broken("more reads than characters");
  } catch (const run_ended& e) {
    o.status = e.status;
  }
  use_record_lane(true);
  o.report = fs.err;
  return o;
}

void check_file_report(const outcome& o, std::size_t items) {
  FUZZ_CHECK(o.status == status_run_failed);
  std::string location, message;
  FUZZ_CHECK(fuzz::two_lines(o.report, location, message));
  FUZZ_CHECK(location == "At line 33 of file fuzz (unit = 1, file = 'fuzz.e')\n");
  FUZZ_CHECK(fuzz::read_failure_message(message, int(items)));
}

// Every LF that has no CR before it gets one.
std::string with_cr_lf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

void read_memory_text(const std::string& content, item_list& list) {
  memory_files::state& fs = memory_files::reset();
  fresh_run();
  list.fill();
  try {
    text_reads[list.items.size() - 1](content, list.items.data());
    FUZZ_CHECK(fs.err.empty());
  } catch (const run_ended& e) {
    FUZZ_CHECK(e.status == status_run_failed);
    std::string location, message;
    FUZZ_CHECK(fuzz::two_lines(fs.err, location, message));
    FUZZ_CHECK(location == "At line 13 of file fuzz\n");
    FUZZ_CHECK(fuzz::read_failure_message(message, int(list.items.size())));
  }
}

// The whole-line read gives the characters before the first CR or LF, cut to
// the width; the input must hold a line end somewhere.
void read_whole_line(const std::string& content, std::size_t width) {
  memory_files::state& fs = memory_files::reset();
  fs.stdin_text = content;
  fresh_run();
  std::string into(width, char(0x5a));
  const std::size_t line_end = content.find_first_of("\r\n");
  try {
    whole_line_read(from_stdin, into.data(), width);
    FUZZ_CHECK(line_end != std::string::npos);
    std::string want = content.substr(0, std::min(line_end, width));
    want.resize(width, ' ');
    FUZZ_CHECK(into == want);
  } catch (const run_ended& e) {
    FUZZ_CHECK(e.status == status_run_failed);
    FUZZ_CHECK(line_end == std::string::npos);
    FUZZ_CHECK(fs.err ==
               "At line 11 of file fuzz (unit = 5, file = 'stdin')\n"
               "Runtime error: End of file\n");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t n = 1 + data[0] % most_items;
  if (size < 2 + n) return 0;
  item_list list;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = data[1 + i];
    list.kinds.push_back(item_kind(b % 3));
    list.widths.push_back(list.kinds.back() == item_kind::text ? 1 + (b / 3) % 48 : 0);
  }
  const bool records = data[0] & 0x80;
  if (records) {
    constexpr item_kind t = item_kind::text, i = item_kind::integer, r = item_kind::real;
    list.kinds = data[0] & 0x40 ? std::vector<item_kind>{t, r, r, i}
                                : std::vector<item_kind>{t, i, i, i, i, i, i};
    list.widths.assign(list.kinds.size(), 0);
    list.widths[0] = 32;
  }
  const std::size_t chunk = 1 + data[1 + n] % 64;
  const std::string content(reinterpret_cast<const char*>(data) + 2 + n, size - 2 - n);

  const outcome whole = read_file(content, list, static_cast<std::size_t>(-1));
  check_file_report(whole, list.kinds.size());
  if (records) {
    FUZZ_CHECK(read_file_records(content, list, true) == whole);
    FUZZ_CHECK(read_file_records(content, list, false) == whole);
  }
  FUZZ_CHECK(read_file(content, list, chunk) == whole);
  FUZZ_CHECK(read_file(with_cr_lf(content), list, static_cast<std::size_t>(-1)) == whole);

  // One byte of the input many times over, in the middle of it: whatever
  // the reads make of it, they hold no more of it than a fixed amount.
  if (heap_counted && !content.empty()) {
    const std::size_t middle = content.size() / 2;
    std::string long_value = content;
    long_value.insert(middle, 16 * transfer_size, content[middle]);
    std::size_t heap_growth = 0;
    read_file(long_value, list, static_cast<std::size_t>(-1), &heap_growth);
    FUZZ_CHECK(heap_growth <= 2 * transfer_size);
  }

  read_memory_text(content, list);
  read_whole_line(content, list.kinds[0] == item_kind::text ? list.widths[0] : 32);
  return 0;
}
