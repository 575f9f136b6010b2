#include "convert/file_lines.h"

#include <algorithm>
#include <cerrno>

#include "textio/os.h"

namespace {

constexpr char lf = '\n';
constexpr char cr = '\r';

bool blank(char c) { return c == ' ' || c == '\t' || c == cr || c == lf; }

class file_bytes {
public:
  explicit file_bytes(const std::string& path)
      : fd_(os::open(path.c_str(), os::open_mode::read_only)), buffer_(1 << 16) {}
  ~file_bytes() {
    if (fd_ >= 0) os::close(fd_);
  }
  file_bytes(const file_bytes&) = delete;
  file_bytes& operator=(const file_bytes&) = delete;

  bool opened() const { return fd_ >= 0; }
  bool failed() const { return failed_; }
  // The next byte, not taken, or -1 at the end (or after a refused read).
  int peek() {
    if (at_ == held_ && !fill()) return -1;
    return static_cast<unsigned char>(buffer_[at_]);
  }
  void take() { take_up_to(1); }
  // The bytes held from the next on, up to `limit` of them, taken; empty
  // at the end.
  std::string_view take_up_to(std::int64_t limit) {
    if (at_ == held_ && !fill()) return {};
    const std::size_t n = std::size_t(std::min<std::int64_t>(limit, std::int64_t(held_ - at_)));
    const std::string_view piece(buffer_.data() + at_, n);
    at_ += n;
    offset_ += std::int64_t(n);
    if (n > 0) last_ = piece.back();
    return piece;
  }
  std::int64_t offset() const { return offset_; }
  // Goes on at `offset`, without reading the bytes before it where the
  // file can seek.
  void pass_over(std::int64_t offset) {
    if (offset > 0 && os::seek(fd_, offset)) {
      offset_ = offset;
      return;
    }
    while (offset_ < offset && !take_up_to(offset - offset_).empty()) {
    }
  }
  char last() const { return last_; }  // the byte taken last, or NUL

private:
  bool fill() {
    at_ = held_ = 0;
    for (;;) {
      const long n = os::read(fd_, buffer_.data(), buffer_.size());
      if (n > 0) {
        held_ = std::size_t(n);
        return true;
      }
      if (n == 0) return false;
      if (errno != EINTR) {
        failed_ = true;
        return false;
      }
    }
  }
  int fd_;
  std::vector<char> buffer_;
  std::size_t at_ = 0, held_ = 0;
  std::int64_t offset_ = 0;
  char last_ = 0;
  bool failed_ = false;
};

}  // namespace

bool find_lines(const std::string& path, std::vector<line_query*> queries) {
  file_bytes in(path);
  if (!in.opened()) return false;
  std::sort(queries.begin(), queries.end(),
            [](const line_query* a, const line_query* b) { return a->offset < b->offset; });
  std::int64_t line = 1;  // of the next byte
  for (line_query* q : queries) {
    // A query within the blanks that the one before passed over has the
    // same first value: the count has gone past it already.
    while (in.offset() < q->offset) {
      const std::string_view piece = in.take_up_to(q->offset - in.offset());
      if (piece.empty()) break;
      line += std::count(piece.begin(), piece.end(), lf);
    }
    if (q->first_value) {
      for (int c = in.peek(); c >= 0 && blank(char(c)); c = in.peek()) {
        in.take();
        if (c == lf) ++line;
      }
    }
    // At the end, the last line is the one the final LF ends.
    const bool at_end = in.peek() < 0;
    q->line = at_end && in.last() == lf && line > 1 ? line - 1 : line;
  }
  return !in.failed();
}

bool lines_from(const std::string& path, std::int64_t rest,
                const std::function<void(std::int64_t offset, std::string_view text)>& each_line) {
  file_bytes in(path);
  if (!in.opened()) return false;
  in.pass_over(rest);
  std::string text;
  std::int64_t start = in.offset();
  for (int c = in.peek(); c >= 0; c = in.peek()) {
    in.take();
    if (c != lf) {
      text.push_back(char(c));
      continue;
    }
    if (!text.empty() && text.back() == cr) text.pop_back();
    each_line(start, text);
    text.clear();
    start = in.offset();
  }
  if (!text.empty()) each_line(start, text);
  return !in.failed();
}
