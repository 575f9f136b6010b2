#include "convert/conversion.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/locations.h"
#include "convert/mesh_input.h"
#include "convert/mesh_store.h"
#include "convert/plot_fields.h"
#include "convert/plot_writer.h"
#include "textio/character_classes.h"
#include "textio/connection.h"
#include "textio/fixed_text.h"
#include "textio/free_format.h"
#include "textio/named_files.h"

namespace {

// This file's operations that can fail, numbered in convert/locations.h.
namespace loc {
namespace at = locations::conversion;
constexpr failure_location root_line{at::root_line, at::source, stdin_unit};
constexpr failure_location root_argument{at::root_argument, at::source, no_connection};
constexpr failure_location root_name{at::root_name, at::source, no_connection};
constexpr failure_location console{at::console, at::source, stdout_unit};
}  // namespace loc

constexpr std::size_t console_integer_width = 11;  // every 32-bit value fits

// A console line: a blank, the items, CR LF. An integer after another item
// gets a blank before its field.
class console_line {
public:
  console_line& text(std::string_view t) {
    line_ += t;
    items_ = true;
    return *this;
  }
  console_line& integer(std::int32_t n) {
    if (items_) line_ += ' ';
    char field[console_integer_width];
    integer_field(n, sizeof field, field);
    line_.append(field, sizeof field);
    items_ = true;
    return *this;
  }
  void write() {
    line_ += "\r\n";
    put(*find_connection(stdout_unit), line_.data(), line_.size(), loc::console);
  }

private:
  std::string line_ = " ";
  bool items_ = false;
};

bool not_blank(char c) { return !chars::is_blank(c); }

// A text without its leading and trailing blanks and TABs.
std::string_view trim_blanks_and_tabs(std::string_view text) {
  const auto first = std::ranges::find_if(text, not_blank);
  if (first == text.end()) return {};
  const auto last = std::ranges::find_if(text.rbegin(), text.rend(), not_blank).base();
  return {first, last};
}

// What apostrophes or a shell's double quotes would change, and a CR or LF,
// which would be dropped inside the apostrophes.
bool changed_when_quoted(char c) {
  return chars::is_quote(c) || chars::is_bang(c) || chars::is_line_end(c) ||
         chars::is_shell_special(c);
}

// The quoted form of a refused argument, "'dir/mesh'", where typing it
// converts that mesh with the usual plot file name: the argument, without
// its surrounding blanks and TABs, leaves room for ".tec" in 32 characters
// (the apostrophes are not part of the root name) and holds nothing that
// the apostrophes or a shell's double quotes would change. A CR or LF would
// be dropped inside the apostrophes.
std::optional<std::string> quoted_form(std::string_view argument) {
  constexpr std::size_t longest_root = 28;
  const std::string_view path = trim_blanks_and_tabs(argument);
  if (path.size() > longest_root || std::ranges::any_of(path, changed_when_quoted)) return {};
  return "\"'" + std::string(path) + "'\"";
}

// The root name followed by an extension, in a text of 32 characters: the
// extension is cut short when the root name is long.
fixed_text derived_name(const fixed_text& fn, std::string_view extension) {
  std::string name(fn.trimmed());
  name += extension;
  return fixed_text(name);
}

[[noreturn]] void report_missing(const fixed_text& name, std::string_view tail) {
  console_line().text("  ").text(name.view()).text(tail).write();
  stop_run(status_input_missing);
}

}  // namespace

void run_conversion(const std::vector<std::string>& arguments) {
  mesh_store mesh;
  const fixed_text argv(arguments.empty() ? std::string_view() : arguments.front());
  fixed_text fn;  // the root name
  if (argv.blank()) {
    console_line().text("  Enter the rootname of the EasyMesh data files :").write();
    whole_line_read(loc::root_line, fn);
  } else {
    const text_read_end end = free_format_read(argv.view(), loc::root_argument, {text_item(fn)});
    // runs/mesh would read as the root name runs, and convert another mesh
    // than the one named. A slash with nothing after it (mesh/) is harmless.
    if (end.at_slash && std::ranges::any_of(end.after_slash, not_blank)) {
      // The advice must work when typed, so it takes the whole argument,
      // not the 32 characters that were read.
      const std::string root = "Root name '" + std::string(fn.trimmed()) + "' ends at a slash: ";
      const std::optional<std::string> quoted = quoted_form(arguments.front());
      fail_run(loc::root_argument, quoted ? root + "name a mesh in another directory as " + *quoted
                                          : root + "run tri2tec in the mesh's directory");
    }
  }
  console_line().text(" ").write();

  const fixed_text fne = derived_name(fn, ".e");    // element file
  const fixed_text fnn = derived_name(fn, ".n");    // node file
  const fixed_text fno = derived_name(fn, ".tec");  // plot file
  // With 31 or 32 characters the extensions are cut away and the plot file
  // would be written over an input.
  if (fne == fnn || fne == fno || fnn == fno) {
    fail_run(loc::root_name, "Root name '" + std::string(fn.trimmed()) +
                                 "' is too long: the derived file names would coincide");
  }

  // The inputs, known by their identity, so that the plot file is never
  // written over one of them through a link.
  std::vector<input_file> inputs;
  const auto remember = [&](const fixed_text& name) {
    if (const std::optional<file_identity> id = identify_file(name.view()))
      inputs.push_back({name.view(), *id});
  };

  if (!test_existence(fne.view())) report_missing(fne, " DOES NOT EXIST! ");
  remember(fne);
  read_element_file(mesh, fne.view());
  if (!test_existence(fnn.view())) report_missing(fnn, " DOES NOT EXIST! \\n\\n");
  remember(fnn);
  read_node_file(mesh, fnn.view());
  write_plot_file(mesh, fno.view(), inputs);
  console_line().text(" # of cells :").integer(mesh.ncell).write();
  console_line().text(" # of nodes :").integer(mesh.nnode).write();
  stop_run();
}
