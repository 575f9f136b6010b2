#include "convert/plot_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "convert/corner_fields.h"
#include "convert/locations.h"
#include "convert/plot_fields.h"
#include "textio/connection.h"
#include "textio/named_files.h"

namespace {

constexpr int plot_unit = 1;

// This file's operations that can fail, numbered in convert/locations.h.
namespace loc {
namespace at = locations::plot_writer;
constexpr failure_location open{at::open, at::source, plot_unit};
constexpr failure_location header{at::header, at::source, plot_unit};
constexpr failure_location coordinates{at::coordinates, at::source, plot_unit};
constexpr failure_location connectivity{at::connectivity, at::source, plot_unit};
constexpr failure_location close{at::close, at::source, plot_unit};
}  // namespace loc

constexpr std::size_t values_per_record = 3;

// One record, put together here and handed whole to the transfer buffer.
class record {
public:
  record& text(std::string_view t) {
    std::memcpy(at_, t.data(), t.size());
    at_ += t.size();
    return *this;
  }
  record& field(std::int32_t n, std::size_t width) {
    integer_field(n, width, at_);
    at_ += width;
    return *this;
  }
  record& exponent(float v) {
    exponent_field(v, at_);
    at_ += exponent_field_width;
    return *this;
  }
  void hand_to(connection& c, const failure_location& where) {
    text("\r\n");
    put(c, chars_, std::size_t(at_ - chars_), where);
    at_ = chars_;
  }

private:
  char chars_[64];  // the longest record is 49 characters and its line end
  char* at_ = chars_;
};

void write_header(connection& c, const mesh_store& mesh) {
  record r;
  r.text(" VARIABLES= \"X\", \"Y\" ").hand_to(c, loc::header);
  r.text(" ZONE E=").field(mesh.ncell, count_width);
  r.text(" N=").field(mesh.nnode, count_width);
  r.text(" F=FEPOINT ET=triangle").hand_to(c, loc::header);
  // Nothing of an older, longer file may survive past the new header.
  cut_older_rest(c, loc::header);
}

// Records of one length, handed to the transfer buffer a run at a time: as
// many whole records as its free room holds, put together in `run` by
// fill(first, count, at) and handed with one put. So the buffer is written
// out just where it would be with a record at a time: when the next record
// does not fit, never within one. A terminal takes every record on its own.
// fill may store up to run_slack characters past the records it writes.
constexpr std::size_t run_slack = 16;
static_assert(coordinate_records_overrun <= run_slack);

template <class Fill>
void put_runs(connection& c, std::size_t length, std::size_t count, Fill fill,
              const failure_location& where) {
  static char run[transfer_size + run_slack];
  for (std::size_t first = 0; first < count;) {
    std::size_t n = std::min({count - first, room_to_write(c) / length, transfer_size / length});
    // No room (or a terminal): the one record's put writes the buffer out
    // first.
    if (n == 0) n = 1;
    fill(first, n, run);
    put(c, run, n * length, where);
    first += n;
  }
}

// x1 y1 x2 | y2 x3 y3 | ...: three values a record, whatever the node. The
// coordinate table holds them in just this order.
void write_coordinates(connection& c, const mesh_store& mesh) {
  if (mesh.nnode <= 0) return record().hand_to(c, loc::coordinates);
  static_assert(coordinate_fields_width == values_per_record * (1 + exponent_field_width));
  const float* v = mesh.coordinates(1);
  const std::size_t values = 2 * std::size_t(mesh.nnode);
  const std::size_t full = values / values_per_record;
  put_runs(
      c, coordinate_record_length, full,
      [&](std::size_t first, std::size_t n, char* out) {
        coordinate_records(v + first * values_per_record, n, out);
      },
      loc::coordinates);
  // The last record, shorter when 2 x nnode is no multiple of three.
  if (const std::size_t left = values - full * values_per_record; left > 0) {
    record last;
    for (std::size_t i = 0; i < left; ++i) last.text(" ").exponent(v[full * values_per_record + i]);
    last.hand_to(c, loc::coordinates);
  }
}

void write_connectivity(connection& c, const mesh_store& mesh) {
  if (mesh.ncell <= 0) return record().hand_to(c, loc::connectivity);
  const std::int32_t* corners = mesh.corners(1);
  put_runs(
      c, connectivity_record_length, std::size_t(mesh.ncell),
      [&](std::size_t first, std::size_t n, char* out) {
        connectivity_records(corners + 3 * first, n, out);
      },
      loc::connectivity);
}

}  // namespace

void write_plot_file(const mesh_store& mesh, std::string_view fno,
                     std::span<const input_file> inputs) {
  connect_file_for_writing(plot_unit, fno, loc::open, inputs);
  connection& c = *find_connection(plot_unit);
  write_header(c, mesh);
  write_coordinates(c, mesh);
  write_connectivity(c, mesh);
  disconnect_file(plot_unit, loc::close);
}
