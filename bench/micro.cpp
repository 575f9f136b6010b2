// Micro-benchmarks of the hot paths of a conversion: taking characters and
// separators, number values, the two plot fields, and whole records read and
// written through a connection.
//
// Records are read from, and written to, a connection whose system calls are
// replaced (os::calls): reads serve the same block of records over and over,
// writes are dropped. Everything between the system call and the value runs
// as in the program.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "convert/mesh_store.h"
#include "convert/plot_fields.h"
#include "convert/plot_writer.h"
#include "tests/support/each_record.h"
#include "textio/connection.h"
#include "textio/fixed_text.h"
#include "textio/free_format.h"
#include "textio/number_values.h"
#include "textio/os.h"
#include "textio/reader_hooks.h"

namespace {

constexpr failure_location here{1, "bench/micro.cpp", 1};
constexpr int fake_fd = 99;

// The endless file that the fake read serves: `records` again and again.
std::string records;
std::size_t served = 0;

long serve(int, void* into, std::size_t size) {
  std::size_t n = 0;
  while (n < size) {
    const std::size_t part = std::min(size - n, records.size() - served);
    std::memcpy(static_cast<char*>(into) + n, records.data() + served, part);
    n += part;
    served = (served + part) % records.size();
  }
  return long(n);
}
long drop(int, const void*, std::size_t size) { return long(size); }
int open_fake(const char*, os::open_mode) { return fake_fd; }
int close_fake(int) { return 0; }
bool status_fake(int, os::file_status& out) {  // a pipe: no length, never cut
  out = {};
  return true;
}

// Connection 1 reading `text` endlessly, for the length of one benchmark.
class endless_input {
public:
  explicit endless_input(std::string text) {
    records = std::move(text);
    served = 0;
    os::calls.read = serve;
    os::calls.close = close_fake;
    connection& c = enter_connection(1);
    c.attach(fake_fd, access_mode::read);
    c.reset_buffer(transfer_size, 0);
  }
  ~endless_input() {
    close_connection(*find_connection(1), nullptr);
    os::calls = os::system_calls;
  }
};

std::mt19937_64& random() {
  static std::mt19937_64 r(12345);
  return r;
}

std::string exponent_text(double v) {
  char t[40];
  std::snprintf(t, sizeof t, "%18.15e", v);
  return t;
}

// Node and cell records in the mesh generator's layout.
std::string node_records(int n) {
  std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
  std::string out;
  char t[160];
  for (int k = 0; k < n; ++k) {
    std::snprintf(t, sizeof t, "%4d:  %18.15e %18.15e  %d\n", k, coordinate(random()),
                  coordinate(random()), k % 2);
    out += t;
  }
  return out;
}

std::string cell_records(int n) {
  std::uniform_int_distribution<int> node(0, 500000);
  std::string out;
  char t[200];
  for (int k = 0; k < n; ++k) {
    std::snprintf(t, sizeof t, "%4d: %4d %4d %4d  %4d %4d %4d  %4d %4d %4d  %18.15e %18.15e  %4d\n",
                  k, node(random()), node(random()), node(random()), node(random()), -1,
                  node(random()), node(random()), node(random()), node(random()), 0.25, -0.125,
                  k % 2);
    out += t;
  }
  return out;
}

void take_and_separate(benchmark::State& state) {
  // Seven one-digit values between every kind of separator: nearly all the
  // work is taking characters and deciding what separates what.
  const std::string record = " 1 , 2 ;3\t4 ,5   6,7  \n";
  std::string text;
  for (int i = 0; i < 200; ++i) text += record;
  endless_input in(text);
  std::int32_t v[7];
  for (auto _ : state) {
    free_format_read(
        1, here,
        {integer_item(v[0]), integer_item(v[1]), integer_item(v[2]), integer_item(v[3]),
         integer_item(v[4]), integer_item(v[5]), integer_item(v[6])});
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(record.size()));
}
BENCHMARK(take_and_separate);

void integer_values(benchmark::State& state) {
  const std::vector<std::string> texts = {"0",     "-1",     "7",       "12345",      "499999",
                                          "-1",    "2048",   "+17",     "2147483647", "93",
                                          "31415", "100000", "-271828", "8",          "65536"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(to_int32(texts[i]));
    if (++i == texts.size()) i = 0;
  }
}
BENCHMARK(integer_values);

void real_values(benchmark::State& state) {
  std::uniform_real_distribution<double> value(-1000.0, 1000.0);
  std::vector<std::string> texts;
  for (int k = 0; k < 1024; ++k) texts.push_back(exponent_text(value(random())));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(to_real32(texts[i]));
    i = (i + 1) & 1023;  // 1024 of them: no division in the loop
  }
}
BENCHMARK(real_values);

void exponent_fields(benchmark::State& state) {
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  std::vector<float> values;
  for (int k = 0; k < 1024; ++k) values.push_back(value(random()));
  char out[exponent_field_width];
  std::size_t i = 0;
  for (auto _ : state) {
    exponent_field(values[i], out);
    benchmark::DoNotOptimize(out);
    i = (i + 1) & 1023;  // 1024 of them: no division in the loop
  }
}
BENCHMARK(exponent_fields);

void integer_fields(benchmark::State& state) {
  std::uniform_int_distribution<std::int32_t> value(1, 5000000);
  std::vector<std::int32_t> values;
  for (int k = 0; k < 1024; ++k) values.push_back(value(random()));
  char out[node_number_width];
  std::size_t i = 0;
  for (auto _ : state) {
    integer_field(values[i], node_number_width, out);
    benchmark::DoNotOptimize(out);
    i = (i + 1) & 1023;  // 1024 of them: no division in the loop
  }
}
BENCHMARK(integer_fields);

void read_node_record(benchmark::State& state) {
  endless_input in(node_records(1000));
  fixed_text label;
  float x = 0, y = 0;
  std::int32_t marker = 0;
  for (auto _ : state) {
    free_format_read(1, here, {text_item(label), real_item(x), real_item(y), integer_item(marker)});
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(read_node_record);

void read_cell_record(benchmark::State& state) {
  endless_input in(cell_records(1000));
  fixed_text label;
  std::int32_t v[6];
  for (auto _ : state) {
    free_format_read(1, here,
                     {text_item(label), integer_item(v[0]), integer_item(v[1]), integer_item(v[2]),
                      integer_item(v[3]), integer_item(v[4]), integer_item(v[5])});
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(read_cell_record);

// A thousand cell records through one call, as the element file is read;
// with the grammar compiled for their kinds (1) and the kinds looked up (0).
void read_cell_records(benchmark::State& state) {
  endless_input in(cell_records(1000));
  use_record_lane(state.range(0) != 0);
  constexpr item_kind t = item_kind::text, i = item_kind::integer;
  fixed_text label;
  std::int32_t v[6];
  const item items[] = {text_item(label),   integer_item(v[0]), integer_item(v[1]),
                        integer_item(v[2]), integer_item(v[3]), integer_item(v[4]),
                        integer_item(v[5])};
  std::int64_t sum = 0;
  for (auto _ : state) {
    free_format_read_records(1, here, record_kinds<t, i, i, i, i, i, i>{}, items, 1000,
                             [&](std::int64_t) { sum += v[0]; });
    benchmark::DoNotOptimize(sum);
  }
  use_record_lane(true);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * 1000);
}
BENCHMARK(read_cell_records)->Arg(1)->Arg(0);

// A whole plot file of `nodes` nodes and `cells` cells, written to nowhere.
void write_plot(benchmark::State& state, std::int32_t nodes, std::int32_t cells,
                std::int64_t plot_records) {
  static constexpr failure_location fill{0, "bench/micro.cpp", 0};
  mesh_store mesh;
  std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
  std::uniform_int_distribution<std::int32_t> node(1, 500000);
  mesh.nnode = nodes;
  mesh.ncell = cells;
  for (std::int32_t k = 1; k <= nodes; ++k) {
    float* p = mesh.point(k, fill);
    p[0] = coordinate(random());
    p[1] = coordinate(random());
  }
  for (std::int32_t k = 1; k <= cells; ++k) {
    std::int32_t* c = mesh.cell(k, fill);
    for (int i = 0; i < 3; ++i) c[i] = node(random());
  }
  os::calls.open = open_fake;
  os::calls.status = status_fake;
  os::calls.write = drop;
  os::calls.close = close_fake;
  for (auto _ : state) write_plot_file(mesh, "nowhere.tec", {});
  os::calls = os::system_calls;
  state.SetItemsProcessed(state.iterations() * plot_records);
}

void write_coordinate_record(benchmark::State& state) {
  write_plot(state, 30000, 0, 20000);  // 60000 values, three a record
}
BENCHMARK(write_coordinate_record);

void write_connectivity_record(benchmark::State& state) { write_plot(state, 0, 30000, 30000); }
BENCHMARK(write_connectivity_record);

}  // namespace

BENCHMARK_MAIN();
