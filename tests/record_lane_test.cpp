// The record lane held to the reference reader: every record that a lane
// takes must read the same through the reference (values, and where the
// next read starts); a record the lane refuses is read by the general read,
// so refusing is never wrong, but the records that make up a generator's
// files must be taken. Each implementation this build has runs each test.
#include "textio/record_lane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/reference_reader.h"
#include "textio/character_classes.h"
#include "textio/items.h"
#include "textio/record_lane_sets.h"

namespace {

using record_lane::lane;

std::vector<const lane*> lanes() {
  std::vector<const lane*> all;
  for (const lane* l :
       {record_lane::portable_lane(), record_lane::sse2_lane(), record_lane::avx2_lane()})
    if (l) all.push_back(l);
  return all;
}

// A lane's ways for a cell record's kinds and a node record's.
namespace kind {
constexpr item_kind t = item_kind::text, i = item_kind::integer, r = item_kind::real;
}
constexpr item_kind cell_kinds[] = {kind::t, kind::i, kind::i, kind::i, kind::i, kind::i, kind::i};
constexpr item_kind node_kinds[] = {kind::t, kind::r, kind::r, kind::i};
record_lane::take way_of(const lane& l, std::span<const item_kind> kinds) {
  for (const record_lane::way& w : l.ways)
    if (std::ranges::equal(w.kinds, kinds)) return w.records;
  ADD_FAILURE() << l.name << ": no way for the kinds";
  return nullptr;
}
record_lane::take cells_of(const lane& l) { return way_of(l, cell_kinds); }
record_lane::take nodes_of(const lane& l) { return way_of(l, node_kinds); }

// Records as a destination may keep them, every item in a column of its own.
struct cell_values {
  char label[32];
  std::int32_t corner[3];
  std::int32_t neighbour[3];
  std::size_t next;  // where the next record starts, from the batch's first byte
};
struct node_values {
  char label[32];
  float xy[2];
  std::int32_t marker;
  std::size_t next;
};
template <class values>
column column_of(values*, void* first_value) {
  return {static_cast<char*>(first_value), sizeof(values), 0};
}
std::array<column, most_columns> columns(cell_values* out) {
  std::array<column, most_columns> c{};
  c[0] = column_of(out, out->label);
  for (std::size_t k = 0; k < 3; ++k) {
    c[1 + k] = column_of(out, &out->corner[k]);
    c[4 + k] = column_of(out, &out->neighbour[k]);
  }
  return c;
}
std::array<column, most_columns> columns(node_values* out) {
  return {column_of(out, out->label), column_of(out, &out->xy[0]), column_of(out, &out->xy[1]),
          column_of(out, &out->marker)};
}

// The columns as the conversion asks for them: a cell's corners, a node's
// x and y; the label and the rest only checked.
template <class values>
std::array<column, most_columns> kept_columns(values* out) {
  std::array<column, most_columns> c = columns(out);
  c[0] = {};
  std::fill(c.begin() + (std::is_same_v<values, cell_values> ? 4 : 3), c.end(), column{});
  return c;
}

// One lane's call for either record shape, each record's end into its `next`;
// with `dropping`, into the conversion's columns alone.
template <class values>
std::size_t take(const lane& l, const char* first, const char* held, const char* readable,
                 std::size_t most, values* out, bool dropping = false) {
  const std::array<column, most_columns> c = dropping ? kept_columns(out) : columns(out);
  std::vector<std::size_t> ends(most, 0);
  std::size_t used = 0;
  const auto call = std::is_same_v<values, cell_values> ? cells_of(l) : nodes_of(l);
  const std::size_t n = call(first, held, readable, most, {c.data(), ends.data()}, used);
  for (std::size_t i = 0; i < n; ++i) out[i].next = ends[i];
  EXPECT_EQ(used, n == 0 ? 0 : ends[n - 1]) << l.name;
  return n;
}

// What one read of a record gave: the label, the other items' bytes, and
// where the next read starts (0: the lane refused, or the reference failed).
struct reading {
  std::string label;
  std::vector<std::uint32_t> values;  // integers, and reals by their bits
  std::size_t length = 0;
  bool operator==(const reading&) const = default;
};

std::string shown(const reading& r) {
  std::string s = "length " + std::to_string(r.length) + " label '" + r.label + "'";
  for (const std::uint32_t v : r.values) s += " " + std::to_string(v);
  return s;
}

enum class shape { cell, node };

reading by_reference(shape kind, const std::string& held) {
  char label[32];
  std::memset(label, 'Z', sizeof label);
  std::int32_t n[6] = {-7, -7, -7, -7, -7, -7};
  float xy[2] = {-7, -7};
  std::vector<item> items{text_item(label, 32)};
  if (kind == shape::cell) {
    for (std::int32_t& v : n) items.push_back(integer_item(v));
  } else {
    items.push_back(real_item(xy[0]));
    items.push_back(real_item(xy[1]));
    items.push_back(integer_item(n[0]));
  }
  reference::source from{held};
  const reference::outcome o = reference::read(from, items);
  reading r;
  if (o.failed) return r;
  r.label.assign(label, sizeof label);
  if (kind == shape::cell) {
    for (const std::int32_t v : n) r.values.push_back(std::uint32_t(v));
  } else {
    r.values = {std::bit_cast<std::uint32_t>(xy[0]), std::bit_cast<std::uint32_t>(xy[1]),
                std::uint32_t(n[0])};
  }
  r.length = from.at;
  return r;
}

// The record's held bytes placed at the end of an allocation of their own,
// with `extra` bytes after them that may be read but mean nothing (LFs,
// blanks and digits, which a lane must not take for the record's, the first
// of them changing with `extra`); nothing past it may
// be read, which the sanitizers' build checks.
reading by_lane(const lane& l, shape kind, const std::string& held, std::size_t extra,
                bool dropping = false) {
  const std::size_t size = held.size() + extra;
  std::unique_ptr<char[]> buffer(new char[size == 0 ? 1 : size]);
  std::memcpy(buffer.get(), held.data(), held.size());
  for (std::size_t i = 0; i < extra; ++i) buffer[held.size() + i] = "\n7 8 9\n"[(i + extra) % 7];
  const char* first = buffer.get();
  reading r;
  const auto one = [&](auto& v) {
    std::memset(v.label, 'Z', sizeof v.label);
    r.length =
        take(l, first, first + held.size(), first + size, 1, &v, dropping) == 1 ? v.next : 0;
    r.label.assign(v.label, sizeof v.label);
  };
  if (kind == shape::cell) {
    cell_values v{{}, {-7, -7, -7}, {-7, -7, -7}, 0};
    one(v);
    for (const std::int32_t c : v.corner) r.values.push_back(std::uint32_t(c));
    for (const std::int32_t c : v.neighbour) r.values.push_back(std::uint32_t(c));
  } else {
    node_values v{{}, {-7, -7}, -7, 0};
    one(v);
    r.values = {std::bit_cast<std::uint32_t>(v.xy[0]), std::bit_cast<std::uint32_t>(v.xy[1]),
                std::uint32_t(v.marker)};
  }
  return r;
}

// How a lane read a record, with the ways the buffer may end after it.
struct verdict {
  bool taken = false;
  std::string fault;  // empty when every taken reading matched the reference
};

constexpr std::size_t extras[] = {0, 1, 15, 16, 17, 63, 64, 100};

verdict judge(const lane& l, shape kind, const std::string& held) {
  const reading expected = by_reference(kind, held);
  verdict v;
  bool first = true;
  for (const std::size_t extra : extras) {
    const reading got = by_lane(l, kind, held, extra);
    const bool taken = got.length != 0;
    if (first) v.taken = taken;
    if (taken != v.taken && v.fault.empty())
      v.fault =
          "taken with some buffer ends, not with others (extra " + std::to_string(extra) + ")";
    if (!taken) {
      const std::vector<std::uint32_t> untouched =
          kind == shape::cell
              ? std::vector<std::uint32_t>(6, std::uint32_t(-7))
              : std::vector<std::uint32_t>{std::bit_cast<std::uint32_t>(-7.0f),
                                           std::bit_cast<std::uint32_t>(-7.0f), std::uint32_t(-7)};
      if ((got.label != std::string(32, 'Z') || got.values != untouched) && v.fault.empty())
        v.fault = "refused, but stored";
    } else if (!(got == expected) && v.fault.empty()) {
      v.fault = "took " + shown(got) + ", the reference reads " + shown(expected);
    }
    // Values dropped are checked all the same: taken alike, the kept ones alike.
    reading kept = by_lane(l, kind, held, extra, true);
    const std::size_t values_kept = kind == shape::cell ? 3 : 2;
    if ((kept.length != got.length || kept.label != std::string(32, 'Z') ||
         !std::equal(kept.values.begin(), kept.values.begin() + std::ptrdiff_t(values_kept),
                     got.values.begin())) &&
        v.fault.empty())
      v.fault = "with the label and the last values dropped, " + shown(kept) + ", else " +
                shown(got);
    first = false;
  }
  // Far from the end of what is held (blank records after it), as most
  // records of a file are: read as the reference reads it, taken alike.
  const std::string far = held + std::string(100, '\n');
  const reading got = by_lane(l, kind, far, 0);
  if (got.length != 0 && !(got == by_reference(kind, far)) && v.fault.empty())
    v.fault = "far from the end, took " + shown(got) + ", the reference reads " +
              shown(by_reference(kind, far));
  if (held.find('\n') != std::string::npos && (got.length != 0) != v.taken && v.fault.empty())
    v.fault = "far from the end, taken otherwise";
  return v;
}

std::string visible(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

// Records a lane must take, each as the reference reads it.
TEST(record_lane, takes_the_records_of_generator_files) {
  const std::string long_label(40, 'q');
  const std::vector<std::string> cells = {
      "   7:    4    0    5     1   -1    2    9 9 9  0.5\n",
      "7: 4 0 5 1 -1 2\n",
      "7: 4 0 5 1 -1 2",  // (with an LF below)
      "\t7:\t4\t0\t5\t1\t-1\t2\t\n",
      "7: 4 0 5 1 -1 2\r\n",
      "7: 4 0 5 1 -1 2  \r\n",
      "7: 4 0 5 1 -1 2 x, 8 / 'x' * \r z\n",
      "7: 4 0 5 1 -1 00000000000000000002\n",
      "7: 4 0 5 1 -1 2 " + std::string(60, 'x') +
          "\xc3\xa9\xff\x8a\x80 \x0b\n",  // bytes of every kind skipped
      "7: +4 -0 0005 2147483647 -2147483647 0000000012\n",
      "7: 12345678 99999999 1234567890 -123456789 +87654321 1\n",
      long_label.substr(0, 31) + " 1 2 3 4 5 6\n",
      long_label.substr(0, 32) + " 1 2 3 4 5 6\n",
      long_label.substr(0, 33) + " 1 2 3 4 5 6\n",
      "Label_x:~ 1 2 3 4 5 6\n",
      "12 1 2 3 4 5 6 7\n",
      "   0:    0    1 1002   1 -1 1001  1001 2 1  1.234567890123456e+00 -2.34e-01     0\n",
  };
  const std::vector<std::string> nodes = {
      "   12:  0.500000  1.25e+00   1\n",
      "3: 1.5 -2.25e3 1\n",
      "1: -9.985856e-01 9.985856e-01 0\n",
      "1: 0.1234567890123456E+01 -0.9876543210987654D-01 1\r\n",
      "1: -9.985856231234567e-01 1.000000000000000e+00 1\n",
      "1: +9.985856e-01 +1.000000000000000E+00 +1\n",
      "1: 1e-45 7.0e-46 1\n",
      "1: 1e39 -1e39 1\n",
      "1: inf -INFINITY 1\n",
      "1: nAn 16777217 1\n",
      "1: . -. 1\n",
      "1: 1.0+5 2.5d-1 1\n",
      "1: 0.1 .5 -0\n",
      "1: -0 +0.0e0 +7\n",
      "1: 123456789012345678901234567890 1.17549435e-38 1\n",
      "1: 3.4028235677973366e38 3.4028235677973362e38 1\n",
      "1: 1.00000005960464477539 1e-10 1\n",
  };
  for (const lane* l : lanes()) {
    for (const auto& [kind, records] :
         {std::pair{shape::cell, cells}, std::pair{shape::node, nodes}}) {
      for (std::string held : records) {
        if (held.back() != '\n') held += '\n';
        const verdict v = judge(*l, kind, held);
        EXPECT_TRUE(v.taken) << l->name << ": refused " << visible(held);
        EXPECT_EQ(v.fault, "") << l->name << ": " << visible(held);
      }
    }
  }
}

TEST(record_lane, stores_the_values_of_a_cell_and_of_a_node) {
  for (const lane* l : lanes()) {
    const std::string record = "  7:  4  0  5   1 -1  2   9 9 9  0.5\nx";
    const reading cell = by_lane(*l, shape::cell, record, 0);
    EXPECT_EQ(cell.length, record.find('\n') + 1) << l->name;
    EXPECT_EQ(cell.label, "7:" + std::string(30, ' ')) << l->name;
    EXPECT_EQ(cell.values, (std::vector<std::uint32_t>{4, 0, 5, 1, std::uint32_t(-1), 2}))
        << l->name;
    const reading node = by_lane(*l, shape::node, "3: 1.5 -2.25e3 1\r\n", 80);
    EXPECT_EQ(node.length, 18u) << l->name;
    EXPECT_EQ(node.values, (std::vector<std::uint32_t>{std::bit_cast<std::uint32_t>(1.5f),
                                                       std::bit_cast<std::uint32_t>(-2250.0f), 1}))
        << l->name;
  }
}

// Records a lane must leave to the general read, with why.
TEST(record_lane, refuses_what_only_the_general_read_may_decide) {
  const std::vector<std::string> cells = {
      "7: 4,0 5 1 -1 2\n",           // a comma between values
      "7: 4 0 5 1 -1 2,\n",          // a comma right after the last
      "7: 4 0 5 1 -1 2 ,\r\r\n",     // .. and a lone CR after it
      "7: 4;0 5 1 -1 2\n",           // a semicolon
      "7: 4 0 5/ 1 -1 2\n",          // a slash
      "7/ 4 0 5 1 -1 2\n",           // a slash in the label
      "2*7: 4 0 5 1 -1 2\n",         // a repeat count
      "'7:' 4 0 5 1 -1 2\n",         // a quoted label
      "7\" 4 0 5 1 -1 2\n",          // a quotation mark
      "7: 4 0 5\r1 -1 2\n",          // a lone CR between values
      "7: 4 0 5 1 -1 2\r\r\n",       // a lone CR after the last value
      "7: 4 0 5 1 -1 2\rx\n",        // a lone CR before text
      "7: 4 0 5\n1 -1 2\n",          // the read goes on into the next record
      "7: 4 0 5 1 -1\n",             // fewer values than items
      "\n7: 4 0 5 1 -1 2\n",         // a blank record first
      "7: 4 0 5 1 -1 2",             // no LF held
      "7: 4 0 5 1 -1 2\r",           // a CR held, its LF not
      "7: 4.0 0 5 1 -1 2\n",         // no integer
      "7: 4 0 5 1 -1 2147483648\n",  // out of range
      "7: 4 0 5 1 -1 -2147483648\n",
      "7: 4 0 5 1 -1 +\n",
      "7: 4 0 5 1 -1 2x\n",
      "7: 4 0 5 1 .5 2\n",  // no digit first
      "7: 4 0 5 1 -1 e2\n",
      "7: 4 0 5 1 -1 2\f\n",                       // a byte the lane does not know
      std::string(60, ' ') + "7: 4 0 5 1 -1 2\n",  // past the first 64 bytes
  };
  const std::vector<std::string> nodes = {
      "1: 1.5q3 1 1\n", "1: 1.5e 1 1\n", "1: 1.5.2 1 1\n", "1: 0x10 1 1\n",
      "1: info 1 1\n",  "1: 12: 1 1\n",  "1: 1 1 1.0\n",   "1: 1 2*1 1\n",
      "1: 1 1e5\n",     "1: 1 1e+ 1\n",  "1: 1 1 1,\n",   "1: 1 1 x1\n",
  };
  for (const lane* l : lanes()) {
    for (const auto& [kind, records] :
         {std::pair{shape::cell, cells}, std::pair{shape::node, nodes}}) {
      for (const std::string& held : records) {
        const verdict v = judge(*l, kind, held);
        EXPECT_FALSE(v.taken) << l->name << ": took " << visible(held);
        EXPECT_EQ(v.fault, "") << l->name << ": " << visible(held);
      }
    }
  }
}

// Values that end at the edges of the blocks that the implementations
// classify (16, 32 and 64 bytes), and the record's LF at each of those.
TEST(record_lane, values_at_block_edges) {
  for (const lane* l : lanes()) {
    for (std::size_t pad = 0; pad < 60; ++pad) {
      for (const std::string& tail :
           {std::string("\n"), std::string("\r\n"), std::string(" 9\n"), std::string("   \t\n")}) {
        const std::string cell = std::string(pad, ' ') + "1: 2 3 4 5 6 7" + tail;
        const std::string node = std::string(pad, ' ') + "1: 1.25 -3.5e-2 7" + tail;
        for (const auto& [kind, held] :
             {std::pair{shape::cell, cell}, std::pair{shape::node, node}}) {
          const verdict v = judge(*l, kind, held);
          EXPECT_EQ(v.fault, "") << l->name << ": " << visible(held);
          // Taken whenever the values and the byte after them fit the first 64.
          const std::size_t after = held.find_first_not_of(" \t", held.find('7', pad + 2) + 1);
          EXPECT_EQ(v.taken, after < 64) << l->name << ": " << visible(held);
        }
      }
    }
  }
}

// Random records of every value shape, most of them plain, some with the
// bytes the lane must refuse: a taken record that differs from the
// reference is a fault; the plain ones must mostly be taken.
struct generator {
  std::mt19937_64 random;
  explicit generator(std::uint64_t seed) : random(seed) {}
  std::size_t below(std::size_t n) { return std::size_t(random() % n); }
  bool one_in(std::size_t n) { return below(n) == 0; }

  std::string blanks() {
    static const char* const ways[] = {" ", "  ", "\t", " \t ", "    ", "     "};
    std::string s = ways[below(6)];
    if (one_in(200)) s.insert(below(s.size() + 1), 1, ",;/*'\"\r"[below(7)]);
    return s;
  }
  std::string integer() {
    static const char* const odd[] = {
        "2147483647",  "-2147483647", "2147483648", "-2147483648", "0000000001",
        "00000000001", "+0",          "-0",         "+",           "-",
        "1.0",         "12:",         "99999999",   "100000000",   "4294967297"};
    if (one_in(10)) return odd[below(std::size(odd))];
    std::string s = one_in(5) ? "-" : one_in(10) ? "+" : "";
    const std::size_t digits = 1 + below(one_in(4) ? 10 : 7);
    for (std::size_t i = 0; i < digits; ++i) s += char('0' + below(10));
    return s;
  }
  std::string real() {
    char t[64];
    const double v = std::ldexp(double(random() % 100000000) / 1e8 - 0.5, int(below(60)) - 30);
    switch (below(10)) {
    case 0: std::snprintf(t, sizeof t, "%.6e", v); break;
    case 1: std::snprintf(t, sizeof t, "%.15e", v); break;
    case 2: std::snprintf(t, sizeof t, "%.15E", v); break;
    case 3: std::snprintf(t, sizeof t, "%.*g", 1 + int(below(12)), v); break;
    case 4: std::snprintf(t, sizeof t, "%.*f", int(below(10)), v); break;
    case 5: std::snprintf(t, sizeof t, "%.8e", std::ldexp(1.0, int(below(300)) - 150)); break;
    case 6:
      std::snprintf(t, sizeof t, "%.9e", double(std::bit_cast<float>(std::uint32_t(random()))));
      break;
    case 7: {
      static const char* const odd[] = {"inf",
                                        "-nan",
                                        "1e39",
                                        "1e-46",
                                        "1.4e-45",
                                        ".",
                                        "-.",
                                        "1.5d+3",
                                        "2.5D-1",
                                        "1+5",
                                        "1.5e",
                                        "1e400",
                                        "1.0e-400",
                                        "0.00000000000000000000000000001234567",
                                        "16777217",
                                        "16777216.5",
                                        "3.40282357e38",
                                        "x1"};
      return odd[below(std::size(odd))];
    }
    case 8: {  // next to a binary32 midpoint, where a rounding twice would show
      const float f =
          std::ldexp(1.0f + float(below(1 << 23)) / float(1 << 23), int(below(80)) - 40);
      const double mid = (double(f) + double(std::nextafter(f, 2 * f))) / 2;
      const double near = mid * (1 + std::ldexp(double(int(below(9)) - 4), -53));
      std::snprintf(t, sizeof t, one_in(2) ? "%.16e" : "%.15e", one_in(3) ? mid : near);
      break;
    }
    default: std::snprintf(t, sizeof t, "%.7e", v); break;
    }
    std::string s = t;
    if (one_in(20)) {  // an exponent letter of the other kinds
      const std::size_t e = s.find_first_of("eE");
      if (e != std::string::npos) s[e] = "eEdD"[below(4)];
    }
    return s;
  }
  std::string label() {
    std::string s = std::to_string(below(100000));
    if (!one_in(5)) s += ':';
    if (one_in(10)) s = std::string(30 + below(5), 'L') + s;
    if (one_in(30)) s = "lab!el";
    return s;
  }
  std::string end() {
    switch (below(8)) {
    case 0: return "\r\n";
    case 1: return blanks() + "\n";
    case 2: return blanks() + integer() + blanks() + real() + "\n";
    case 3: return one_in(4) ? "\r\r\n" : "\r9\n";
    default: return "\n";
    }
  }
  std::string record(shape kind) {
    std::string s = one_in(3) ? blanks() : "";
    s += label();
    if (kind == shape::cell) {
      for (int k = 0; k < 6; ++k) s += blanks() + integer();
    } else {
      s += blanks() + real() + blanks() + real() + blanks() + integer();
    }
    s += end();
    if (one_in(50)) s.resize(below(s.size() + 1));  // cut short
    if (one_in(20)) s += "1: 2 3 4 5 6 7\n";        // the next record held too
    return s;
  }
};

TEST(record_lane, random_records_read_as_the_reference_reads_them) {
  const std::vector<const lane*> all = lanes();
  for (const shape kind : {shape::cell, shape::node}) {
    generator g(kind == shape::cell ? 2027 : 3141);
    std::size_t taken = 0, tried = 0;
    for (int k = 0; k < 20000; ++k) {
      const std::string held = g.record(kind);
      bool first_taken = false;
      for (std::size_t i = 0; i < all.size(); ++i) {
        const verdict v = judge(*all[i], kind, held);
        ASSERT_EQ(v.fault, "") << all[i]->name << ": " << visible(held);
        if (i == 0) first_taken = v.taken;
        // The implementations share one guard: they take the same records.
        EXPECT_EQ(v.taken, first_taken) << all[i]->name << ": " << visible(held);
      }
      ++tried;
      taken += first_taken;
    }
    // Most records are plain; a lane that refused them all would pass the above.
    EXPECT_GT(taken, tried / 3) << "taken " << taken << " of " << tried;
  }
}

// One call takes records one after the other, each as the reference reads
// it on its own, up to the first it refuses or the most it was asked for.
TEST(record_lane, takes_records_one_after_the_other_up_to_the_first_refused) {
  const std::vector<std::string> cells = {"1: 2 3 4 5 6 7\n", "  8: 9 10 -11 12 13 14 x\r\n",
                                          "label 1 2 3 4 5 6\n", "9:, 1 2 3 4 5 6\n",
                                          "9: 1 2 3 4 5 6\n"};
  const std::vector<std::string> nodes = {"1: 0.5 -9.985856e-01 1\n", "2: 1.25e+00 2 -3 4\r\n",
                                          "3: 1.5 2.5 7 x'q'\n", "4: 1 2, 3\n"};
  for (const lane* l : lanes()) {
    for (const std::size_t most : {std::size_t(16), std::size_t(2), std::size_t(1)}) {
      const auto check = [&](shape kind, const std::vector<std::string>& records, auto* out) {
        std::string text;
        for (const std::string& r : records) text += r;
        out[2].next = out[3].next = 777;
        std::memset(out[3].label, 'Q', sizeof out[3].label);
        const std::size_t n =
            take(*l, text.data(), text.data() + text.size(), text.data() + text.size(), most, out);
        ASSERT_EQ(n, std::min<std::size_t>(most, 3)) << l->name;
        std::size_t next = 0;
        for (std::size_t i = 0; i < n; ++i) {
          next += by_reference(kind, records[i]).length;
          EXPECT_EQ(out[i].next, next) << l->name << " record " << i;
          EXPECT_EQ(std::string(out[i].label, 32), by_reference(kind, records[i]).label);
        }
        EXPECT_EQ(std::string(out[3].label, 32), std::string(32, 'Q'))
            << l->name << ": the refused record was stored";
        if (n == 3) {
          EXPECT_EQ(out[2].next, next);
        }
      };
      cell_values c[5];
      check(shape::cell, cells, c);
      if (most >= 2) {
        EXPECT_EQ(c[1].corner[2], -11) << l->name;
      }
      node_values v[5];
      check(shape::node, nodes, v);
      if (most >= 2) {
        EXPECT_EQ(v[1].marker, -3) << l->name;
      }
    }
  }
}

// Each set's own steps held to the class table. plain: a byte that a value
// may hold, that is one from the lowest byte a number may begin with
// upwards, but a separator, an asterisk or a quote; blank: blank or TAB.
TEST(record_lane, each_set_classifies_every_byte_at_every_place_as_the_class_table) {
  int lowest_number_byte = 0;
  while (!chars::is_digit(lowest_number_byte) && !chars::is_sign(lowest_number_byte) &&
         !chars::is_point(lowest_number_byte) && !chars::is_exponent_mark(lowest_number_byte))
    ++lowest_number_byte;
  const auto plain = [&](int b) {
    return b >= lowest_number_byte &&
           !chars::in(b, chars::separator | chars::asterisk | chars::quote);
  };
  for (const lane* l : lanes()) {
    // Over the windows of each step, every byte value stands at every place.
    for (const int step : {1, 3, 97}) {
      for (int first = 0; first < 256; ++first) {
        unsigned char w[64];
        for (int i = 0; i < 64; ++i) w[i] = static_cast<unsigned char>(first + step * i);
        const record_lane::window m = l->classify(reinterpret_cast<const char*>(w));
        for (int i = 0; i < 64; ++i) {
          ASSERT_EQ((m.plain >> i) & 1, plain(w[i]) ? 1u : 0u)
              << l->name << ": byte " << int(w[i]) << " at " << i;
          ASSERT_EQ((m.blank >> i) & 1, chars::is_blank(w[i]) ? 1u : 0u)
              << l->name << ": byte " << int(w[i]) << " at " << i;
          ASSERT_EQ((m.digit >> i) & 1, chars::is_digit(w[i]) ? 1u : 0u)
              << l->name << ": byte " << int(w[i]) << " at " << i;
        }
      }
    }
  }
}

// find_lf: the first LF at or after `from`, below `held`, reading nothing
// at or past `readable` (the sanitizers' build checks that); held or
// beyond when none is held there.
TEST(record_lane, each_set_finds_the_first_lf_from_every_place) {
  for (const lane* l : lanes()) {
    for (std::size_t lf = 0; lf < 140; lf += 1) {
      for (const std::size_t held : {lf, lf + 1, std::size_t(150)}) {
        for (const std::size_t beyond : {std::size_t(0), std::size_t(40)}) {
          std::vector<char> bytes(held + beyond);
          for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(11 + i % 240);
          if (lf < bytes.size()) bytes[lf] = '\n';
          if (lf + 17 < bytes.size()) bytes[lf + 17] = '\n';
          for (std::size_t from = 0; from <= std::min(held, lf + 2); ++from) {
            const std::size_t got = l->find_lf(bytes.data(), from, held, bytes.size());
            if (from <= lf && lf < held) {
              ASSERT_EQ(got, lf) << l->name << ": from " << from << ", held " << held;
            } else if (from > lf && lf + 17 < held) {
              ASSERT_EQ(got, lf + 17) << l->name << ": from " << from << ", held " << held;
            } else {
              ASSERT_GE(got, held) << l->name << ": LF at " << lf << ", from " << from;
            }
          }
        }
      }
    }
  }
}

// label: the first `size` bytes cut at 32, then blanks, and no more written.
TEST(record_lane, each_set_cuts_and_fills_a_label_of_every_size) {
  std::string from;
  for (int i = 0; i < 32; ++i) from += char(i % 3 == 0 ? '\t' : 200 + i);
  for (const lane* l : lanes()) {
    for (std::size_t size = 0; size <= 64; ++size) {
      std::string into(40, 'Z');
      l->label(into.data(), from.data(), size);
      const std::size_t kept = std::min<std::size_t>(size, 32);
      EXPECT_EQ(into, from.substr(0, kept) + std::string(32 - kept, ' ') + "ZZZZZZZZ")
          << l->name << ": size " << size;
    }
  }
}

TEST(record_lane, runs_the_widest_implementation_this_build_and_processor_have) {
  const std::vector<const lane*> all = lanes();
  ASSERT_FALSE(all.empty());
  EXPECT_STREQ(record_lane::implementation(), all.back()->name);
  cell_values v[2]{};
  const std::string held = "1: 2 3 4 5 6 7\n8: 9 10 11 12 13 14\n";
  const std::array<column, most_columns> c = columns(v);
  std::size_t used = 0;
  // The way the reader is given for a cell record's kinds, and none for
  // kinds the lane has no way for.
  EXPECT_EQ(record_lane::way_for(std::span(cell_kinds).first(6)), nullptr);
  EXPECT_EQ(record_lane::way_for(std::vector<item_kind>{kind::t, kind::i, kind::i, kind::i, kind::i,
                                                        kind::i, kind::r}),
            nullptr);
  EXPECT_EQ(record_lane::way_for(node_kinds), nodes_of(*all.back()));
  EXPECT_EQ(record_lane::way_for(cell_kinds)(held.data(), held.data() + held.size(),
                                             held.data() + held.size(), 2, {c.data()}, used),
            2u);
  EXPECT_EQ(v[0].neighbour[2], 7);
  EXPECT_EQ(used, held.size());
}

// Only the columns asked for are written, each integer plus its column's
// `add`, wrapping around; the items dropped are still read and checked, so
// a record whose dropped value is no number is refused all the same.
TEST(record_lane, keeps_only_the_columns_asked_for_and_checks_the_rest) {
  struct kept {
    std::int32_t corner[3];
  };
  for (const lane* l : lanes()) {
    const std::string held = "a 2147483647 -1 5 6 7 8\nb 1 2 3 4 5 6\n";
    kept rows[3];
    std::ranges::fill(rows, kept{{-7, -7, -7}});
    std::array<column, most_columns> c{};
    for (std::size_t k = 0; k < 3; ++k)
      c[1 + k] = {reinterpret_cast<char*>(&rows[0].corner[k]), sizeof(kept), 1};
    std::size_t used = 0;
    ASSERT_EQ(cells_of(*l)(held.data(), held.data() + held.size(), held.data() + held.size(), 3,
                           {c.data()}, used),
              2u)
        << l->name;
    EXPECT_EQ(used, held.size());
    EXPECT_EQ(rows[0].corner[0], std::numeric_limits<std::int32_t>::min()) << l->name;
    EXPECT_EQ(rows[0].corner[1], 0) << l->name;
    EXPECT_EQ(rows[1].corner[2], 4) << l->name;
    EXPECT_EQ(rows[2].corner[0], -7) << l->name << ": past the records taken";
    for (const char* bad : {"a 1 2 3 4 x 6\n", "a 1 2 3 4 5 2147483648\n", "a 1 2 3 4.0 5 6\n"}) {
      const std::string one = bad;
      EXPECT_EQ(cells_of(*l)(one.data(), one.data() + one.size(), one.data() + one.size(), 1,
                             {c.data()}, used),
                0u)
          << l->name << ": " << bad;
    }
    float xy[2] = {-7, -7};
    std::array<column, most_columns> n{};
    n[2] = {reinterpret_cast<char*>(&xy[1]), sizeof xy, 0};
    for (const char* bad : {"p 1.5 2.5 x\n", "p 1.5 2.5 1.0\n", "p x 2.5 1\n"}) {
      const std::string one = bad;
      EXPECT_EQ(nodes_of(*l)(one.data(), one.data() + one.size(), one.data() + one.size(), 1,
                             {n.data()}, used),
                0u)
          << l->name << ": " << bad;
    }
    EXPECT_EQ(xy[1], -7.0f) << l->name << ": a refused record was stored";
    const std::string good = "p 1.5 -2.25e3 1\n";
    ASSERT_EQ(nodes_of(*l)(good.data(), good.data() + good.size(), good.data() + good.size(), 1,
                           {n.data()}, used),
              1u);
    EXPECT_EQ(xy[0], -7.0f) << l->name;
    EXPECT_EQ(xy[1], -2250.0f) << l->name;
  }
}

}  // namespace
