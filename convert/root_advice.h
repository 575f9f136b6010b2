// What tri2tec makes of its first argument, in two halves that share one
// code: the converter's own steps (the read of the argument, the three file
// names, the texts of its two refusals), and, for tri2tec-check, what
// tri2tec will do with a root as a shell hands it over, with the command
// that converts that mesh. No file is looked at.
#pragma once

#include <string>
#include <string_view>

#include "textio/diagnostics.h"
#include "textio/fixed_text.h"

// tri2tec's read of a non-blank argument: one text item from its first 32
// characters, as a value of the mesh files is read (a blank, comma,
// semicolon or slash ends an unquoted name; apostrophes or quotation marks
// hold one with any of them).
struct root_reading {
  fixed_text fn;               // the root name read; blank when the read gives no value
  bool ends_at_slash = false;  // a slash ends it with more after it: the run is refused
};
// A read that the argument fails ends the run (or goes to the failure
// observer) at `where`.
root_reading read_root_argument(const fixed_text& argv, const failure_location& where);

// The root name followed by each extension, cut to 32 characters.
struct derived_names {
  fixed_text fne;  // element file
  fixed_text fnn;  // node file
  fixed_text fno;  // plot file
  // With 31 or more characters the extensions are cut away, and the plot
  // file would be written over an input: the run is refused.
  bool coincide() const { return fne == fnn || fne == fno || fnn == fno; }
};
derived_names derive_names(const fixed_text& fn);

// The refusals' messages: for a root name `fn` read from `argument` that
// ends at a slash, and for one whose derived names coincide.
std::string slash_refusal(const fixed_text& fn, std::string_view argument);
std::string too_long_refusal(const fixed_text& fn);

// What `tri2tec ROOT` does with ROOT as the shell passes it.
enum class root_fate {
  converts,       // it converts this mesh to ROOT.tec: nothing to say
  plot_file_cut,  // it converts it, but names the plot file ROOT.te or ROOT.t
  reads_another,  // it reads another root name from it (read_as)
  pattern,        // it takes its * or ? as a pattern of file names
  refused,        // it refuses it: a slash, a name too long, or no readable value
};

struct root_advice {
  root_fate fate = root_fate::converts;
  std::string read_as;    // reads_another: the root name tri2tec reads instead
  std::string command;    // the bash command that converts this mesh; empty when none does
  std::string plot_file;  // the plot file that `command` writes; empty with it
  std::string text;       // the warning for the checker to show; empty for `converts`
};

// For a root given as the checker gets it: a name, or a path to one.
// tri2tec's own reads decide; a read that the root fails comes back through
// the failure observer, which must throw (as the checker's does): the
// exception is caught here and is the fate `refused`.
root_advice advise_root(std::string_view root);
