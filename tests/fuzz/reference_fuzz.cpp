// The real reader against the reference reader on arbitrary bytes and an
// item list taken from the input: every read of a file until the run ends,
// through a transfer buffer and system reads of the sizes the input picks,
// over a buffer holding stale bytes, one read per call and all reads in one
// call (a cell or node record's items also through the grammar compiled
// for their kinds); and one read of the bytes as an in-memory text. Any
// difference is a broken promise.
//
// Input: one byte for the number of items (1 to 8), or with its top bit
// set, for a cell record's items, or with the next bit, a node record's
// (their label as wide as the record lane's, unless the next byte's lowest
// bit is set); one byte per item for its kind and, for a text, its width;
// one byte for the buffer's size, one for the system reads' size, one for
// the stale byte; then the content. Every input is read with the record
// lane on and off (`known_kinds`).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/reference_compare.h"

namespace {

void check(const std::string& difference) {
  if (difference.empty()) return;
  std::fprintf(stderr, "broken promise: the reader and the reference differ: %s\n",
               difference.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t n = 1 + data[0] % 8;
  if (size < 4 + n) return 0;
  reference_check::item_list list;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = data[1 + i];
    list.kinds.push_back(item_kind(b % 3));
    list.widths.push_back(list.kinds.back() == item_kind::text ? 1 + (b / 3) % 48 : 0);
  }
  // The records that the converter reads through the grammar compiled for
  // their kinds, the first item's width as the input gives it.
  constexpr item_kind t = item_kind::text, i = item_kind::integer, r = item_kind::real;
  if (data[0] & 0xc0) {
    list.kinds = data[0] & 0x80 ? std::vector<item_kind>{t, i, i, i, i, i, i}
                                : std::vector<item_kind>{t, r, r, i};
    list.widths.assign(list.kinds.size(), 0);
    list.widths[0] = data[1] & 1 ? 1 + (data[1] / 3) % 48 : 32;
  }
  const std::uint8_t buffer = data[1 + n], chunk = data[2 + n], stale = data[3 + n];
  const std::string content(reinterpret_cast<const char*>(data) + 4 + n, size - 4 - n);

  reference_check::reading how;
  how.stale = char(stale);
  for (const bool known : {true, false}) {
    for (const bool many : {false, true}) {
      how.known_kinds = known;
      how.many_per_call = many;
      how.buffer = 8192;
      how.chunk = std::size_t(-1);
      check(reference_check::compare_file(content, list, how));
      how.buffer = buffer & 0x80 ? 8192 : 1 + buffer % 64;
      how.chunk = chunk & 0x80 ? std::size_t(-1) : 1 + chunk % 64;
      check(reference_check::compare_file(content, list, how));
    }
  }
  check(reference_check::compare_text(content, list));
  return 0;
}
