#include "convert/root_advice.h"

#include <new>
#include <optional>

#include "textio/character_classes.h"
#include "textio/free_format.h"
#include "textio/start_up.h"

namespace {

// A text without its leading and trailing blanks and TABs.
std::string_view trim_blanks_and_tabs(std::string_view text) {
  while (!text.empty() && chars::is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && chars::is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool holds_only_blanks(std::string_view text) { return trim_blanks_and_tabs(text).empty(); }

// The shell's view of a word, not the reader's: bytes that bash takes as
// themselves anywhere in a word, and those that it still treats specially
// between double quotes. The completion of tri2tec's root names quotes in
// the same three ways: bare, in double quotes, a backslash before each byte.
constexpr std::string_view shell_plain =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./:@%+=^,-";
constexpr std::string_view shell_special_in_double_quotes = "\"$`\\!";

// The quoted form of a refused argument, "'dir/mesh'", where typing it
// converts that mesh with the usual plot file name: the argument, without
// its surrounding blanks and TABs, leaves room for ".tec" in 32 characters
// (the apostrophes are not part of the root name) and holds nothing that
// the apostrophes or a shell's double quotes would change. A CR or LF would
// be dropped inside the apostrophes.
std::optional<std::string> quoted_form(std::string_view argument) {
  constexpr std::size_t longest_root = 28;
  const std::string_view path = trim_blanks_and_tabs(argument);
  if (path.size() > longest_root) return {};
  for (const char c : path)
    if (chars::is_quote(c) || chars::is_line_end(c) ||
        shell_special_in_double_quotes.find(c) != std::string_view::npos)
      return {};
  return "\"'" + std::string(path) + "'\"";
}

// The root name followed by an extension, in a text of 32 characters: the
// extension is cut short when the root name is long.
fixed_text derived_name(const fixed_text& fn, std::string_view extension) {
  std::string name(fn.trimmed());
  name += extension;
  return fixed_text(name);
}

}  // namespace

root_reading read_root_argument(const fixed_text& argv, const failure_location& where) {
  root_reading r;
  const text_read_end end = free_format_read(argv.view(), where, {text_item(r.fn)});
  // runs/mesh would read as the root name runs, and convert another mesh
  // than the one named. A slash with nothing after it (mesh/) is harmless.
  r.ends_at_slash = end.at_slash && !holds_only_blanks(end.after_slash);
  return r;
}

derived_names derive_names(const fixed_text& fn) {
  return {derived_name(fn, ".e"), derived_name(fn, ".n"), derived_name(fn, ".tec")};
}

std::string slash_refusal(const fixed_text& fn, std::string_view argument) {
  // The advice must work when typed, so it takes the whole argument, not
  // the 32 characters that were read.
  const std::string root = "Root name '" + std::string(fn.trimmed()) + "' ends at a slash: ";
  const std::optional<std::string> quoted = quoted_form(argument);
  return quoted ? root + "name a mesh in another directory as " + *quoted
                : root + "run tri2tec in the mesh's directory";
}

std::string too_long_refusal(const fixed_text& fn) {
  return "Root name '" + std::string(fn.trimmed()) +
         "' is too long: the derived file names would coincide";
}

// The checker's half. A root is tried as tri2tec's argument through the
// converter's own steps above; the command it proposes is tried the same
// way before it is proposed.
namespace {

constexpr failure_location advice_read{0, "convert/root_advice.cpp", no_connection};

// Longest root names that keep the whole ".tec", and that keep ".e" and ".n".
constexpr std::size_t full_plot_name = 28;
constexpr std::size_t widest_root = 30;

// What tri2tec does with one argument, up to the opening of its files.
struct trial {
  bool prompts = false;  // a blank argument: tri2tec asks for the root name
  bool unreadable = false;
  root_reading reading;
  derived_names names;
};

trial try_argument(std::string_view argument) {
  trial t;
  const fixed_text argv(argument);
  if (argv.blank()) {
    t.prompts = true;
    return t;
  }
  try {
    t.reading = read_root_argument(argv, advice_read);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {  // the observer's report of a refused read
    t.unreadable = true;
    return t;
  }
  t.names = derive_names(t.reading.fn);
  return t;
}

// Whether `argument` makes tri2tec convert the mesh `root`.
bool converts(const trial& t, std::string_view root) {
  return !t.prompts && !t.unreadable && !t.reading.ends_at_slash && !t.names.coincide() &&
         t.reading.fn.trimmed() == root;
}

std::string shell_word(std::string_view text) {
  if (!text.empty() && text.find_first_not_of(shell_plain) == std::string_view::npos)
    return std::string(text);
  if (text.find_first_of(shell_special_in_double_quotes) == std::string_view::npos)
    return std::string("\"").append(text) + "\"";
  std::string word;
  for (const char c : text) {
    if (shell_plain.find(c) == std::string_view::npos) word += "\\";
    word += c;
  }
  return word;
}

// tri2tec's quoted names, as its completion writes them: in apostrophes,
// an apostrophe inside doubled.
constexpr char apostrophe = '\'';
std::string in_apostrophes(std::string_view name) {
  std::string word(1, apostrophe);
  for (const char c : name) {
    word += c;
    if (chars::is_quote(c) && c == apostrophe) word += c;
  }
  return word + apostrophe;
}

// The argument that makes tri2tec convert the mesh `name` (no directory in
// it): the name itself where it reads back whole and is no pattern, else the
// name in apostrophes where that reads back; none when neither does.
std::optional<std::string> argument_for(std::string_view name, trial& outcome) {
  if (name.empty()) return {};
  outcome = try_argument(name);
  if (converts(outcome, name) && !has_wildcards(name)) return std::string(name);
  const std::string quoted = in_apostrophes(name);
  outcome = try_argument(quoted);
  if (converts(outcome, name)) return quoted;
  return {};
}

std::string quoted_name(std::string_view name) {
  std::string text(1, apostrophe);
  return text.append(name) + apostrophe;
}

// Why no argument gives tri2tec the root name `name`, and what to do.
std::string no_argument_for(std::string_view name) {
  const std::string rename = "rename " + quoted_name(std::string(name) + ".e") + " and " +
                             quoted_name(std::string(name) + ".n") + " to a root name of at most " +
                             std::to_string(full_plot_name) + " letters, digits, '.', '-' or '_'";
  // Too long a name is why it was refused, said already.
  if (name.size() > widest_root) return rename;
  std::string why;
  if (name.empty())
    why = "a root name given as its argument is never empty";
  else if (chars::is_fill(name.back()))
    why = "a root name never ends in a blank";
  else
    why = "no argument reads back as this root name";
  return "tri2tec cannot be given it (" + why + "): " + rename;
}

std::string tec_is_cut(std::string_view plot_file) {
  return "its plot file is then " + quoted_name(plot_file) +
         ", cut to 32 characters; a root name of at most " + std::to_string(full_plot_name) +
         " characters keeps \".tec\"";
}

// What tri2tec makes of the root as it stands: its fate set in `a`, and
// what it does said, where it does not just convert the mesh.
std::string what_it_does(std::string_view root, root_advice& a) {
  const std::string given = "tri2tec " + shell_word(root);
  const trial as_given = try_argument(root);
  std::string does;
  if (as_given.prompts) {
    a.fate = root_fate::refused;
    does = given + " asks for the root name: its argument is blank";
  } else if (as_given.unreadable) {
    a.fate = root_fate::refused;
    does = given +
           " is refused: tri2tec reads its argument as one value, as in the mesh "
           "files, and this one it cannot read";
  } else if (as_given.reading.ends_at_slash) {
    a.fate = root_fate::refused;
    does = given +
           " is refused: tri2tec reads a root name up to a slash, and converts a mesh "
           "in the directory it runs in";
  } else if (as_given.names.coincide()) {
    a.fate = root_fate::refused;
    does = given +
           " is refused: its file names hold 32 characters, and a root name of more "
           "than " +
           std::to_string(widest_root) + " leaves the element, node and plot files one name";
  } else if (as_given.reading.fn.trimmed() != root) {
    a.fate = root_fate::reads_another;
    a.read_as = std::string(as_given.reading.fn.trimmed());
    does = given + " reads the root name " + quoted_name(a.read_as) +
           ": tri2tec reads its argument as one value, as in the mesh files, which a blank, "
           "comma, semicolon or slash ends";
  } else if (has_wildcards(root)) {
    a.fate = root_fate::pattern;
    does = given +
           " takes its * or ? as a pattern: tri2tec converts the first file name "
           "that matches it, where one does";
  } else if (as_given.names.fno.trimmed().size() < root.size() + 4) {
    a.fate = root_fate::plot_file_cut;
    does = given + " names the plot file " + quoted_name(as_given.names.fno.trimmed()) + ", not " +
           quoted_name(std::string(root) + ".tec") + ": its file names hold 32 characters";
  }
  return does;
}

// The command that converts this mesh, in its own directory where the root
// has one, and the plot file it writes, set in `a`; the argument it gives,
// if there is one, for the root's last part, `name`, and what tri2tec makes
// of that in `outcome`.
std::optional<std::string> command_for(std::string_view root, root_advice& a,
                                       std::string_view& name, trial& outcome) {
  std::size_t slash = root.size();
  for (std::size_t i = 0; i < root.size(); ++i)
    if (chars::is(root[i], chars::kind::slash)) slash = i;
  const bool in_directory = slash < root.size();
  name = in_directory ? root.substr(slash + 1) : root;
  const std::string_view directory = root.substr(0, slash);
  std::optional<std::string> argument = argument_for(name, outcome);
  if (argument) {
    a.command = "tri2tec " + shell_word(*argument);
    if (in_directory) {
      // A directory whose name begins with a dash would be an option of cd.
      const std::string dir = directory.empty()                    ? std::string("/")
                              : chars::is_minus(directory.front()) ? "./" + std::string(directory)
                                                                   : std::string(directory);
      a.command = "cd " + shell_word(dir) + " && " + a.command;
    }
    a.plot_file = std::string(root.substr(0, in_directory ? slash + 1 : 0)) +
                  std::string(outcome.names.fno.trimmed());
  }
  return argument;
}

}  // namespace

root_advice advise_root(std::string_view root) {
  root_advice a;
  const std::string does = what_it_does(root, a);
  std::string_view name;
  trial outcome;
  const std::optional<std::string> argument = command_for(root, a, name, outcome);
  if (a.fate == root_fate::converts) return a;

  a.text = does + "; ";
  if (a.fate == root_fate::plot_file_cut)
    a.text +=
        "a root name of at most " + std::to_string(full_plot_name) + " characters keeps \".tec\"";
  else if (!argument)
    a.text += no_argument_for(name);
  else if (outcome.names.fno.trimmed().size() < name.size() + 4)
    a.text += "convert this mesh with: " + a.command + " (" + tec_is_cut(a.plot_file) + ")";
  else
    a.text += "convert this mesh with: " + a.command;
  return a;
}
