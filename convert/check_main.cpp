// tri2tec-check ROOT...: what is wrong with a mesh, named by file and line.
#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "convert/mesh_check.h"
#include "textio/character_classes.h"
#include "textio/connection.h"
#include "textio/diagnostics.h"
#include "textio/named_files.h"
#include "textio/start_up.h"

#ifndef TRI2TEC_VERSION
#error "TRI2TEC_VERSION is the package's version, given by the build"
#endif

namespace {

constexpr failure_location console{0, "convert/check_main.cpp", stdout_unit};

constexpr std::string_view usage = "usage: tri2tec-check ROOT...\n";
constexpr std::string_view help =
    "Checks the meshes ROOT.e and ROOT.n as tri2tec reads them, and names each\n"
    "defect by file and line: FILE:LINE: error: TEXT, or warning: TEXT.\n"
    "\n"
    "Errors: the first value that tri2tec refuses, with a note where the file's\n"
    "saving explains it; a label that breaks the generator's numbering (a record\n"
    "missing or doubled); a negative count; a decimal comma; a corner that names\n"
    "no node, a node named twice in one cell, a NaN or infinite coordinate.\n"
    "Warnings: cells of zero area, cells turned the other way from most, nodes\n"
    "that no cell uses, nodes at the coordinates of another, nodes and cells that\n"
    "the plot file's five digits merge, flatten or turn, records after the\n"
    "counted ones that tri2tec never reads, a root that tri2tec takes otherwise.\n"
    "\n"
    "Exit status: 0 no error (warnings may stand), 1 an error was found, 2 a\n"
    "mesh could not be checked (a missing or unreadable file), the command line\n"
    "was wrong or the report could not be written; with several meshes, the\n"
    "highest.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "  --         what follows are roots, also when they begin with -\n"
    "\n"
    "A root may be given as the name of its element or node file (plate.e,\n"
    "as *.e gives it) where no file of that name followed by .e exists.\n";

// The root an argument names: the argument itself, or, for the name of an
// element or node file given in its place (as *.e gives them), that file's
// root, where no file of the argument followed by .e exists.
std::string root_named(const std::string& argument) {
  const std::string_view a = argument;
  const bool file_name = a.size() > 2 && (a.ends_with(".e") || a.ends_with(".n"));
  if (file_name && !test_existence(argument + ".e") && test_existence(argument))
    return argument.substr(0, argument.size() - 2);
  return argument;
}

void write(std::string_view text, int unit = stdout_unit) {
  put(*find_connection(unit), text.data(), text.size(), console);
}

// Ends the run once all that was written is out: a report that could not be
// written all is no report, and ends as a mesh that could not be checked.
[[noreturn]] void finish(int status) {
  write_out(*find_connection(stdout_unit), console);
  stop_run(status);
}

bool is_option(const std::string& a) { return a.size() > 1 && chars::is_minus(a.front()); }

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> arguments = start_up(argc, argv);
    // Every failure comes back here or to the check of a mesh; standard
    // output's refusals with them.
    install_check_observer();
    find_connection(stdout_unit)->report_write_failures();
    std::vector<std::string> roots;
    bool options = true;
    for (const std::string& a : arguments) {
      if (options && a == "--") {
        options = false;
      } else if (options && (a == "--help" || a == "-h")) {
        write(usage);
        write(help);
        finish(check_clean);
      } else if (options && a == "--version") {
        write("tri2tec-check " TRI2TEC_VERSION "\n");
        finish(check_clean);
      } else if (options && is_option(a)) {
        write("tri2tec-check: unknown option " + a + "\n", stderr_unit);
        write(usage, stderr_unit);
        stop_run(check_impossible);
      } else {
        roots.push_back(root_named(a));
      }
    }
    if (roots.empty()) {
      write(usage, stderr_unit);
      stop_run(check_impossible);
    }
    int status = check_clean;
    for (const std::string& root : roots) {
      std::string out;
      status = std::max(status, check_mesh(root, out));
      write(out);
    }
    finish(status);
  } catch (const refused& r) {
    // What the check of a mesh does not take back: standard output's
    // refusals, or memory.
    if (r.kind != failure_kind::memory) {
      write("tri2tec-check: the report could not be written: " + r.message + "\n", stderr_unit);
      stop_run(check_impossible);
    }
    observe_failures(nullptr);
    fail_out_of_memory();
  } catch (const std::bad_alloc&) {
    observe_failures(nullptr);
    fail_out_of_memory();
  }
}
