// The checker's work for one mesh: its two files read with the converter's
// own readers, the first value they refuse named by file and line, and
// after a clean read what a mesh should not hold (convert/mesh_defects.h),
// reported by convert/check_report.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/check_report.h"
#include "textio/diagnostics.h"

// A run-time failure, handed back by the observer of install_check_observer
// instead of ending the run.
struct refused {
  failure_kind kind;
  failure_location where;
  std::string message;
  std::int64_t record;
  std::int32_t item;
  std::int64_t offset;
};

// Checks ROOT.e and ROOT.n, appending its lines and its summary line to
// `out`; returns its status. Needs the failure observer of
// install_check_observer in place.
int check_mesh(std::string_view root, std::string& out);

// Makes every run-time failure come back as `refused` in place of ending
// the run. For the whole run of the checker.
void install_check_observer();
