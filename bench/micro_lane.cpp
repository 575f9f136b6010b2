// Micro-benchmarks of the record lane: a block of generator records (cells,
// then nodes with reals of 7 and of 16 digits) taken one after the other by
// each implementation that this build and processor have, as the reader
// takes them from its transfer buffer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "textio/record_lane.h"
#include "textio/record_lane_sets.h"

namespace {

// Records of the generator's layout, `count` of them, in one text.
std::string cell_records(int count) {
  std::mt19937 random(7);
  std::string text;
  char line[160];
  for (int k = 0; k < count; ++k) {
    const int a = int(random() % 500000), b = a + 1, c = a + 501;
    std::snprintf(line, sizeof line, "%6d: %6d %6d %6d  %6d %6d %6d  %6d %6d %6d  %.6e %.6e  %4d\n",
                  k, a, b, c, k + 1, k - 1, -1, a, b, c, 0.5, -0.25, k % 2);
    text += line;
  }
  return text;
}

std::string node_records(int count, int digits) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> where(-1.0, 1.0);
  std::string text;
  char line[160];
  for (int k = 0; k < count; ++k) {
    std::snprintf(line, sizeof line, "%6d:  %.*e %.*e  %d\n", k, digits - 1, where(random),
                  digits - 1, where(random), k % 7 == 0);
    text += line;
  }
  return text;
}

constexpr int records = 256;

template <class values, class take>
void take_all(benchmark::State& state, const std::string& text, take&& one) {
  const char* const end = text.data() + text.size();
  values v{};
  for (auto _ : state) {
    for (const char* at = text.data(); at < end;) {
      const std::size_t n = one(at, end, v);
      if (n == 0) {
        state.SkipWithError("a record was refused");
        return;
      }
      at += n;
    }
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}

void lane_cells(benchmark::State& state, const record_lane::lane* l) {
  take_all<cell_values>(state, cell_records(records),
                        [&](const char* at, const char* end, cell_values& v) {
                          return l->take_cells(at, end, end, 1, &v) ? v.next : 0;
                        });
}

void lane_nodes(benchmark::State& state, const record_lane::lane* l, int digits) {
  take_all<node_values>(state, node_records(records, digits),
                        [&](const char* at, const char* end, node_values& v) {
                          return l->take_nodes(at, end, end, 1, &v) ? v.next : 0;
                        });
}

// One benchmark of each kind for each implementation there is.
const int registered = [] {
  for (const record_lane::lane* l :
       {record_lane::portable_lane(), record_lane::sse2_lane(), record_lane::avx2_lane()}) {
    if (!l) continue;
    const std::string name = l->name;
    benchmark::RegisterBenchmark(("lane_cells/" + name).c_str(), lane_cells, l);
    benchmark::RegisterBenchmark(("lane_nodes_7_digits/" + name).c_str(), lane_nodes, l, 7);
    benchmark::RegisterBenchmark(("lane_nodes_16_digits/" + name).c_str(), lane_nodes, l, 16);
  }
  return 0;
}();

}  // namespace
