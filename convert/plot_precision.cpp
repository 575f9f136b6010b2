#include "convert/plot_precision.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "convert/orientation.h"
#include "convert/plot_fields.h"
#include "textio/character_classes.h"

namespace {

// A node's two fields, x then y, as the plot file holds them.
using written_point = std::array<char, 2 * exponent_field_width>;

written_point written(const float* p) {
  written_point w;
  exponent_field(p[0], w.data());
  exponent_field(p[1], w.data() + exponent_field_width);
  return w;
}

std::string_view field_text(const char* field) {
  std::string_view f(field, exponent_field_width);
  if (chars::is_blank(f.front())) f.remove_prefix(1);  // a non-negative value's sign position
  return f;
}

// A finite value's field read as a viewer reads it: the nearest binary32.
float read_back(const char* field) {
  const std::string_view f = field_text(field);
  float v = 0;
  std::from_chars(f.data(), f.data() + f.size(), v);
  return v;
}

bool finite(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

// The decimal exponent q of a finite value's field, 0.ddddd x 10^q: its
// last three characters.
int field_exponent(const char* field) {
  const char* q = field + exponent_field_width - 3;
  const int magnitude = int(chars::digit_value(q[1]) * 10 + chars::digit_value(q[2]));
  return chars::is_minus(q[0]) ? -magnitude : magnitude;
}

// 10^p as a plain decimal where it is short, else in exponent form.
std::string power_of_ten(int p) {
  constexpr int plain_digits = 6;
  if (p >= 0 && p <= plain_digits) return std::string("1").append(std::size_t(p), chars::zero);
  if (p < 0 && -p <= plain_digits)
    return std::string("0.").append(std::size_t(-p - 1), chars::zero).append("1");
  return "1E" + std::to_string(p);
}

// The nodes whose fields are those of an earlier node with other stored
// coordinates. `candidates` share their fields' values read back, which
// equal fields always do; their fields are compared whole.
void merge_alike(const mesh_store& mesh, const std::vector<std::int32_t>& candidates,
                 std::vector<merged_node>& merged) {
  std::vector<std::pair<written_point, std::int32_t>> points;
  points.reserve(candidates.size());
  for (const std::int32_t k : candidates) points.emplace_back(written(mesh.coordinates(k)), k);
  std::sort(points.begin(), points.end());
  for (std::size_t i = 1, first = 0; i < points.size(); ++i) {
    if (points[i].first != points[first].first) {
      first = i;
      continue;
    }
    const float* p = mesh.coordinates(points[first].second);
    const float* q = mesh.coordinates(points[i].second);
    // Equal stored coordinates are one place already, not a loss here.
    if (p[0] != q[0] || p[1] != q[1]) merged.push_back({points[i].second, points[first].second});
  }
}

}  // namespace

precision_losses find_precision_losses(const mesh_store& mesh) {
  precision_losses losses;
  const std::int32_t nnode = mesh.nnode, ncell = mesh.ncell;
  if (nnode <= 0) return losses;

  // Every finite node's fields read back, and a key of the two values.
  std::vector<float> back(2 * std::size_t(nnode));
  std::vector<std::pair<std::uint64_t, std::int32_t>> keys;  // key, node record
  keys.reserve(std::size_t(nnode));
  for (std::int32_t k = 1; k <= nnode; ++k) {
    const float* p = mesh.coordinates(k);
    if (!finite(p)) continue;
    const written_point w = written(p);
    float* b = &back[2 * std::size_t(k - 1)];
    b[0] = read_back(w.data());
    b[1] = read_back(w.data() + exponent_field_width);
    keys.emplace_back(std::uint64_t(std::bit_cast<std::uint32_t>(b[0])) << 32 |
                          std::bit_cast<std::uint32_t>(b[1]),
                      k);
  }

  // Nearly always every key differs; only runs of one key are looked at.
  std::sort(keys.begin(), keys.end());
  std::vector<std::int32_t> run;
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t end = i + 1;
    while (end < keys.size() && keys[end].first == keys[i].first) ++end;
    if (end - i > 1) {
      run.clear();
      for (std::size_t j = i; j < end; ++j) run.push_back(keys[j].second);
      merge_alike(mesh, run, losses.merged);
    }
    i = end;
  }
  std::sort(losses.merged.begin(), losses.merged.end(),
            [](const merged_node& a, const merged_node& b) { return a.record < b.record; });

  for (std::int32_t k = 1; k <= ncell; ++k) {
    const std::int32_t* c = mesh.corners(k);
    bool usable = c[0] != c[1] && c[1] != c[2] && c[0] != c[2];
    for (int i = 0; i < 3 && usable; ++i)
      usable = c[i] >= 1 && c[i] <= nnode && finite(mesh.coordinates(c[i]));
    if (!usable) continue;
    const int stored =
        orientation(mesh.coordinates(c[0]), mesh.coordinates(c[1]), mesh.coordinates(c[2]));
    if (stored == 0) continue;
    const auto at = [&](std::int32_t node) { return &back[2 * std::size_t(node - 1)]; };
    const int shown = orientation(at(c[0]), at(c[1]), at(c[2]));
    if (shown == 0)
      losses.flat.push_back(k);
    else if (shown != stored)
      losses.turned.push_back(k);
  }
  return losses;
}

std::string merged_text(const mesh_store& mesh, const merged_node& m) {
  const written_point w = written(mesh.coordinates(m.record));
  return "node record " + std::to_string(m.record) + ": in the plot file node " +
         std::to_string(m.record - 1) + " is at the point of node " + std::to_string(m.first - 1) +
         " (" + std::string(field_text(w.data())) + ", " +
         std::string(field_text(w.data() + exponent_field_width)) +
         "), though their coordinates differ";
}

std::string flat_text(std::int32_t cell_record) {
  return "cell record " + std::to_string(cell_record) +
         ": flat in the plot file, whose coordinates put its corners on one line";
}

std::string turned_text(std::int32_t cell_record) {
  return "cell record " + std::to_string(cell_record) +
         ": turned the other way in the plot file, by the rounding of its coordinates there";
}

std::string precision_note(const mesh_store& mesh, const precision_losses& losses) {
  // A node of the first finding, and of its coordinates the one of the
  // larger decade.
  std::int32_t node = 0;
  if (!losses.merged.empty()) {
    node = losses.merged.front().record;
  } else {
    std::int32_t cell = 0;
    if (!losses.flat.empty()) cell = losses.flat.front();
    if (!losses.turned.empty() && (cell == 0 || losses.turned.front() < cell))
      cell = losses.turned.front();
    node = mesh.corners(cell)[0];
  }
  const written_point w = written(mesh.coordinates(node));
  const char* x = w.data();
  const char* y = w.data() + exponent_field_width;
  const char* wide = field_exponent(y) > field_exponent(x) ? y : x;
  return "the plot file writes each coordinate with five significant digits, so that near " +
         std::string(field_text(wide)) + " it keeps steps of " +
         power_of_ten(field_exponent(wide) - 5) +
         " alone; subtracting one point of the mesh from every node's coordinates before "
         "converting keeps more of their differences";
}
