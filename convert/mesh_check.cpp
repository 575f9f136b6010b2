#include "convert/mesh_check.h"

#include <algorithm>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "convert/counted.h"
#include "convert/input_hints.h"
#include "convert/label_numbering.h"
#include "convert/locations.h"
#include "convert/mesh_defects.h"
#include "convert/mesh_input.h"
#include "convert/mesh_records.h"
#include "convert/mesh_store.h"
#include "convert/root_advice.h"
#include "textio/character_classes.h"
#include "textio/connection.h"
#include "textio/fixed_text.h"
#include "textio/line_finder.h"
#include "textio/named_files.h"

namespace {

[[noreturn]] void throw_refused(const failure& f) {
  throw refused{f.kind, f.where, std::string(f.message), f.record, f.item, f.offset};
}

// Whether a failure is over what a file holds, which has a line: a value
// refused, or an end that comes too early. An open, a read or memory
// refused is the system's.
bool in_the_input(const refused& r) {
  return r.kind == failure_kind::value_refused || r.kind == failure_kind::input_ended;
}

// The files' lines are found through this connection, after the reads.
constexpr int lines_unit = 2;
constexpr failure_location lines_at{0, "convert/mesh_check.cpp", lines_unit};
// A line after the counted records, read alone.
constexpr failure_location line_alone{0, "convert/mesh_check.cpp", no_connection};

// "cell record 4, item 4 (third corner)" for a failure at `where` in the
// read of record `record` (0 for the count record).
std::string refused_item(const failure_location& where, std::int64_t record, int item) {
  namespace at = locations::mesh_input;
  const bool cells = where.number == at::element_count || where.number == at::cell_record;
  const bool count = where.number == at::element_count || where.number == at::node_count;
  std::string text =
      count ? "count record" : (cells ? "cell record " : "node record ") + std::to_string(record);
  if (item < 1) return text;
  text += ", item " + std::to_string(item);
  if (count && item == 1) return text + (cells ? " (number of cells)" : " (number of nodes)");
  const auto names = cells ? std::span<const char* const>(mesh_records::cell::names)
                           : std::span<const char* const>(mesh_records::node::names);
  if (!count && std::size_t(item) <= names.size())
    text += std::string(" (") + names[std::size_t(item - 1)] + ")";
  return text;
}

// One input file of a mesh, and where each of its reads ended.
struct mesh_input_file {
  mesh_input_file(std::string name, bool node_file) : nodes(node_file), labels(node_file) {
    outcome.name = std::move(name);
  }
  checked_file outcome;
  bool nodes;
  read_ends ends;                   // where each read ended (mesh_input.h)
  label_numbering labels;           // the records' labels against the generator's numbering
  std::int64_t refused_at = 0;      // the offset of its refused value
  std::int64_t refused_record = 0;  // the record that read refused (0: the count record)
  std::string refusal;              // the refused read, as the reader words it
};

// Reads one file with the converter's reader, as the converter reads it.
void read_file(mesh_input_file& f, mesh_store& mesh) {
  checked_file& o = f.outcome;
  if (!test_existence(o.name)) {
    o.checkable = false;
    o.error = o.name + ": error: the file does not exist";
    return;
  }
  // Its lines are found by reading it again, which a pipe cannot give.
  if (is_named_pipe(o.name)) {
    o.checkable = false;
    o.error = o.name + ": error: a named pipe, which cannot be read twice";
    return;
  }
  const label_seen feed = [&](std::int64_t, std::string_view label) { f.labels.add(label); };
  try {
    if (f.nodes)
      read_node_file(mesh, o.name, f.ends, feed);
    else
      read_element_file(mesh, o.name, f.ends, feed);
    o.read = true;
  } catch (const refused& r) {
    // The reader left the file connected.
    if (connection* c =
            r.where.connection > no_connection ? find_connection(r.where.connection) : nullptr)
      close_connection(*c, nullptr);
    if (!in_the_input(r)) {
      o.checkable = false;
      o.error = o.name + ": error: " + r.message;
      return;
    }
    f.refused_at = r.offset;
    f.refused_record = r.record;
    const std::int32_t item = r.kind == failure_kind::value_refused ? r.item : 0;
    f.refusal = refused_item(r.where, r.record, item) + ": " + r.message;
    o.error = f.refusal;
  }
}

// The text of the line that holds the byte at `offset` (with `first_value`,
// the first value from there on), up to hint_line_size bytes. One finder
// at a time: each holds the connection.
std::string line_at(const std::string& name, std::int64_t offset, bool first_value) {
  std::int64_t start = 0;
  {
    line_finder lines(lines_unit, name, lines_at);
    lines.line_of(offset, first_value);
    start = lines.line_start();
  }
  line_finder lines(lines_unit, name, lines_at);
  return lines.next_line(start) ? lines.line_text(hint_line_size) : std::string();
}

// The notes under a refused value whose cause is more than the value, and
// a count larger than the records, which a generator's file shows as a
// record refused on its closing lines: said as that, the reader's own words
// kept in a note.
void explain_refusal(mesh_input_file& file, const mesh_store& mesh) {
  std::string first;
  {
    line_finder head(lines_unit, file.outcome.name, lines_at);
    first = head.first_bytes(hint_head_size);
  }
  const std::string line = line_at(file.outcome.name, file.refused_at, false);
  checked_file& o = file.outcome;
  for (const input_note& n : input_notes(first, line, {file.nodes, file.refused_record == 0}))
    o.notes.push_back(n.text);
  if (file.refused_record < 1 || generator_closing_line(line) == closing_line::none) return;
  const std::int64_t count = file.nodes ? mesh.nnode : mesh.ncell;
  const short_of_count s = records_short_of_count(count, file.refused_record - 1, file.nodes);
  o.error = s.text;
  o.notes.insert(o.notes.begin(), {s.note, "tri2tec refuses it so: " + file.refusal});
}

// A decimal comma is read as a separator, mostly without a refusal (0,5 is
// the two values 0 and 5): the node file's first record shows whether the
// file was written so.
void check_decimal_comma(const mesh_input_file& file, mesh_defects& found) {
  if (!file.nodes || !file.outcome.read || file.ends.size() < 2) return;
  for (const input_note& n : input_notes({}, line_at(file.outcome.name, file.ends[0], true),
                                         {.node_file = true, .count_record = false}))
    if (n.kind == hint_kind::decimal_comma)
      found[defect_kind::decimal_comma].add({1, "node record 1: " + n.text});
}

// Whether the line `lines` found reads as a record of the file's kind: the
// converter's read of such a record, made on the line alone. A refused read
// of the file itself is passed on.
bool reads_as_record(line_finder& lines, bool nodes) {
  fixed_text label;
  std::int32_t n[6] = {};
  float xy[2] = {};
  try {
    if (nodes)
      lines.read_line(line_alone,
                      {text_item(label), real_item(xy[0]), real_item(xy[1]), integer_item(n[0])});
    else
      lines.read_line(line_alone,
                      {text_item(label), integer_item(n[0]), integer_item(n[1]), integer_item(n[2]),
                       integer_item(n[3]), integer_item(n[4]), integer_item(n[5])});
  } catch (const refused& r) {
    if (!in_the_input(r)) throw;
    return false;
  }
  return true;
}

// Finds the lines of the file's refused value and of its defects in
// `found`, and the records after the counted ones; false when the file
// cannot be read.
bool place_lines(mesh_input_file& file, const mesh_store& mesh, mesh_defects& found) {
  const defect_kind after = file.nodes ? defect_kind::nodes_after : defect_kind::cells_after;
  // Each query: its offset, whether its line is that of the first value
  // from there on, and where the line goes.
  std::vector<std::tuple<std::int64_t, bool, std::int64_t*>> queries;
  if (!file.outcome.read) queries.emplace_back(file.refused_at, false, &file.outcome.refused_line);
  const auto record_start = [&](std::int64_t record) {
    return record == 0 ? 0 : file.ends[std::size_t(record - 1)];
  };
  for (const defect_row& row : defect_rows) {
    if ((row.file == mesh_file::node) != file.nodes || row.kind == after) continue;
    for (defect& d : found[row.kind].shown) {
      queries.emplace_back(record_start(d.record), true, &d.line);
      if (d.other_record != defect::none)
        queries.emplace_back(record_start(d.other_record), true, &d.other_line);
    }
  }
  std::sort(queries.begin(), queries.end());
  try {
    if (!file.outcome.read) {
      {
        line_finder lines(lines_unit, file.outcome.name, lines_at);
        for (const auto& [offset, first_value, line] : queries)
          *line = lines.line_of(offset, first_value);
      }
      explain_refusal(file, mesh);
      return true;
    }
    if (!queries.empty()) {
      line_finder lines(lines_unit, file.outcome.name, lines_at);
      for (const auto& [offset, first_value, line] : queries)
        *line = lines.line_of(offset, first_value);
    }
    // The records after the counted ones are looked for without counting
    // the lines of the counted ones, which only the few found need.
    const std::int64_t records = std::int64_t(file.ends.size()) - 1;
    const std::string text = "a " + std::string(file.nodes ? "node" : "cell") +
                             " record after the " +
                             counted(records, "counted one", "counted ones") + ": it is never read";
    {
      line_finder rest(lines_unit, file.outcome.name, lines_at);
      rest.pass_over(file.ends.back());
      for (bool more = rest.next_line(); more; more = rest.next_line()) {
        if (!reads_as_record(rest, file.nodes)) continue;
        defect d{defect::none, text};
        d.offset = rest.line_offset();
        found[after].add(std::move(d));
      }
    }
    if (!found[after].shown.empty()) {
      line_finder lines(lines_unit, file.outcome.name, lines_at);
      for (defect& d : found[after].shown) d.line = lines.line_of(d.offset);
    }
  } catch (const refused&) {
    return false;
  }
  return true;
}

}  // namespace

void install_check_observer() { observe_failures(throw_refused); }

int check_mesh(std::string_view root, std::string& out) {
  mesh_store mesh;
  mesh_input_file files[2] = {{std::string(root) + ".e", false}, {std::string(root) + ".n", true}};
  read_file(files[0], mesh);
  read_file(files[1], mesh);
  const bool both_read = files[0].outcome.read && files[1].outcome.read;
  mesh_defects found = both_read ? find_defects(mesh) : mesh_defects{};
  for (mesh_input_file& file : files) {
    const std::optional<label_break>& b = file.labels.first_break();
    if (!b) continue;
    defect d{b->record, b->text, b->other_record > 0 ? b->other_record : defect::none};
    d.note = b->note;
    found[file.nodes ? defect_kind::nodes_numbering : defect_kind::cells_numbering].add(
        std::move(d));
  }
  try {
    check_decimal_comma(files[1], found);
  } catch (const refused&) {
    // Not read again: the file's other lines say so.
  }
  for (mesh_input_file& file : files) {
    if (file.outcome.checkable && !place_lines(file, mesh, found)) {
      file.outcome.checkable = false;
      file.outcome.error = file.outcome.name + ": error: the file could not be read again";
    }
  }
  const checked_file outcomes[2] = {files[0].outcome, files[1].outcome};
  return write_report(root, advise_root(root).text, outcomes, found, mesh.ncell, mesh.nnode, out);
}
