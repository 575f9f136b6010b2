// The operating-system layer on Windows, with the Win32 calls. The rest of
// the program sees the same small descriptor numbers as on POSIX systems:
// 0, 1 and 2 are the standard handles, and a file opened here gets a
// number from a table of handles.
//
// errno carries what the rest of the program asks about: ENOENT, EACCES,
// EISDIR and EROFS from a failed open, EBADF from a closed standard handle.
// Every other failure of a Win32 call is carried as its system error code
// above `system_error_base`, so that error_text() gives the system's own
// text for it.
#include "textio/os.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// The C runtime splits the command line without expanding wildcards: the
// start-up expands them itself, by the same rules as on every system.
extern "C" {
int _dowildcard = 0;
}

namespace os {
namespace {

constexpr int system_error_base = 1 << 16;

// errno for the Win32 error `code`: the kinds that the callers tell apart,
// and the code itself (above system_error_base) for the rest.
int errno_for(DWORD code) {
  switch (code) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_BAD_NETPATH: return ENOENT;
  case ERROR_ACCESS_DENIED: return EACCES;
  case ERROR_WRITE_PROTECT: return EROFS;
  case ERROR_INVALID_HANDLE: return EBADF;
  default: return code < DWORD(INT_MAX - system_error_base) ? system_error_base + int(code) : EIO;
  }
}

// The last Win32 failure, as errno.
void set_errno_from_system() { errno = errno_for(::GetLastError()); }

// Files the program opened, by descriptor number less first_file_fd.
constexpr int first_file_fd = stderr_fd + 1;
HANDLE files[256] = {};

// The standard handles that were missing or closed at start.
bool held_closed[stderr_fd + 1] = {};

// The handle behind a descriptor, or nullptr with errno set to EBADF.
HANDLE handle_of(int fd) {
  HANDLE h = nullptr;
  if (fd >= stdin_fd && fd <= stderr_fd) {
    if (!held_closed[fd]) {
      h = ::GetStdHandle(fd == stdin_fd    ? STD_INPUT_HANDLE
                         : fd == stdout_fd ? STD_OUTPUT_HANDLE
                                           : STD_ERROR_HANDLE);
    }
  } else if (fd >= first_file_fd && fd - first_file_fd < int(std::size(files))) {
    h = files[fd - first_file_fd];
  }
  if (h == nullptr || h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return nullptr;
  }
  return h;
}

bool is_directory(const char* path) {
  const DWORD attributes = ::GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int open_file(const char* path, open_mode mode) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  if (mode == open_mode::read_only) access = GENERIC_READ;
  if (mode == open_mode::write_only) access = GENERIC_WRITE;
  const auto free_slot = std::find(std::begin(files), std::end(files), nullptr);
  if (free_slot == std::end(files)) {
    errno = EMFILE;
    return -1;
  }
  // Shared as a POSIX system shares every file; created missing, never
  // emptied; a created file is not read-only; not inherited by children.
  const HANDLE h =
      ::CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A directory refuses to be opened as a file with "access denied".
    errno = code == ERROR_ACCESS_DENIED && is_directory(path) ? EISDIR : errno_for(code);
    return -1;
  }
  *free_slot = h;
  return first_file_fd + int(free_slot - std::begin(files));
}

long read_bytes(int fd, void* into, std::size_t size) {
  const HANDLE h = handle_of(fd);
  if (h == nullptr) return -1;
  if (fd == stdin_fd) {
    // Through the C runtime, which reads standard input in the platform's
    // text mode: CR LF arrives as LF.
    // The C runtime keeps the system's own code of a failed read beside
    // its errno.
    _doserrno = 0;
    const int n = ::_read(stdin_fd, into, unsigned(std::min<std::size_t>(size, INT_MAX)));
    if (n < 0 && _doserrno != 0) errno = errno_for(DWORD(_doserrno));
    return n;
  }
  DWORD got = 0;
  if (!::ReadFile(h, into, DWORD(std::min<std::size_t>(size, 1 << 30)), &got, nullptr)) {
    const DWORD code = ::GetLastError();
    // A pipe whose writer has gone has come to its end.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
    errno = errno_for(code);
    return -1;
  }
  return long(got);
}

long write_bytes(int fd, const void* from, std::size_t size) {
  const HANDLE h = handle_of(fd);
  if (h == nullptr) return -1;
  DWORD put = 0;
  if (!::WriteFile(h, from, DWORD(std::min<std::size_t>(size, 1 << 30)), &put, nullptr)) {
    set_errno_from_system();
    return -1;
  }
  return long(put);
}

int truncate_file(int fd, std::int64_t length) {
  const HANDLE h = handle_of(fd);
  if (h == nullptr) return -1;
  LARGE_INTEGER at;
  at.QuadPart = length;
  // The file ends where the file pointer stands, which stays there for the
  // writes that follow.
  if (!::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) {
    set_errno_from_system();
    return -1;
  }
  return 0;
}

int close_file(int fd) {
  const HANDLE h = handle_of(fd);
  if (h == nullptr) return -1;
  if (fd <= stderr_fd) {
    held_closed[fd] = true;
  } else {
    files[fd - first_file_fd] = nullptr;
  }
  if (!::CloseHandle(h)) {
    set_errno_from_system();
    return -1;
  }
  return 0;
}

// What a handle on a file system says of its file. A handle of another kind
// (a console, a device, a pipe) has no length and no identity.
bool fill_status(HANDLE h, file_status& out) {
  out = {};
  ::SetLastError(NO_ERROR);
  switch (::GetFileType(h)) {
  case FILE_TYPE_DISK: {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info)) {
      set_errno_from_system();
      return false;
    }
    out.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (out.regular)
      out.length = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    out.device = info.dwVolumeSerialNumber;
    out.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
  }
  case FILE_TYPE_CHAR: {
    DWORD console_mode = 0;
    out.terminal = ::GetConsoleMode(h, &console_mode) != 0;  // not the NUL device
    return true;
  }
  case FILE_TYPE_PIPE: out.fifo = true; return true;
  default:
    if (::GetLastError() != NO_ERROR) {
      set_errno_from_system();
      return false;
    }
    return true;
  }
}

bool file_status_of(int fd, file_status& out) {
  const HANDLE h = handle_of(fd);
  return h != nullptr && fill_status(h, out);
}

bool file_status_by_name(const char* path, file_status& out) {
  // Opened for its attributes alone, which no other program's sharing mode
  // refuses; a directory needs backup semantics to be opened at all.
  const HANDLE h = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
    return false;
  }
  const bool known = fill_status(h, out);
  const int error = errno;
  ::CloseHandle(h);
  errno = error;
  out.fifo = false;  // a name in a file system is never a pipe here
  return known;
}

bool file_exists(const char* path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

const call_table system_calls = {open_file,  read_bytes,     write_bytes, truncate_file,
                                 close_file, file_status_of, file_exists, file_status_by_name};
call_table calls = system_calls;

bool seek(int fd, std::int64_t offset) {
  const HANDLE h = handle_of(fd);
  if (h == nullptr) return false;
  LARGE_INTEGER at;
  at.QuadPart = offset;
  if (::GetFileType(h) != FILE_TYPE_DISK || !::SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) {
    set_errno_from_system();
    return false;
  }
  return true;
}

const char* error_text(int error, char* text, std::size_t size) {
  if (size == 0) return text;
  if (error < system_error_base) {
    // The C runtime's text, as for its own errno values.
    std::snprintf(text, size, "%s", std::strerror(error));
    return text;
  }
  const DWORD code = DWORD(error - system_error_base);
  char whole[512];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, whole, sizeof whole, nullptr);
  if (n == 0) {
    const int made = std::snprintf(whole, sizeof whole, "System error %lu", code);
    n = made < 0 ? 0 : DWORD(made);
  }
  // The system's texts end in a line end (some with a blank before it).
  while (n > 0 && (whole[n - 1] == '\n' || whole[n - 1] == '\r' || whole[n - 1] == ' ')) --n;
  n = DWORD(std::min<std::size_t>(n, size - 1));
  std::memcpy(text, whole, n);
  text[n] = '\0';
  return text;
}

std::string error_text(int error) {
  char text[512];
  return error_text(error, text, sizeof text);
}

void hold_standard_descriptors() {
  for (int fd = stdin_fd; fd <= stderr_fd; ++fd) {
    const HANDLE h = handle_of(fd);
    // A handle that a parent left out, or one that was closed before it was
    // handed over.
    ::SetLastError(NO_ERROR);
    if (h == nullptr || (::GetFileType(h) == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR))
      held_closed[fd] = true;
  }
  // Console lines end in CR LF of their own: nothing may add a CR.
  ::_setmode(stdout_fd, _O_BINARY);
  ::_setmode(stderr_fd, _O_BINARY);
}

}  // namespace os

// ----- Pages of memory -----

namespace os {
namespace {

void* map_fresh(std::size_t bytes) {
  void* p = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) set_errno_from_system();
  return p;
}

// The system gives back a reservation only whole; a part of one is given
// back by decommitting it, and the whole once no part is committed.
void unmap(void* at, std::size_t bytes) {
  if (bytes == 0) return;
  ::VirtualFree(at, bytes, MEM_DECOMMIT);
  MEMORY_BASIC_INFORMATION region;
  if (::VirtualQuery(at, &region, sizeof region) == 0) return;
  char* const base = static_cast<char*>(region.AllocationBase);
  for (char* p = base;;) {
    if (::VirtualQuery(p, &region, sizeof region) == 0 || region.AllocationBase != base) break;
    if (region.State == MEM_COMMIT) return;
    p = static_cast<char*>(region.BaseAddress) + region.RegionSize;
  }
  ::VirtualFree(base, 0, MEM_RELEASE);
}

// Pages cannot move here: a table grows by copying into fresh ones. Tables
// double, so the copying stays a small share of a run.
void* move_by_copy(void* at, std::size_t bytes, std::size_t new_bytes, void* into) {
  void* to = into != nullptr ? into : map_fresh(new_bytes);
  if (to == nullptr) return nullptr;  // the old pages stay
  std::memcpy(to, at, std::min(bytes, new_bytes));
  unmap(at, bytes);
  return to;
}

void no_hint(void*, std::size_t) {}

}  // namespace

const paging_table system_paging = {map_fresh, unmap, move_by_copy, no_hint, no_hint};
paging_table paging = system_paging;

}  // namespace os

// ----- Names that a wildcard matches -----

namespace os {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// * any run of characters, ? any one; letters in either case, as the file
// system takes them. Neither matches a leading dot.
bool matches(const char* pattern, const char* name) {
  if (name[0] == '.' && pattern[0] != '.') return false;
  const char* star = nullptr;  // the last * seen, to take one more character
  const char* resume = nullptr;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern != '\0' && lower(*pattern) == lower(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// Extends each of `paths`, which end where `pattern` (what is left of the
// typed argument) begins.
void match_rest(const std::string& prefix, std::string_view pattern,
                std::vector<std::string>& found) {
  std::size_t start = 0;
  while (start < pattern.size() && is_separator(pattern[start])) ++start;
  std::size_t end = start;
  while (end < pattern.size() && !is_separator(pattern[end])) ++end;
  const std::string_view part = pattern.substr(start, end - start);
  const std::string head = prefix + std::string(pattern.substr(0, start));
  if (part.find_first_of("*?") == std::string_view::npos) {
    const std::string path = head + std::string(part);
    if (end < pattern.size()) {
      match_rest(path, pattern.substr(end), found);
    } else if (file_exists(path.c_str())) {
      found.push_back(path);
    }
    return;
  }
  // Every name in the directory, matched here rather than by the system,
  // whose own matching also tries each name's short 8.3 form.
  const bool bare = head.empty() || is_separator(head.back()) || head.back() == ':';
  const std::string listing = head + (bare ? "*" : "\\*");
  WIN32_FIND_DATAA entry;
  const HANDLE search = ::FindFirstFileA(listing.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::string wanted(part);
  do {
    if (!matches(wanted.c_str(), entry.cFileName)) continue;
    const std::string path = head + entry.cFileName;
    if (end < pattern.size()) {
      match_rest(path, pattern.substr(end), found);
    } else {
      found.push_back(path);
    }
  } while (::FindNextFileA(search, &entry));
  ::FindClose(search);
}

}  // namespace

std::vector<std::string> matching_names(const std::string& pattern) {
  std::vector<std::string> found;
  // A drive (C:) is taken as it stands, like a directory name.
  const bool drive =
      pattern.size() >= 2 && pattern[1] == ':' &&
      ((pattern[0] >= 'A' && pattern[0] <= 'Z') || (pattern[0] >= 'a' && pattern[0] <= 'z'));
  const std::size_t from = drive ? 2 : 0;
  match_rest(pattern.substr(0, from), std::string_view(pattern).substr(from), found);
  return found;
}

}  // namespace os
