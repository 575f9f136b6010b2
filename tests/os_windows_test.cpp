// The Win32 operating-system layer where it differs from the POSIX one:
// standard handles that a parent left out or closed, the system's own error
// texts, and memory handed back to the system whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "textio/os.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// Puts a standard handle in place for one test and the old one back.
class standard_handle {
public:
  standard_handle(DWORD which, HANDLE replacement) : which_(which), old_(::GetStdHandle(which)) {
    ::SetStdHandle(which, replacement);
  }
  ~standard_handle() { ::SetStdHandle(which_, old_); }
  standard_handle(const standard_handle&) = delete;
  standard_handle& operator=(const standard_handle&) = delete;

private:
  DWORD which_;
  HANDLE old_;
};

TEST(windows_standard_handles, a_missing_one_behaves_as_closed) {
  const struct {
    DWORD which;
    int fd;
  } handles[] = {{STD_INPUT_HANDLE, os::stdin_fd},
                 {STD_OUTPUT_HANDLE, os::stdout_fd},
                 {STD_ERROR_HANDLE, os::stderr_fd}};
  for (const auto& h : handles) {
    SCOPED_TRACE(h.fd);
    for (const HANDLE missing : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
      const standard_handle left_out(h.which, missing);
      char byte = 'x';
      errno = 0;
      if (h.fd == os::stdin_fd) {
        EXPECT_EQ(os::system_calls.read(h.fd, &byte, 1), -1);
      } else {
        EXPECT_EQ(os::system_calls.write(h.fd, &byte, 1), -1);
      }
      EXPECT_EQ(errno, EBADF);
      os::file_status st;
      EXPECT_FALSE(os::system_calls.status(h.fd, st));
    }
  }
}

TEST(windows_standard_handles, a_closed_one_refuses_as_closed) {
  // A handle that was valid once and has been closed since.
  const HANDLE file = ::CreateFileA("closed-handle.tmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ::CloseHandle(file);
  const standard_handle closed(STD_OUTPUT_HANDLE, file);
  errno = 0;
  EXPECT_EQ(os::system_calls.write(os::stdout_fd, "x", 1), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(windows_standard_handles, a_file_is_no_terminal_and_has_its_length) {
  const HANDLE file = ::CreateFileA("standard-output.tmp", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  {
    const standard_handle output(STD_OUTPUT_HANDLE, file);
    ASSERT_EQ(os::system_calls.write(os::stdout_fd, "12345", 5), 5);
    os::file_status st;
    ASSERT_TRUE(os::system_calls.status(os::stdout_fd, st));
    EXPECT_TRUE(st.regular);
    EXPECT_FALSE(st.terminal);
    EXPECT_EQ(st.length, 5);
  }
  ::CloseHandle(file);
}

TEST(windows_errors, the_text_is_the_systems_without_its_line_end) {
  // A name the system refuses outright: neither missing nor forbidden.
  errno = 0;
  EXPECT_EQ(os::system_calls.open("bad<name>.e", os::open_mode::read_write), -1);
  const std::string text = os::error_text(errno);
  char want[512];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             ERROR_INVALID_NAME, 0, want, sizeof want, nullptr);
  ASSERT_GT(n, 0u);
  while (n > 0 && (want[n - 1] == '\n' || want[n - 1] == '\r' || want[n - 1] == ' ')) --n;
  EXPECT_EQ(text, std::string(want, n));

  // The same text where no memory may be taken, cut to fit.
  char small[8];
  EXPECT_EQ(std::string(os::error_text(errno, small, sizeof small)), text.substr(0, 7));
  // errno values of the C runtime keep its texts.
  EXPECT_EQ(os::error_text(EIO), std::strerror(EIO));
}

TEST(windows_errors, kinds_the_callers_tell_apart) {
  ::CreateDirectoryA("a-directory.e", nullptr);
  const struct {
    const char* path;
    int error;
  } cases[] = {
      {"no-such-directory/x.e", ENOENT}, {"no-such-file.e\\x", ENOENT}, {"a-directory.e", EISDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    errno = 0;
    EXPECT_EQ(os::system_calls.open(c.path, os::open_mode::read_write), -1);
    EXPECT_EQ(errno, c.error);
  }
  ::RemoveDirectoryA("a-directory.e");
}

TEST(windows_pages, given_back_whole_once_no_part_is_in_use) {
  constexpr std::size_t page = 1 << 16;
  char* const room = static_cast<char*>(os::system_paging.map(4 * page));
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room[0], 0);
  EXPECT_EQ(room[4 * page - 1], 0);
  std::memset(room + page, 'm', page);
  // The head and tail given back, as an aligned table does with its room:
  // the middle stays usable.
  os::system_paging.unmap(room, page);
  os::system_paging.unmap(room + 2 * page, 2 * page);
  EXPECT_EQ(room[page], 'm');
  MEMORY_BASIC_INFORMATION region;
  ASSERT_NE(::VirtualQuery(room, &region, sizeof region), 0u);
  EXPECT_EQ(region.State, DWORD(MEM_RESERVE));

  // Grown by copying: the contents come along and the old pages go.
  char* const grown =
      static_cast<char*>(os::system_paging.move(room + page, page, 8 * page, nullptr));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[0], 'm');
  EXPECT_EQ(grown[page - 1], 'm');
  EXPECT_EQ(grown[page], 0);
  ASSERT_NE(::VirtualQuery(room, &region, sizeof region), 0u);
  EXPECT_EQ(region.State, DWORD(MEM_FREE));
  os::system_paging.unmap(grown, 8 * page);
  ASSERT_NE(::VirtualQuery(grown, &region, sizeof region), 0u);
  EXPECT_EQ(region.State, DWORD(MEM_FREE));
}

}  // namespace
