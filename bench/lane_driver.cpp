// The record lane alone over a mesh's two files held in memory, for
// bench/instructions: every cell record of ROOT.e and every node record of
// ROOT.n taken by one implementation, in batches within the 8192-byte
// pieces that the reader's transfers hold, so that callgrind's costs of
// cell_records and node_records are the lane's per record kind. A record
// that the lane refuses is stepped over to its LF and counted.
//
// Usage: lane_driver ROOT [portable|sse2|avx2]  (default: the one chosen at start-up)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "textio/record_lane.h"
#include "textio/record_lane_sets.h"

namespace {

constexpr std::size_t transfer = 8192;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct totals {
  std::uint64_t sum = 0;
  std::size_t refused = 0;
};

// The records of `text` after its count record, taken in batches as the
// reader offers them: each batch from where the last one stopped up to the
// end of its 8192-byte piece, as many records as are left; a record that
// the lane refuses is stepped over to its LF and counted.
template <class take>
[[gnu::noinline]] totals records(const std::string& text, std::size_t count, take&& some) {
  totals t;
  std::size_t at = text.find('\n') + 1;
  for (std::size_t k = 0; k < count && at < text.size();) {
    const std::size_t piece_end = std::min(text.size(), (at / transfer + 1) * transfer);
    const char* const end = text.data() + piece_end;
    std::size_t used = 0;
    const std::size_t n = some(text.data() + at, end, end, count - k, used, t);
    k += n;
    at += used;
    if (k < count && at < piece_end) {  // (else the piece was used up)
      ++t.refused;
      ++k;
      at = text.find('\n', at) + 1;
    }
  }
  return t;
}

// As the conversion keeps them: a cell's corners plus 1, a node's x and y;
// the rest checked and dropped. Every record's values go to the same place.
[[gnu::noinline]] totals cell_records(const record_lane::lane& l, const std::string& text,
                                      std::size_t count) {
  std::int32_t corner[3];
  column c[most_columns] = {};
  for (std::size_t k = 0; k < 3; ++k) c[1 + k] = {reinterpret_cast<char*>(&corner[k]), 0, 1};
  return records(text, count,
                 [&](const char* f, const char* h, const char* r, std::size_t most,
                     std::size_t& used, totals& t) {
                   const std::size_t n = l.ways[0].records(f, h, r, most, {c}, used);
                   if (n) t.sum += std::uint32_t(corner[0] + corner[1] + corner[2]);
                   return n;
                 });
}

[[gnu::noinline]] totals node_records(const record_lane::lane& l, const std::string& text,
                                      std::size_t count) {
  float xy[2];
  column c[most_columns] = {};
  for (std::size_t k = 0; k < 2; ++k) c[1 + k] = {reinterpret_cast<char*>(&xy[k]), 0, 0};
  return records(text, count,
                 [&](const char* f, const char* h, const char* r, std::size_t most,
                     std::size_t& used, totals& t) {
                   const std::size_t n = l.ways[1].records(f, h, r, most, {c}, used);
                   std::uint32_t bits;
                   std::memcpy(&bits, &xy[1], 4);
                   if (n) t.sum += bits;
                   return n;
                 });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lane_driver ROOT [portable|sse2|avx2]\n");
    return 2;
  }
  const record_lane::lane* l = nullptr;
  const std::string which = argc > 2 ? argv[2] : record_lane::implementation();
  for (const record_lane::lane* c :
       {record_lane::portable_lane(), record_lane::sse2_lane(), record_lane::avx2_lane()})
    if (c && which == c->name) l = c;
  if (!l) {
    std::fprintf(stderr, "lane_driver: no %s lane in this build or on this processor\n",
                 which.c_str());
    return 2;
  }
  const std::string e = contents(std::string(argv[1]) + ".e");
  const std::string n = contents(std::string(argv[1]) + ".n");
  const std::size_t cells = std::stoul(e), nodes = std::stoul(n);
  const totals c = cell_records(*l, e, cells);
  const totals p = node_records(*l, n, nodes);
  std::printf("%s %zu %zu %zu %zu %llu\n", l->name, cells, c.refused, nodes, p.refused,
              static_cast<unsigned long long>(c.sum + p.sum));
  return 0;
}
