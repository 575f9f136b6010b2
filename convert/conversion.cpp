#include "convert/conversion.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/locations.h"
#include "convert/mesh_input.h"
#include "convert/mesh_store.h"
#include "convert/plot_fields.h"
#include "convert/plot_writer.h"
#include "convert/root_advice.h"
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
    const root_reading r = read_root_argument(argv, loc::root_argument);
    fn = r.fn;
    if (r.ends_at_slash) fail_run(loc::root_argument, slash_refusal(fn, arguments.front()));
  }
  console_line().text(" ").write();

  const derived_names names = derive_names(fn);
  const fixed_text& fne = names.fne;  // element file
  const fixed_text& fnn = names.fnn;  // node file
  const fixed_text& fno = names.fno;  // plot file
  if (names.coincide()) fail_run(loc::root_name, too_long_refusal(fn));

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
