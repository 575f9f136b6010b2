/*
 * Turns the defects found in a mesh into report lines and an exit status. write_report goes
 * through the defect table twice, with the refusals of the files themselves between the two
 * passes, and write_kind prints the lines of one row. The running error and warning totals feed
 * the status and the summary.
 */
#include "convert/check_report.h"

#include <algorithm>

#include "convert/counted.h"

namespace {

void write_kind(const defect_row& row, const defects_of_kind& d, const checked_file& file,
                std::string& out) {
  const std::string severity = row.level == severity::error ? ": error: " : ": warning: ";
  for (const defect& shown : d.shown) {
    out += file.name + ":" + std::to_string(shown.line) + severity + shown.text;
    if (shown.other_record != defect::none)
      out += " (line " + std::to_string(shown.other_line) + ")";
    out += '\n';
    if (!shown.note.empty())
      out += file.name + ":" + std::to_string(shown.line) + ": note: " + shown.note + '\n';
  }
  // The shown defects may be a part of those counted: a count of 12 with 10 shown ends in "... and
  // 2 more", "12 in all".
  const std::int64_t more = d.count - std::int64_t(d.shown.size());
  if (more > 0)
    out += file.name + severity + "... and " + std::to_string(more) + " more " +
           (more == 1 ? row.one : row.many) + ", " + std::to_string(d.count) + " in all\n";
}

}  // namespace

int write_report(std::string_view root, std::string_view root_warning,
                 const checked_file (&files)[2], const mesh_defects& found, std::int32_t ncell,
                 std::int32_t nnode, std::string& out) {
  int status = check_clean;
  std::int64_t errors = 0, warnings = 0;
  if (!root_warning.empty()) {
    out += std::string(root) + ": warning: " + std::string(root_warning) + '\n';
    ++warnings;
  }
  const auto write_rows = [&](bool before_refusal) {
    for (const defect_row& row : defect_rows) {
      if (row.before_refusal != before_refusal) continue;
      const defects_of_kind& d = found[row.kind];
      // The caller must pass the node file as files[1]; rows of another file are printed under the
      // name of files[0].
      write_kind(row, d, files[row.file == mesh_file::node ? 1 : 0], out);
      (row.level == severity::error ? errors : warnings) += d.count;
    }
  };
  write_rows(true);
  for (const checked_file& file : files) {
    if (!file.checkable) {
      out += file.error + '\n';
      status = check_impossible;
    } else if (!file.read) {
      const std::string at = file.name + ":" + std::to_string(file.refused_line);
      out += at + ": error: " + file.error + '\n';
      for (const std::string& note : file.notes) out += at + ": note: " + note + '\n';
      // The maximum keeps check_impossible where files[0] was not checkable and files[1] is
      // refused; a plain assignment would lower 2 to 1.
      status = std::max(status, check_errors);
      ++errors;
    }
  }
  write_rows(false);
  if (errors > 0) status = std::max(status, check_errors);
  const bool both_read = files[0].read && files[1].read;
  out += std::string(root) + ": ";
  // Tested before both_read, as a file that is not checkable may be unread too, with no refused
  // value to speak of.
  if (status == check_impossible) {
    out += "not checked\n";
  } else if (!both_read) {
    out += counted(errors, "error", "errors") + ", reading stopped at the first refused value\n";
  } else {
    out += counted(ncell, "cell", "cells") + ", " + counted(nnode, "node", "nodes") + ": ";
    // A root warning alone gives "0 errors, 1 warning" here, with the status still check_clean.
    out += errors + warnings == 0 ? std::string("no defects")
                                  : counted(errors, "error", "errors") + ", " +
                                        counted(warnings, "warning", "warnings");
    out += '\n';
  }
  return status;
}
