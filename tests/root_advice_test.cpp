// What tri2tec will do with a root as the checker gets it, and the command
// that converts that mesh. The commands are handed to bash, where there is
// one, with stand-ins for cd and tri2tec that print what they are given:
// the argument that reaches tri2tec must be the one the advice read back.
#include "convert/root_advice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fresh_run.h"
#include "textio/diagnostics.h"

namespace {

struct refused_read {};
[[noreturn]] void throw_refused(const failure&) { throw refused_read{}; }

// Every read here comes back, as in the checker.
class root_advice_test : public testing::Test {
protected:
  void SetUp() override { observe_failures(throw_refused); }
  void TearDown() override {
    observe_failures(nullptr);
    fresh_run();
  }
};

const std::string r28 = "abcdefghijklmnopqrstuvwxyz01";
const std::string r29 = r28 + "2";
const std::string r30 = r29 + "3";
const std::string r31 = r30 + "4";

struct advice_case {
  std::string root;
  root_fate fate;
  std::string read_as;  // reads_another only
  std::string command;  // empty: none converts it
  std::string plot_file;
  std::string cd_to;     // what the command hands cd, if it changes directory
  std::string argument;  // what it hands tri2tec
};

const advice_case advice_cases[] = {
    {"mesh", root_fate::converts, "", "tri2tec mesh", "mesh.tec", "", "mesh"},
    {r28, root_fate::converts, "", "tri2tec " + r28, r28 + ".tec", "", r28},
    {"it's", root_fate::converts, "", "tri2tec \"it's\"", "it's.tec", "", "it's"},
    {"$HOME", root_fate::converts, "", "tri2tec \\$HOME", "$HOME.tec", "", "$HOME"},
    // A blank, TAB, comma or semicolon ends an unquoted name; leading
    // blanks are skipped.
    {"my mesh", root_fate::reads_another, "my", "tri2tec \"'my mesh'\"", "my mesh.tec", "",
     "'my mesh'"},
    {"my\tmesh", root_fate::reads_another, "my", "tri2tec \"'my\tmesh'\"", "my\tmesh.tec", "",
     "'my\tmesh'"},
    {"a,b", root_fate::reads_another, "a", "tri2tec \"'a,b'\"", "a,b.tec", "", "'a,b'"},
    {"a;b", root_fate::reads_another, "a", "tri2tec \"'a;b'\"", "a;b.tec", "", "'a;b'"},
    {"  mesh", root_fate::reads_another, "mesh", "tri2tec \"'  mesh'\"", "  mesh.tec", "",
     "'  mesh'"},
    {"2*mesh", root_fate::reads_another, "mesh", "tri2tec \"'2*mesh'\"", "2*mesh.tec", "",
     "'2*mesh'"},
    // A quote inside apostrophes is doubled; outside them, a shell's
    // double quotes would not keep a $ or a backslash.
    {"it's a mesh", root_fate::reads_another, "it's", "tri2tec \"'it''s a mesh'\"",
     "it's a mesh.tec", "", "'it''s a mesh'"},
    {"my $mesh", root_fate::reads_another, "my", "tri2tec \\'my\\ \\$mesh\\'", "my $mesh.tec", "",
     "'my $mesh'"},
    // A name that begins with a quote opens a quoted one.
    {"'mesh", root_fate::refused, "", "tri2tec \"'''mesh'\"", "'mesh.tec", "", "'''mesh'"},
    {"\"mesh", root_fate::refused, "", "tri2tec \\'\\\"mesh\\'", "\"mesh.tec", "", "'\"mesh'"},
    {"0*mesh", root_fate::refused, "", "tri2tec \"'0*mesh'\"", "0*mesh.tec", "", "'0*mesh'"},
    {"m*sh", root_fate::pattern, "", "tri2tec \"'m*sh'\"", "m*sh.tec", "", "'m*sh'"},
    {"mesh?", root_fate::pattern, "", "tri2tec \"'mesh?'\"", "mesh?.tec", "", "'mesh?'"},
    // Paths: converted in their own directory.
    {"runs/mesh", root_fate::refused, "", "cd runs && tri2tec mesh", "runs/mesh.tec", "runs",
     "mesh"},
    {"/tmp/runs/mesh", root_fate::refused, "", "cd /tmp/runs && tri2tec mesh", "/tmp/runs/mesh.tec",
     "/tmp/runs", "mesh"},
    {"/mesh", root_fate::refused, "", "cd / && tri2tec mesh", "/mesh.tec", "/", "mesh"},
    {"my runs/my mesh", root_fate::reads_another, "my", "cd \"my runs\" && tri2tec \"'my mesh'\"",
     "my runs/my mesh.tec", "my runs", "'my mesh'"},
    {"-runs/mesh", root_fate::refused, "", "cd ./-runs && tri2tec mesh", "-runs/mesh.tec",
     "./-runs", "mesh"},
    {"runs/" + r29, root_fate::refused, "", "cd runs && tri2tec " + r29, "runs/" + r29 + ".te",
     "runs", r29},
    {"runs/" + r31, root_fate::refused, "", "", "", "", ""},
    {"runs/", root_fate::reads_another, "runs", "", "", "", ""},
    // The 32 characters of a file name.
    {r29, root_fate::plot_file_cut, "", "tri2tec " + r29, r29 + ".te", "", r29},
    {r30, root_fate::plot_file_cut, "", "tri2tec " + r30, r30 + ".t", "", r30},
    {r31, root_fate::refused, "", "", "", "", ""},
    {r31 + "56789", root_fate::refused, "", "", "", "", ""},
    // In apostrophes a name of 30 characters still fits in 32.
    {"a " + r28, root_fate::reads_another, "a", "tri2tec \"'a " + r28 + "'\"", "a " + r28 + ".t",
     "", "'a " + r28 + "'"},
    {"a " + r29, root_fate::reads_another, "a", "", "", "", ""},
    // Trailing blanks are never part of a root name; a blank argument asks
    // for one.
    {"mesh ", root_fate::reads_another, "mesh", "", "", "", ""},
    {"", root_fate::refused, "", "", "", "", ""},
    {"  ", root_fate::refused, "", "", "", "", ""},
    // A line end inside apostrophes is dropped.
    {"a\nb", root_fate::reads_another, "a", "", "", "", ""},
};

TEST_F(root_advice_test, fate_and_command) {
  for (const advice_case& c : advice_cases) {
    SCOPED_TRACE("root '" + c.root + "'");
    const root_advice a = advise_root(c.root);
    EXPECT_EQ(a.fate, c.fate);
    EXPECT_EQ(a.read_as, c.read_as);
    EXPECT_EQ(a.command, c.command);
    EXPECT_EQ(a.plot_file, c.plot_file);
    EXPECT_EQ(a.text.empty(), c.fate == root_fate::converts) << a.text;
    if (!a.command.empty() && c.fate != root_fate::converts) {
      EXPECT_NE(a.text.find(a.command), std::string::npos) << a.text;
    }
  }
}

// The texts, whole, for each way a root goes wrong.
TEST_F(root_advice_test, texts) {
  EXPECT_EQ(advise_root("my mesh").text,
            "tri2tec \"my mesh\" reads the root name 'my': tri2tec reads its argument as one "
            "value, as in the mesh files, which a blank, comma, semicolon or slash ends; convert "
            "this mesh with: tri2tec \"'my mesh'\"");
  EXPECT_EQ(advise_root("runs/mesh").text,
            "tri2tec runs/mesh is refused: tri2tec reads a root name up to a slash, and converts "
            "a mesh in the directory it runs in; convert this mesh with: cd runs && tri2tec mesh");
  EXPECT_EQ(advise_root(r29).text,
            "tri2tec " + r29 + " names the plot file '" + r29 + ".te', not '" + r29 +
                ".tec': its file names hold 32 characters; a root name of at most 28 characters "
                "keeps \".tec\"");
  EXPECT_EQ(advise_root(r31).text,
            "tri2tec " + r31 +
                " is refused: its file names hold 32 characters, and a root name of more than 30 "
                "leaves the element, node and plot files one name; rename '" +
                r31 + ".e' and '" + r31 +
                ".n' to a root name of at most 28 letters, digits, '.', '-' or '_'");
  EXPECT_EQ(advise_root("runs/" + r29).text,
            "tri2tec runs/" + r29 +
                " is refused: tri2tec reads a root name up to a slash, and converts a mesh in "
                "the directory it runs in; convert this mesh with: cd runs && tri2tec " +
                r29 + " (its plot file is then 'runs/" + r29 +
                ".te', cut to 32 characters; a root name of at most 28 characters keeps "
                "\".tec\")");
  EXPECT_EQ(advise_root("mesh ").text,
            "tri2tec \"mesh \" reads the root name 'mesh': tri2tec reads its argument as one "
            "value, as in the mesh files, which a blank, comma, semicolon or slash ends; tri2tec "
            "cannot be given it (a root name never ends in a blank): rename 'mesh .e' and "
            "'mesh .n' to a root name of at most 28 letters, digits, '.', '-' or '_'");
  EXPECT_EQ(advise_root("m*sh").text,
            "tri2tec \"m*sh\" takes its * or ? as a pattern: tri2tec converts the first file name "
            "that matches it, where one does; convert this mesh with: tri2tec \"'m*sh'\"");
}

#ifndef _WIN32
// What bash hands cd and tri2tec for each command, one NUL-ended word
// each, or nothing when there is no bash to ask.
std::string as_bash_runs(const std::string& command) {
  std::FILE* probe = popen("command -v bash", "r");
  if (!probe) return {};
  char path[512] = {};
  const bool found = std::fgets(path, sizeof path, probe) != nullptr;
  pclose(probe);
  if (!found) return {};
  // The command goes to bash on standard input, as it would be typed.
  const std::string script =
      "cd() { printf 'cd %s\\0' \"$@\"; }\n"
      "tri2tec() { printf 'tri2tec %s\\0' \"$@\"; }\n" +
      command + "\n";
  char name[] = "/tmp/root_advice_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  std::FILE* f = fdopen(fd, "w");
  std::fwrite(script.data(), 1, script.size(), f);
  std::fclose(f);
  std::FILE* run = popen(("bash --norc --noprofile < " + std::string(name)).c_str(), "r");
  std::string out;
  char buffer[256];
  for (std::size_t n; run && (n = std::fread(buffer, 1, sizeof buffer, run)) > 0;)
    out.append(buffer, n);
  if (run) pclose(run);
  std::remove(name);
  return out;
}

TEST_F(root_advice_test, commands_hand_over_what_was_read_back) {
  if (as_bash_runs("tri2tec x").empty()) GTEST_SKIP() << "no bash here";
  for (const advice_case& c : advice_cases) {
    if (c.command.empty()) continue;
    SCOPED_TRACE("root '" + c.root + "'");
    std::string expected;
    if (!c.cd_to.empty()) expected += "cd " + c.cd_to + std::string(1, '\0');
    expected += "tri2tec " + c.argument + std::string(1, '\0');
    EXPECT_EQ(as_bash_runs(c.command), expected);
  }
}
#endif

}  // namespace
