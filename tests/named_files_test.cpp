// Files by name, the whole-line read of standard input, and the expansion
// of wildcards in arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "tests/support/run_capture.h"
#include "textio/connection.h"
#include "textio/free_format.h"
#include "textio/named_files.h"
#include "textio/os.h"
#include "textio/start_up.h"

namespace {

namespace fs = std::filesystem;

constexpr failure_location at_open{28, "tests/named_files_test.cpp", 1};
constexpr failure_location at_prompt{11, "tests/named_files_test.cpp", stdin_unit};

#ifdef _WIN32
// What the system says for an error code, without its line end.
std::string system_text(DWORD code) {
  char text[512];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ')) --n;
  return std::string(text, n);
}
#endif

// Each test runs in a directory of its own.
class in_temp_dir : public testing::Test {
protected:
  void SetUp() override {
    fresh_run();
    dir_ =
        fs::temp_directory_path() / ("nf-test-" + std::to_string(::getpid()) + "-" +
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
  EXPECT_TRUE(test_existence("dir.e"));  // any kind of file
  EXPECT_TRUE(test_existence(" lead.e"));
  EXPECT_FALSE(test_existence("lead.e"));    // a leading blank belongs to the name
  EXPECT_FALSE(test_existence("mesh.e\t"));  // only blanks are trimmed
  EXPECT_FALSE(test_existence(std::string(32, ' ')));
  EXPECT_FALSE(test_existence("missing.e"));
  EXPECT_FALSE(test_existence(std::string("mesh.e\0x", 8)));  // never cut at a NUL
}

using connecting = in_temp_dir;

#ifdef _WIN32
TEST_F(connecting, creates_a_missing_file_that_is_not_read_only) {
  connect_file(1, "new.tec                         ", at_open);
  const connection* c = find_connection(1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->granted(), access_mode::read_write);
  EXPECT_TRUE(c->source_ended());
  EXPECT_TRUE(c->ends_here());
  disconnect_file(1, at_open);
  const DWORD attributes = ::GetFileAttributesA("new.tec");
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(connecting, read_only_file_is_read_with_read_access) {
  write("ro.e", "5\n");
  ASSERT_TRUE(::SetFileAttributesA("ro.e", FILE_ATTRIBUTE_READONLY));
  const HANDLE probe = ::CreateFileA("ro.e", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    ::CloseHandle(probe);
    ::SetFileAttributesA("ro.e", FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this system lets a read-only file be written (wine run by root)";
  }
  connect_file(1, "ro.e", at_open);
  EXPECT_EQ(find_connection(1)->granted(), access_mode::read);
  std::int32_t n = 0;
  free_format_read(1, at_open, {integer_item(n)});
  EXPECT_EQ(n, 5);
  disconnect_file(1, at_open);
  ::SetFileAttributesA("ro.e", FILE_ATTRIBUTE_NORMAL);
}
#else
TEST_F(connecting, creates_a_missing_file_for_its_owner_only) {
  // Whatever the umask: a created file is never read-only, nor open to others.
  const mode_t masks[] = {0000, 0022, 0222, 0277};
  for (const mode_t mask : masks) {
    SCOPED_TRACE(mask);
    const mode_t old_mask = ::umask(mask);
    connect_file(1, "new.tec                         ", at_open);
    ::umask(old_mask);
    const connection* c = find_connection(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->granted(), access_mode::read_write);
    EXPECT_TRUE(c->source_ended());  // empty: the first read fails
    EXPECT_TRUE(c->ends_here());   // and nothing needs to be cut
    disconnect_file(1, at_open);
    EXPECT_EQ(find_connection(1), nullptr);
    struct stat st {};
    ASSERT_EQ(::stat("new.tec", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::unlink("new.tec");
  }
}

TEST_F(connecting, an_existing_file_keeps_its_mode) {
  write("old.tec", "old");
  ::chmod("old.tec", 0664);
  const mode_t old_mask = ::umask(0277);
  connect_file(1, "old.tec", at_open);
  ::umask(old_mask);
  disconnect_file(1, at_open);
  struct stat st {};
  ASSERT_EQ(::stat("old.tec", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
}

TEST_F(connecting, leaves_an_existing_file_alone) {
  write("old.tec", "old content\n");
  connect_file(1, "old.tec", at_open);
  EXPECT_FALSE(find_connection(1)->source_ended());
  EXPECT_FALSE(find_connection(1)->ends_here());
  EXPECT_EQ(find_connection(1)->trimmed_name(), "old.tec");
  disconnect_file(1, at_open);
  EXPECT_EQ(content("old.tec"), "old content\n");
}

TEST_F(connecting, read_only_file_is_read_with_read_access) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file; see the as-nobody cases";
  write("ro.e", "5\n");
  ::chmod("ro.e", 0444);
  connect_file(1, "ro.e", at_open);
  EXPECT_EQ(find_connection(1)->granted(), access_mode::read);
  std::int32_t n = 0;
  free_format_read(1, at_open, {integer_item(n)});
  EXPECT_EQ(n, 5);
  disconnect_file(1, at_open);
}
#endif

TEST_F(connecting, failed_opens) {
  fs::create_directory("dir.e");
  write("plain", "");
  const std::pair<std::string, std::string> cases[] = {
      {"dir.e", "'dir.e' is a directory"},
      {"no/such.e", "File 'no/such.e' does not exist"},
#ifdef _WIN32
      // A file where a directory should be: the path is not found.
      {"plain/x.e", "File 'plain/x.e' does not exist"},
      {"bad*name.e", system_text(ERROR_INVALID_NAME)},  // any other error: the system's text
#else
      {"plain/x.e", "Not a directory"},  // any other error: the system's text
#endif
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    const run_outcome r = run_capturing([&] { connect_file(1, name, at_open); });
    EXPECT_EQ(r.status, status_run_failed);
    // The record has no name yet while the file is being opened.
    EXPECT_EQ(r.report,
              "At line 28 of file tests/named_files_test.cpp (unit = 1, file = '')\n"
              "Runtime error: " +
                  message + "\n");
  }
}

TEST_F(connecting, a_fifo_is_read_to_the_end_of_its_writer) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no named pipes in its file systems";
#else
  ASSERT_EQ(::mkfifo("in.e", 0600), 0);
  // The writer sends a count record and stops; opening the FIFO waits for it.
  std::thread writer([] {
    const int fd = ::open("in.e", O_WRONLY);
    if (fd >= 0) {
      (void)!::write(fd, "2\n", 2);
      ::close(fd);
    }
  });
  connect_file(1, "in.e", at_open);
  EXPECT_EQ(find_connection(1)->granted(), access_mode::read);
  std::int32_t n = 0;
  free_format_read(1, at_open, {integer_item(n)});
  EXPECT_EQ(n, 2);
  writer.join();
  // Nothing more will come: the next read meets the end, as in a short file.
  const run_outcome r = run_capturing([&] { free_format_read(1, at_open, {integer_item(n)}); });
  EXPECT_EQ(r.status, status_run_failed);
  EXPECT_EQ(r.report,
            "At line 28 of file tests/named_files_test.cpp (unit = 1, file = 'in.e')\n"
            "Runtime error: End of file\n");
#endif
}

TEST_F(connecting, a_fifo_to_write_goes_to_its_reader_alone) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no named pipes in its file systems";
#else
  ASSERT_EQ(::mkfifo("out.tec", 0600), 0);
  // The reader reads to the end; the open waits for it to come.
  std::string got;
  std::thread reader([&got] {
    const int fd = ::open("out.tec", O_RDONLY);
    char chunk[4096];
    for (long n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;)
      got.append(chunk, std::size_t(n));
    if (fd >= 0) ::close(fd);
  });
  connect_file_for_writing(1, "out.tec", at_open, {});
  connection& c = *find_connection(1);
  // Held for reading as well, the pipe would take the bytes itself.
  EXPECT_EQ(c.granted(), access_mode::write);
  EXPECT_FALSE(c.can_be_cut());  // never cut
  const std::string records(3 * transfer_size + 5, 'x');
  put(c, records.data(), records.size(), at_open);
  disconnect_file(1, at_open);
  reader.join();
  EXPECT_EQ(got, records);
#endif
}

// A symbolic link the system may refuse to make (Windows without the
// privilege, wine): the test is skipped then.
#define MAKE_SYMLINK_OR_SKIP(target, name)                                  \
  do {                                                                      \
    std::error_code made;                                                   \
    fs::create_symlink(target, name, made);                                 \
    if (made) GTEST_SKIP() << "no symbolic links here: " << made.message(); \
  } while (false)

TEST_F(connecting, identities_follow_links) {
  write("in.e", "1\n");
  write("other", "");
  fs::create_hard_link("in.e", "hard");
  const std::optional<file_identity> in = identify_file("in.e                            ");
  ASSERT_TRUE(in.has_value());
  EXPECT_EQ(identify_file("hard"), in);
  EXPECT_NE(identify_file("other"), in);
  EXPECT_FALSE(identify_file("missing").has_value());
  EXPECT_FALSE(identify_file(std::string(32, ' ')).has_value());
  MAKE_SYMLINK_OR_SKIP("in.e", "soft");
  EXPECT_EQ(identify_file("soft"), in);
}

TEST_F(connecting, a_file_to_write_is_never_an_input) {
  write("in.e", "1\n");
  write("in.n", "2\n");
  fs::create_directory("sub");
  fs::create_hard_link("in.n", "hard.tec");
  MAKE_SYMLINK_OR_SKIP("in.e", "soft.tec");
  fs::create_directory_symlink("..", "sub/up");
  fs::create_symlink("sub/up/in.e", "through.tec");
  const input_file inputs[] = {{"in.e", *identify_file("in.e")}, {"in.n", *identify_file("in.n")}};
  const std::pair<std::string, std::string> cases[] = {
      {"soft.tec", "'soft.tec' is the same file as 'in.e'"},
      {"hard.tec", "'hard.tec' is the same file as 'in.n'"},
      {"through.tec", "'through.tec' is the same file as 'in.e'"},
      {"in.n", "'in.n' is the same file as 'in.n'"},
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    const run_outcome r =
        run_capturing([&] { connect_file_for_writing(1, name, at_open, inputs); });
    EXPECT_EQ(r.status, status_run_failed);
    EXPECT_EQ(r.report,
              "At line 28 of file tests/named_files_test.cpp (unit = 1, file = '')\n"
              "Runtime error: " +
                  message + "\n");
  }
  EXPECT_EQ(content("in.e"), "1\n");
  EXPECT_EQ(content("in.n"), "2\n");

  // Both inputs one file: the first of them is named.
  const input_file same[] = {{"a.e", *identify_file("in.e")}, {"a.n", *identify_file("in.e")}};
  const run_outcome r =
      run_capturing([&] { connect_file_for_writing(1, "soft.tec", at_open, same); });
  EXPECT_EQ(r.report,
            "At line 28 of file tests/named_files_test.cpp (unit = 1, file = '')\n"
            "Runtime error: 'soft.tec' is the same file as 'a.e'\n");

  // Any other file, a link to it included, is connected as before.
  write("other", "old");
  fs::create_symlink("other", "to-other.tec");
  connect_file_for_writing(1, "to-other.tec", at_open, inputs);
  EXPECT_EQ(find_connection(1)->granted(), access_mode::read_write);
  disconnect_file(1, at_open);
  connect_file_for_writing(1, "new.tec", at_open, inputs);
  disconnect_file(1, at_open);
  EXPECT_TRUE(fs::exists("new.tec"));
}

TEST_F(connecting, disconnecting_an_unconnected_number_does_nothing) {
  const run_outcome r = run_capturing([] { disconnect_file(1, at_open); });
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(r.report, "");
}

// The whole-line read takes standard input from a file put under unit 5.
// The file is closed by the fixture: a run that ends leaves unit 5 on the
// real standard input, and a file left open could not be removed everywhere.
class whole_line : public in_temp_dir {
protected:
  std::string read_line(const std::string& input) {
    close_input();
    write("stdin", input);
    opened_ = os::system_calls.open("stdin", os::open_mode::read_only);
    find_connection(stdin_unit)->attach(opened_, access_mode::read);
    fixed_text fn("KEEP");
    whole_line_read(at_prompt, fn);
    return std::string(fn.view());
  }
  void close_input() {
    if (opened_ >= 0) os::system_calls.close(opened_);
    opened_ = -1;
  }
  void TearDown() override {
    close_input();
    in_temp_dir::TearDown();
  }
  int opened_ = -1;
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
    fresh_run();
  }
}

TEST_F(whole_line, input_that_ends_before_the_line_end) {
  for (const std::string& input :
       {std::string(), std::string("mesh"), std::string(32, 'z'), std::string(40, 'z')}) {
    SCOPED_TRACE(input);
    const run_outcome r = run_capturing([&] { read_line(input); });
    EXPECT_EQ(r.status, status_run_failed);
    EXPECT_EQ(r.report,
              "At line 11 of file tests/named_files_test.cpp (unit = 5, file = 'stdin')\n"
              "Runtime error: End of file\n");
  }
}

using wildcards = in_temp_dir;

#ifdef _WIN32
// Names differ here in more than case, the file system taking letters in
// either case as the same, and a backslash separates directories.
TEST_F(wildcards, expand_to_sorted_existing_names) {
  fs::create_directory("dir");
  for (const char* name : {"mb.e", "Ma.e", "[x]y", ".hidden", "q.e", "dir/m1.e", "dir/n1.e"})
    write(name, "");
  using names = std::vector<std::string>;
  EXPECT_EQ(expand_wildcards("m*"), (names{"Ma.e", "mb.e"}));  // bytewise order, either case
  EXPECT_EQ(expand_wildcards("M?.E"), (names{"Ma.e", "mb.e"}));
  EXPECT_EQ(expand_wildcards("[x]*"), (names{"[x]y"}));                // brackets are ordinary
  EXPECT_EQ(expand_wildcards("[m]*"), (names{"[m]*"}));                // no match: as typed
  EXPECT_EQ(expand_wildcards("*.e"), (names{"Ma.e", "mb.e", "q.e"}));  // no leading dot
  EXPECT_EQ(expand_wildcards(".h*"), (names{".hidden"}));
  EXPECT_EQ(expand_wildcards("dir\\m*"), (names{"dir\\m1.e"}));  // the separator as typed
  EXPECT_EQ(expand_wildcards("dir/?1.e"), (names{"dir/m1.e", "dir/n1.e"}));
  EXPECT_EQ(expand_wildcards("d*\\n1.e"), (names{"dir\\n1.e"}));
  EXPECT_EQ(expand_wildcards("mesh"), (names{"mesh"}));
}
#else
TEST_F(wildcards, expand_to_sorted_existing_names) {
  for (const char* name : {"mb.e", "ma.e", "mB.e", "[x]y", "a\\b", ".hidden", "q.e"})
    write(name, "");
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

#endif

}  // namespace
