#include "textio/line_finder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "textio/character_classes.h"
#include "textio/list_grammar.h"
#include "textio/named_files.h"
#include "textio/os.h"

line_finder::line_finder(int unit, std::string_view name, const failure_location& where)
    : unit_(unit), where_(where) {
  try {
    connect_file(unit, name, where);
  } catch (...) {
    // A failure handed to an observer leaves the record of the open behind.
    if (connection* c = find_connection(unit)) close_connection(*c, nullptr);
    throw;
  }
  in_ = find_connection(unit);
}

line_finder::~line_finder() {
  if (connection* c = find_connection(unit_)) close_connection(*c, nullptr);
}

bool line_finder::at_end() { return in_->unread_size() == 0 && in_->refill(where_) == 0; }

void line_finder::take(std::size_t n) {
  const char* const p = in_->unread();
  // The LFs counted by a compare with one constant, which the compiler makes
  // into a few instructions for many bytes.
  if (const std::int64_t lfs = std::count(p, p + n, chars::lf); lfs > 0) {
    line_ += lfs;
    const char* const last_lf =
        std::find_if(std::make_reverse_iterator(p + n), std::make_reverse_iterator(p), chars::is_lf)
            .base();
    line_start_ = in_->read_offset() + (last_lf - p);
  }
  if (n > 0) last_ = p[n - 1];
  in_->advance(n);
}

void line_finder::pass_over(std::int64_t offset) {
  if (offset <= in_->read_offset()) return;
  if (!os::seek(in_->fd(), offset)) return pass_to(offset);
  // The next refill reads from there.
  in_->moved_to(offset);
}

std::string line_finder::first_bytes(std::size_t most) {
  // However few bytes each read of the system brings.
  std::string bytes;
  while (bytes.size() < most && !at_end()) {
    const std::size_t n = std::min(most - bytes.size(), in_->unread_size());
    bytes.append(in_->unread(), n);
    take(n);
  }
  return bytes;
}

std::string line_finder::line_text(std::size_t most) {
  std::string text;
  try {
    text.resize(most);
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
  text.resize(next_part(text.data(), most));
  if (in_line_) skip_rest_of_line();
  return text;
}

template <class Stop>
bool line_finder::take_before(Stop stop) {
  while (!at_end()) {
    const char* const p = in_->unread();
    const char* const end = in_->held_end();
    const char* const found = std::find_if(p, end, stop);
    take(std::size_t(found - p));
    if (found != end) return true;
  }
  return false;
}

void line_finder::pass_to(std::int64_t offset) {
  while (in_->read_offset() < offset && !at_end())
    take(std::size_t(
        std::min<std::int64_t>(offset - in_->read_offset(), std::int64_t(in_->unread_size()))));
}

std::int64_t line_finder::line_of(std::int64_t offset, bool first_value) {
  pass_to(offset);
  if (first_value)
    take_before([](char c) { return !chars::is_blank(c) && !chars::is_line_end(c); });
  // At the end, the last line is the one the final LF ends.
  return at_end() && chars::is_lf(last_) && line_ > 1 ? line_ - 1 : line_;
}

bool line_finder::next_line(std::int64_t offset) {
  pass_to(offset);
  return next_line();
}

bool line_finder::next_line() {
  if (in_line_) skip_rest_of_line();
  if (at_end()) return false;
  line_offset_ = in_->read_offset();
  found_line_ = line_;
  in_line_ = true;
  cr_held_ = false;
  return true;
}

void line_finder::skip_rest_of_line() {
  if (take_before(chars::is_lf)) take(1);
  in_line_ = false;
}

std::size_t line_finder::next_part(char* out, std::size_t room) {
  std::size_t n = 0;
  if (cr_held_) {
    out[n++] = chars::cr;
    cr_held_ = false;
  }
  while (in_line_ && n < room) {
    if (at_end()) {
      in_line_ = false;  // the file's last line, without a line end
      break;
    }
    const char* const p = in_->unread();
    const std::size_t have = std::min(room - n, in_->unread_size());
    const void* const lf = std::memchr(p, chars::lf, have);
    const std::size_t copy = lf ? std::size_t(static_cast<const char*>(lf) - p) : have;
    std::memcpy(out + n, p, copy);
    n += copy;
    // The bytes copied hold no LF: only the one found is counted.
    if (copy > 0) last_ = p[copy - 1];
    in_->advance(copy);
    if (lf) {
      take(1);
      in_line_ = false;
      if (n > 0 && chars::is_cr(out[n - 1])) --n;  // a CR LF ends the line together
    }
  }
  // A CR that ends a part may be the first of the line's CR LF.
  if (in_line_ && n > 0 && chars::is_cr(out[n - 1])) {
    cr_held_ = true;
    --n;
  }
  return n;
}

void line_finder::read_line(const failure_location& where, std::initializer_list<item> items) {
  // A part's buffer is made for every line read, and a line of a mesh file
  // fits one of this size: a transfer's size would cost a fill of 8 KiB a
  // line, several times the read itself.
  constexpr std::size_t part_size = 256;
  connection part = source_in_parts(
      part_size,
      [](char* into, std::size_t room, void* finder) {
        return static_cast<line_finder*>(finder)->next_part(into, room);
      },
      this);
  list_reader(items).read(part, where);
}
