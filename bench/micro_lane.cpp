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

// The records taken one a call, kept as the conversion keeps them: a
// cell's corners plus 1, a node's x and y.
void take_all(benchmark::State& state, const std::string& text, bool nodes, record_lane::take one) {
  const char* const end = text.data() + text.size();
  std::int32_t values[3] = {};
  column c[most_columns] = {};
  for (std::size_t k = 0; k < (nodes ? 2u : 3u); ++k)
    c[1 + k] = {reinterpret_cast<char*>(&values[k]), 0, nodes ? 0 : 1};
  for (auto _ : state) {
    for (const char* at = text.data(); at < end;) {
      std::size_t n = 0;
      if (one(at, end, end, 1, {c}, n) == 0) {
        state.SkipWithError("a record was refused");
        return;
      }
      at += n;
    }
    benchmark::DoNotOptimize(values);
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}

void lane_cells(benchmark::State& state, const record_lane::lane* l) {
  take_all(state, cell_records(records), false, l->ways[0].records);
}

void lane_nodes(benchmark::State& state, const record_lane::lane* l, int digits) {
  take_all(state, node_records(records, digits), true, l->ways[1].records);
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
