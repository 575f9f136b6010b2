// Files by name, the whole-line read of standard input, and the expansion
// of wildcards in arguments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/run_capture.h"
#include "textio/connection.h"
#include "textio/free_format.h"
#include "textio/named_files.h"
#include "textio/start_up.h"

namespace {

namespace fs = std::filesystem;

constexpr failure_location at_open{28, "tests/named_files_test.cpp", 1};
constexpr failure_location at_prompt{11, "tests/named_files_test.cpp", stdin_unit};

// Each test runs in a directory of its own.
class in_temp_dir : public testing::Test {
protected:
  void SetUp() override {
    fresh_run();
    dir_ = fs::temp_directory_path() /
           ("nf-test-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fresh_run();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir_);
  }
  static void write(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }
  static std::string content(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir_;
};

using existence = in_temp_dir;

TEST_F(existence, uses_the_trimmed_name) {
  write("mesh.e", "");
  write(" lead.e", "");
  fs::create_directory("dir.e");
  EXPECT_TRUE(test_existence("mesh.e                          "));
  EXPECT_TRUE(test_existence("dir.e"));              // any kind of file
  EXPECT_TRUE(test_existence(" lead.e"));
  EXPECT_FALSE(test_existence("lead.e"));            // a leading blank belongs to the name
  EXPECT_FALSE(test_existence("mesh.e\t"));          // only blanks are trimmed
  EXPECT_FALSE(test_existence(std::string(32, ' ')));
  EXPECT_FALSE(test_existence("missing.e"));
  EXPECT_FALSE(test_existence(std::string("mesh.e\0x", 8)));  // never cut at a NUL
}

using connecting = in_temp_dir;

TEST_F(connecting, creates_a_missing_file_for_its_owner_only) {
  const mode_t old_mask = ::umask(0);
  connect_file(1, "new.tec                         ", at_open);
  ::umask(old_mask);
  const connection* c = find_connection(1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->granted, access_mode::read_write);
  EXPECT_TRUE(c->at_end);  // empty: the first read fails
  disconnect_file(1, at_open);
  EXPECT_EQ(find_connection(1), nullptr);
  struct stat st {};
  ASSERT_EQ(::stat("new.tec", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(connecting, leaves_an_existing_file_alone) {
  write("old.tec", "old content\n");
  connect_file(1, "old.tec", at_open);
  EXPECT_FALSE(find_connection(1)->at_end);
  EXPECT_EQ(find_connection(1)->trimmed_name(), "old.tec");
  disconnect_file(1, at_open);
  EXPECT_EQ(content("old.tec"), "old content\n");
}

TEST_F(connecting, read_only_file_is_read_with_read_access) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file; see the as-nobody cases";
  write("ro.e", "5\n");
  ::chmod("ro.e", 0444);
  connect_file(1, "ro.e", at_open);
  EXPECT_EQ(find_connection(1)->granted, access_mode::read);
  std::int32_t n = 0;
  free_format_read(1, at_open, {integer_item(n)});
  EXPECT_EQ(n, 5);
  disconnect_file(1, at_open);
}

TEST_F(connecting, failed_opens) {
  fs::create_directory("dir.e");
  write("plain", "");
  const std::pair<std::string, std::string> cases[] = {
      {"dir.e", "'dir.e' is a directory"},
      {"no/such.e", "File 'no/such.e' does not exist"},
      {"plain/x.e", "Not a directory"},  // any other error: the system's text
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    const run_outcome r = run_capturing([&] { connect_file(1, name, at_open); });
    EXPECT_EQ(r.status, status_run_failed);
    // The record has no name yet while the file is being opened.
    EXPECT_EQ(r.report, "At line 28 of file tests/named_files_test.cpp (unit = 1, file = '')\n"
                        "Runtime error: " + message + "\n");
  }
}

TEST_F(connecting, disconnecting_an_unconnected_number_does_nothing) {
  const run_outcome r = run_capturing([] { disconnect_file(1, at_open); });
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(r.report, "");
}

// The whole-line read takes standard input from a file put under unit 5.
class whole_line : public in_temp_dir {
protected:
  std::string read_line(const std::string& input) {
    write("stdin", input);
    connection* in = find_connection(stdin_unit);
    in->fd = ::open("stdin", O_RDONLY);
    fixed_text fn("KEEP");
    whole_line_read(at_prompt, fn);
    return std::string(fn.view());
  }
  void TearDown() override {
    if (connection* in = find_connection(stdin_unit); in && in->fd > 2) ::close(in->fd);
    in_temp_dir::TearDown();
  }
};

TEST_F(whole_line, every_character_counts) {
  const std::pair<std::string, std::string> cases[] = {
      {"mesh\n", "mesh"},
      {"mesh\r\n", "mesh"},
      {"mesh\rmore\n", "mesh"},  // a CR on its own ends the line too
      {"\n", ""},
      {"  a,b 'c'/d\n", "  a,b 'c'/d"},
      {std::string(40, 'x') + "\n", std::string(32, 'x')},
      {std::string(32, 'y') + "\r\n", std::string(32, 'y')},
      {"first\nsecond\n", "first"},
  };
  for (const auto& [input, value] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(read_line(input), fixed_text(value).view());
    ::close(find_connection(stdin_unit)->fd);
    fresh_run();
  }
}

TEST_F(whole_line, input_that_ends_before_the_line_end) {
  for (const std::string& input : {std::string(), std::string("mesh"), std::string(32, 'z'),
                                  std::string(40, 'z')}) {
    SCOPED_TRACE(input);
    const run_outcome r = run_capturing([&] { read_line(input); });
    EXPECT_EQ(r.status, status_run_failed);
    EXPECT_EQ(r.report, "At line 11 of file tests/named_files_test.cpp (unit = 5, file = 'stdin')\n"
                        "Runtime error: End of file\n");
  }
}

using wildcards = in_temp_dir;

TEST_F(wildcards, expand_to_sorted_existing_names) {
  for (const char* name : {"mb.e", "ma.e", "mB.e", "[x]y", "a\\b", ".hidden", "q.e"}) write(name, "");
  using names = std::vector<std::string>;
  EXPECT_EQ(expand_wildcards("m*"), (names{"mB.e", "ma.e", "mb.e"}));  // bytewise order
  EXPECT_EQ(expand_wildcards("m?.e"), (names{"mB.e", "ma.e", "mb.e"}));
  EXPECT_EQ(expand_wildcards("[x]*"), (names{"[x]y"}));  // brackets are ordinary
  EXPECT_EQ(expand_wildcards("[m]*"), (names{"[m]*"}));  // no match: as typed
  EXPECT_EQ(expand_wildcards("a\\*"), (names{"a\\b"}));  // so is a backslash
  EXPECT_EQ(expand_wildcards("*.e"), (names{"mB.e", "ma.e", "mb.e", "q.e"}));  // no leading dot
  EXPECT_EQ(expand_wildcards(".h*"), (names{".hidden"}));
  EXPECT_EQ(expand_wildcards("mesh"), (names{"mesh"}));
}

}  // namespace
