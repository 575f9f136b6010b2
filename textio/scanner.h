// The scanner: the bytes of one source (a connection, or an in-memory text
// that is one record) as the characters of a free-format read, one at a
// time, with one character of look-back.
//
// Its promises:
// - What ends a record is decided by take_line_mark (record_ends.h): every
//   record end reaches the reader as LF, a CR on its own as CR. The end of
//   the source ends the last record once; a second request past it is the
//   end-of-file failure.
// - One character of look-back: give_back twice in a row is a fault of
//   the reader, not of the input, and is asserted.
// - A value's characters are gathered from the transfer buffer as they
//   stand there; a value that runs across a refill is handed on in pieces
//   and never held whole.
// - The end of a read skips to just past the next LF.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "textio/character_classes.h"
#include "textio/connection.h"
#include "textio/diagnostics.h"
#include "textio/record_ends.h"

// LF, a CR LF pair and the end of a source all reach the reader as LF.
inline constexpr int record_end = chars::lf;

class scanner {
public:
  scanner(connection& in, const failure_location& where) : in_(in), where_(where) {}

  connection& source() const { return in_; }
  const failure_location& where() const { return where_; }

  int take() {
    if (pushed_back_) {
      pushed_back_ = false;
      return last_;
    }
    if (in_.next < in_.end) {
      const int c = static_cast<unsigned char>(in_.buffer[in_.next]);
      if (!chars::is_line_end(c)) {
        ++in_.next;
        return last_ = c;
      }
    }
    return last_ = take_boundary();
  }

  // One character deep: the reader never gives back twice in a row.
  void give_back() {
    assert(!pushed_back_ && "one character of look-back");
    pushed_back_ = true;
  }

  // The offset in the buffer of the next character to be taken: in an
  // in-memory text, the offset in the text.
  std::size_t position() const { return in_.next - (pushed_back_ ? 1 : 0); }

  // The character taken last, also when given back, was LF or CR.
  bool at_record_end() const { return chars::is_line_end(last_); }

  // Takes blanks and TABs and gives back the first other character.
  void skip_blanks() {
    if (pushed_back_) {
      if (!chars::is_blank(last_)) return;
      pushed_back_ = false;
    }
    const char* b = in_.buffer.data();
    const std::size_t i = chars::first_outside<chars::blank>(b, in_.next, in_.end);
    in_.next = i;
    int c;
    if (i < in_.end && !chars::is_line_end(b[i])) {
      in_.next = i + 1;
      c = last_ = static_cast<unsigned char>(b[i]);
    } else {
      do c = take();
      while (chars::is_blank(c));
    }
    give_back();
  }

  // The characters of a value that began with the character just taken (no
  // separator, so it came from the buffer and stands right before `next`),
  // up to the next separator, which is left to be taken. With
  // `stop_at_asterisk`, an asterisk ends the text as well, and a second call
  // goes on past it with the same value.
  //
  // The text is valid until the next character is taken, and lies in the
  // transfer buffer. A value that runs across a refill is not held whole:
  // from its first character on, its pieces go to `pieces.add` (which keeps
  // what the value needs, in bounded memory), `spilled()` says so and the
  // text returned is empty. When `add` refuses a piece, the gathering stops
  // there: the value is malformed, whatever may follow.
  void begin_value() {
    mark_ = in_.next - 1;
    spilled_ = false;
  }
  template <class Pieces>
  std::string_view gather_value(Pieces& pieces, bool stop_at_asterisk = false) {
    for (;;) {
      const char* b = in_.buffer.data();
      const std::size_t i =
          stop_at_asterisk
              ? chars::first_inside<chars::separator | chars::asterisk>(b, in_.next, in_.end)
              : chars::first_inside<chars::separator>(b, in_.next, in_.end);
      in_.next = i;
      if (i < in_.end || in_.memory) break;
      // The buffer is about to be reused: hand on what it holds of the value.
      spilled_ = true;
      const bool taken = pieces.add(std::string_view(b + mark_, i - mark_));
      mark_ = 0;
      if (!taken) return {};
      if (refill(in_, where_) == 0) break;
    }
    const std::string_view here(in_.buffer.data() + mark_, in_.next - mark_);
    if (!spilled_) return here;
    pieces.add(here);
    mark_ = in_.next;
    return {};
  }
  bool spilled() const { return spilled_; }

  // The value gathered last stopped at an asterisk.
  bool at_asterisk() const {
    return in_.next < in_.end && chars::is_asterisk(in_.buffer[in_.next]);
  }

  // The end of a read: the rest of the record is never looked at. Running
  // into the end of a file here means the last record had more on it than
  // the read took, and no line end.
  void skip_rest_of_record() {
    pushed_back_ = false;
    for (;;) {
      in_.next = next_lf(in_.buffer.data(), in_.next, in_.end);
      switch (take_line_mark(in_, where_)) {
      case line_mark::record_end: return;
      case line_mark::end_of_source:
        if (in_.memory) return;
        fail_run(where_, "End of file");
      case line_mark::none:
      case line_mark::lone_cr: break;
      }
    }
  }

private:
  // A line end, or the end of the buffer.
  int take_boundary() {
    switch (take_line_mark(in_, where_)) {
    case line_mark::none: break;
    case line_mark::lone_cr: return chars::cr;
    case line_mark::record_end: return record_end;
    case line_mark::end_of_source:
      // The last record ends once, whether or not it had a line end.
      if (in_.at_end) fail_run(where_, "End of file");
      in_.at_end = true;
      return record_end;
    }
    return static_cast<unsigned char>(in_.buffer[in_.next++]);
  }

  connection& in_;
  const failure_location& where_;
  int last_ = 0;
  bool pushed_back_ = false;
  std::size_t mark_ = 0;  // where the value being gathered begins in the buffer
  bool spilled_ = false;  // the value being gathered ran across a refill
};
