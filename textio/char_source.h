// The characters of one source (a connection, or an in-memory text that is
// one record), one at a time from its transfer buffer, and what ends a record.
//
// The rules that live here, each once:
// - record ends, in `take_line_end`: an LF ends a record; a CR directly
//   followed by an LF ends one together with it, also when a refill comes
//   between the two; a CR followed by anything else is a lone CR, which
//   ends none;
// - the end of the source, in `end_source`: it ends the last record once,
//   whether or not that record had an LF; asking for more past it is the
//   end-of-file failure (a file connected while empty stands at its end from
//   the start, named_files.cpp).
// The buffer is refilled only where it is used up and a character is asked
// for: where reading a byte at a time must refill it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/character_classes.h"
#include "textio/connection.h"
#include "textio/diagnostics.h"

// What peek shows where the source has no character left: no byte's value.
inline constexpr int source_end = -1;

enum class line_end : unsigned char {
  none,           // the next character is no line end: nothing was taken
  lone_cr,        // a CR on its own was taken
  record_end,     // an LF, or a CR and its LF, were taken
  end_of_source,  // nothing is left: the source's end has been taken
};

class char_source {
public:
  // The connection's position is taken here and given back by `done`, at
  // the end of a read. (A failure ends the run, and the connection with it.)
  char_source(connection& in, const failure_location& where)
      : in_(in), where_(where), at_(in.unread()), end_(in.held_end()) {}
  void done() { in_.advance(std::size_t(at_ - in_.unread())); }
  char_source(const char_source&) = delete;
  char_source& operator=(const char_source&) = delete;

  connection& source() const { return in_; }

  // The read's record among a file's records (from 1, else 0) and the item
  // being read (from 1), which a failure names.
  std::int64_t record = 0;
  std::int32_t item = 0;

  // Ends the run with a failure of the input at `offset`, naming the
  // record and item above.
  [[noreturn, gnu::cold]] void fail(failure_kind kind, std::string_view message,
                                    std::int64_t at) const {
    fail_run({.kind = kind,
              .where = where_,
              .message = message,
              .record = record,
              .item = item,
              .offset = at});
  }

  // The next character without taking it, or source_end where the source
  // has none left (its end is not taken by looking at it).
  int peek() {
    if (at_ < end_) [[likely]]
      return static_cast<unsigned char>(*at_);
    refill_buffer();
    return at_ < end_ ? static_cast<unsigned char>(*at_) : source_end;
  }
  // Takes the character that peek showed.
  void skip() { ++at_; }

  // Takes what stands next if it is a line end, and says what it was; `c`,
  // where given, is what peek showed.
  line_end take_line_end() { return take_line_end(peek()); }
  line_end take_line_end(int c) {
    if (c == source_end) return end_source();
    if (chars::is_lf(c)) return skip(), line_end::record_end;
    if (!chars::is_cr(c)) return line_end::none;
    skip();
    if (!chars::is_lf(peek())) return line_end::lone_cr;
    skip();
    return line_end::record_end;
  }

  // Takes the end of the source: the last record's end the first time, the
  // end-of-file failure after that.
  line_end end_source() {
    if (in_.source_ended()) fail(failure_kind::input_ended, "End of file", offset());
    in_.take_source_end();
    return line_end::end_of_source;
  }

  // Takes characters while `take(c)` says so, and shows the first it did
  // not take as peek does.
  template <class Take>
  int take_while(Take take) {
    do {
      const char* c = at_;
      const char* const end = end_;
      while (c < end && take(static_cast<unsigned char>(*c))) ++c;
      const bool used_up = c == end;
      at_ = c;
      if (!used_up) return static_cast<unsigned char>(*c);
    } while (peek() != source_end);
    return source_end;
  }

  // Takes the characters that `run(from, end)` takes from [from, end), the
  // characters held, up to the one it returns; and again past a refill
  // while it takes all of them. Shows the first it did not take as peek
  // does.
  template <class Run>
  int take_run(Run run) {
    do {
      const char* const c = run(at_, end_);
      const bool used_up = c == end_;
      at_ = c;
      if (!used_up) return static_cast<unsigned char>(*c);
    } while (peek() != source_end);
    return source_end;
  }

  // Takes every character up to and including the next LF, which the
  // standard search finds, and says whether there was one before the end of
  // the source.
  bool skip_past_lf() {
    do {
      if (const void* lf = std::memchr(at_, chars::lf, std::size_t(end_ - at_))) {
        at_ = static_cast<const char*>(lf) + 1;
        return true;
      }
      at_ = end_;
    } while (peek() != source_end);
    return false;
  }

  // Takes the blanks and TABs that stand next, and shows the character
  // after them as peek does.
  int skip_blanks() {
    const char* c = at_;
    while (c < end_ && chars::is_blank(*c)) ++c;
    at_ = c;
    if (c < end_) [[likely]]
      return static_cast<unsigned char>(*c);
    return peek() == source_end ? source_end : take_while([](int b) { return chars::is_blank(b); });
  }

  // Where the next character stands in the source (in an in-memory text,
  // its offset in the text), for a failure that points at a value
  // (diagnostics.h).
  std::int64_t offset() const { return in_.offset_of(at_); }

private:
  // The buffer refilled, where it is used up.
  [[gnu::noinline]] void refill_buffer() {
    in_.refill(where_);
    at_ = in_.unread();
    end_ = in_.held_end();
  }

  connection& in_;
  const failure_location& where_;
  const char* at_;   // the next character
  const char* end_;  // past the characters held
};
