// The token stream: the bytes of one source (a connection, or an in-memory
// text that is one record) as the tokens of a free-format read.
//
// Its promises:
// - The tokens are a value (whose first byte then stands at the source's
//   position, not yet taken), a comma, a semicolon, a slash, a record end,
//   a lone CR and the end of the source. Blanks and TABs before a token are
//   skipped, and whether any stood there is kept with it.
// - Tokens are found a block of sixty-four bytes at a time, from the masks
//   that the class table makes of bytes already in the transfer buffer. The
//   buffer is refilled only where it is used up, which is where reading a
//   byte at a time would refill it.
// - What ends a record is decided by take_line_mark (record_ends.h). The
//   end of the source is a token once, and ends the last record; asking for
//   a token past it is the end-of-file failure.
// - One token of look-back: give_back twice in a row is a fault of the
//   reader, not of the input, and is asserted.
// - A value's bytes are gathered from the buffer as they stand there; a
//   value that runs across a refill is handed on in pieces and never held
//   whole.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/character_classes.h"
#include "textio/connection.h"
#include "textio/diagnostics.h"
#include "textio/record_ends.h"

enum class token : std::uint8_t {
  value,
  comma,
  semicolon,
  slash,
  record_end,  // an LF, or a CR and its LF
  lone_cr,     // a CR with no LF after it
  end_of_source,
};

// A record end, a lone CR or the end of the source.
constexpr bool ends_line(token t) {
  return t == token::record_end || t == token::lone_cr || t == token::end_of_source;
}

class token_stream {
public:
  token_stream(connection& in, const failure_location& where) : in_(in), where_(where) {}

  connection& source() const { return in_; }
  const failure_location& where() const { return where_; }

  token take() {
    if (pushed_back_) {
      pushed_back_ = false;
      return last_;
    }
    // Most tokens are a value that the block in hand holds, after blanks.
    const std::size_t r = in_.next - base_;
    if (r < chars::block_size) {
      const std::uint64_t values = ~masks_.blanks >> r;
      if (values != 0) {
        const unsigned at = unsigned(r) + unsigned(__builtin_ctzll(values));
        if (!((masks_.separators >> at) & 1)) {
          in_.next = base_ + at;
          blanks_before_ = at != r;
          return last_ = token::value;
        }
      }
    }
    return last_ = next_token();
  }

  void give_back() {
    assert(!pushed_back_ && "one token of look-back");
    pushed_back_ = true;
  }

  // Blanks or TABs stood right before the token taken last.
  bool blanks_before() const { return blanks_before_; }

  // The offset in the buffer just past the token taken last, where nothing
  // is given back: in an in-memory text, the offset in the text.
  std::size_t position() const { return in_.next; }

  // The byte at which a value begins, in the buffer.
  char value_first() const { return in_.buffer[in_.next]; }

  // The commonest token, found at once: a value that the block in hand
  // holds whole, after blanks, up to a separator. Its text, which is not yet
  // taken (the source stands at its first byte; take_value takes it). False,
  // having changed nothing, for any other token, and for a value that may
  // run on past the bytes in the buffer: take and gather_value are then the
  // way. The text may hold an asterisk, as a repeat count does; the caller
  // looks for one where its conversion would not refuse it.
  bool quick_value(std::string_view& text) {
    if (pushed_back_ || in_.next >= in_.end) return false;
    // A block with less than a long value's room left is loaded anew.
    if (in_.next - base_ > chars::block_size - 32) load(in_.next);
    const std::size_t r = in_.next - base_;
    const std::uint64_t values = ~masks_.blanks >> r;  // the blanks before it end here
    if (values == 0) return false;
    const unsigned at = unsigned(r) + unsigned(__builtin_ctzll(values));
    const std::uint64_t stops = masks_.separators >> at;
    if (stops & 1) return false;   // a separator, not a value
    if (stops == 0) return false;  // runs past the block
    const unsigned size = unsigned(__builtin_ctzll(stops));
    const std::size_t first = base_ + at;
    if (first + size >= in_.end) return false;
    in_.next = first;
    text = std::string_view(in_.buffer.data() + first, size);
    return true;
  }
  void take_value(std::string_view text) { in_.next += text.size(); }

  // The commonest run of tokens, found a block at a time: the values that
  // the block in hand holds whole from the source's position on, separated
  // by blanks alone, each ending at a separator. They are handed out in
  // order and not yet taken (take_run takes them up to the end of the last
  // one handed out).
  class value_run {
  public:
    value_run(const char* block, const chars::block_masks& m, std::size_t held) : block_(block) {
      // Where values begin (after a separator, or at the block's start) and
      // where they end (a separator after a value byte), the ends only up to
      // the first separator that is no blank and before the end of the bytes
      // held: each end has its beginning, the one before it, and a beginning
      // after the last end is never handed out.
      const std::uint64_t s = m.separators;
      const std::uint64_t others = s & ~m.blanks;
      const unsigned limit =
          others ? unsigned(__builtin_ctzll(others)) : unsigned(chars::block_size);
      starts_ = ~s & ((s << 1) | 1);
      ends_ = s & ~(s << 1) & ~std::uint64_t(1) & below(std::min<std::size_t>(limit + 1, held));
    }
    value_run() = default;  // no values

    bool next(std::string_view& text) {
      if (!ends_) return false;
      const unsigned at = unsigned(__builtin_ctzll(starts_));
      const unsigned past = unsigned(__builtin_ctzll(ends_));
      text = std::string_view(block_ + at, past - at);
      starts_ &= starts_ - 1;
      ends_ &= ends_ - 1;
      past_ = past;
      return true;
    }
    std::size_t past() const { return past_; }

  private:
    // The bits of the positions before n.
    static std::uint64_t below(std::size_t n) {
      return n >= chars::block_size ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
    }
    const char* block_ = nullptr;
    std::uint64_t starts_ = 0;
    std::uint64_t ends_ = 0;
    unsigned past_ = 0;
  };
  value_run quick_values() {
    if (pushed_back_ || in_.next >= in_.end) return {};
    if (in_.next != base_) load(in_.next);  // the block from the read's start
    return value_run(in_.buffer.data() + base_, masks_, in_.end - base_);
  }
  void take_run(const value_run& run) { in_.next = base_ + run.past(); }

  // The characters of the value that begins at the source's position, up
  // to the next separator, which is left to be taken. With
  // `stop_at_asterisk`, an asterisk ends it as well, and a second call goes
  // on past it with the same value.
  //
  // The text is valid until the next token is taken, and lies in the
  // transfer buffer. A value that runs across a refill is not held whole:
  // from its first character on, its pieces go to `pieces.add` (which keeps
  // what the value needs, in bounded memory), `spilled()` says so and the
  // text returned is empty. When `add` refuses a piece, the gathering stops
  // there: the value is malformed, whatever may follow.
  void begin_value() {
    mark_ = in_.next;
    spilled_ = false;
  }
  template <class Pieces>
  std::string_view gather_value(Pieces& pieces, bool stop_at_asterisk = false) {
    for (;;) {
      const std::size_t i = value_end(in_.next, stop_at_asterisk);
      in_.next = i;
      if (i < in_.end || in_.memory) break;
      // The buffer is about to be reused: hand on what it holds of the value,
      // and keep where it began.
      if (!spilled_) spill_offset_ = value_offset();
      spilled_ = true;
      const bool taken = pieces.add(std::string_view(in_.buffer.data() + mark_, i - mark_));
      mark_ = 0;
      if (!taken) return {};
      if (!more()) break;
    }
    const std::string_view here(in_.buffer.data() + mark_, in_.next - mark_);
    if (!spilled_) return here;
    pieces.add(here);
    mark_ = in_.next;
    return {};
  }
  bool spilled() const { return spilled_; }

  // Where the value begun last (begin_value) begins in the source, and
  // where the source stands: for failures that point at a value
  // (diagnostics.h), asked for on their way out only.
  std::int64_t value_offset() const {
    return spilled_ ? spill_offset_ : in_.buffer_offset + std::int64_t(mark_);
  }
  std::int64_t offset() const { return in_.read_offset(); }

  // How far the buffer can be read: what a value's conversion or a test of
  // a text may look at past the value's end.
  const char* readable_end() const { return in_.buffer.data() + in_.buffer.size(); }

  // The value gathered last stopped at an asterisk; taking it.
  bool at_asterisk() const {
    return in_.next < in_.end && chars::is_asterisk(in_.buffer[in_.next]);
  }
  void take_asterisk() { ++in_.next; }

  // A byte at a time, for what lies inside a value: a delimited text, and
  // what follows a repeat count. take_char delivers a record end as LF and
  // a lone CR as CR, and the end of the source as LF once; peek_char shows
  // the next byte without taking it, or -1 at the end of the source.
  int take_char() {
    if (in_.next < in_.end) {
      const int c = static_cast<unsigned char>(in_.buffer[in_.next]);
      if (!chars::is_line_end(c)) {
        ++in_.next;
        return c;
      }
    }
    switch (take_line_mark(in_.buffer.data(), in_.next, in_.end, [&] { return more(); })) {
    case line_mark::none: break;
    case line_mark::lone_cr: return chars::cr;
    case line_mark::record_end: return chars::lf;
    case line_mark::end_of_source: end_of_source(); return chars::lf;
    }
    return static_cast<unsigned char>(in_.buffer[in_.next++]);
  }
  int peek_char() {
    if (in_.next == in_.end && !more()) return -1;
    return static_cast<unsigned char>(in_.buffer[in_.next]);
  }

  // The end of a read that did not end at a record end: the rest of the
  // record is never looked at. Running into the end of a file here means
  // the last record had more on it than the read took, and no line end.
  void skip_rest_of_record() {
    if (pushed_back_) {
      pushed_back_ = false;
      if (last_ == token::record_end) return;
      if (last_ == token::end_of_source) return end_inside_record();
    }
    for (;;) {
      in_.next = next_lf(in_.buffer.data(), in_.next, in_.end);
      switch (take_line_mark(in_.buffer.data(), in_.next, in_.end, [&] { return more(); })) {
      case line_mark::record_end: return;
      case line_mark::end_of_source: return end_inside_record();
      case line_mark::none:
      case line_mark::lone_cr: break;
      }
    }
  }

  // The end of a read that ended at a record end: a token given back is
  // dropped with it.
  void end_at_record_end() { pushed_back_ = false; }

private:
  [[gnu::noinline]] token next_token() {
    blanks_before_ = false;
    const char* const b = in_.buffer.data();
    for (;;) {
      const std::size_t p = in_.next;
      if (p < in_.end) {
        if (!holds(p)) load(p);
        const std::uint64_t others = ~masks_.blanks >> (p - base_);
        if (others == 0) {  // blanks to the end of the block
          in_.next = base_ + chars::block_size;
          blanks_before_ = true;
          continue;
        }
        const std::size_t at = p + std::size_t(std::countr_zero(others));
        blanks_before_ |= at != p;
        in_.next = at;
        if (at < in_.end) {
          switch (chars::kind_of(b[at])) {
          case chars::kind::comma: ++in_.next; return token::comma;
          case chars::kind::semicolon: ++in_.next; return token::semicolon;
          case chars::kind::slash: ++in_.next; return token::slash;
          case chars::kind::lf:
          case chars::kind::cr:
            return take_line_mark(b, in_.next, in_.end, [&] { return more(); }) ==
                           line_mark::record_end
                       ? token::record_end
                       : token::lone_cr;
          default: return token::value;
          }
        }
      }
      if (!more()) {
        end_of_source();
        return token::end_of_source;
      }
    }
  }

  // The last record ends once, whether or not it had a line end.
  void end_of_source() {
    if (in_.at_end) fail_run_at(where_, "End of file", offset());
    in_.at_end = true;
  }
  void end_inside_record() {
    if (!in_.memory) fail_run_at(where_, "End of file", offset());
  }

  // Refills the buffer: false at the end of the source.
  bool more() {
    base_ = nowhere;
    return refill(in_, where_) > 0;
  }

  // The first separator (or asterisk) of [i, end), or end.
  std::size_t value_end(std::size_t i, bool stop_at_asterisk) {
    if (stop_at_asterisk)
      return chars::first_inside<chars::separator | chars::asterisk>(in_.buffer.data(), i, in_.end);
    while (i < in_.end) {
      if (!holds(i)) load(i);
      if (const std::uint64_t stops = masks_.separators >> (i - base_))
        return i + std::size_t(std::countr_zero(stops));
      i = base_ + chars::block_size;
    }
    return in_.end;
  }

  bool holds(std::size_t p) const { return p - base_ < chars::block_size; }

  // The masks of the block from `p`. Bytes past the buffered ones are no
  // blanks and are separators, so that a run stops where the bytes do.
  void load(std::size_t p) {
    base_ = p;
    const char* at = in_.buffer.data() + p;
    const std::size_t have = in_.end - p;
    if (p + chars::block_size > in_.buffer.size()) {
      std::memset(tail_, 0, sizeof tail_);
      std::memcpy(tail_, at, have);
      at = tail_;
    }
    masks_ = chars::block_masks_of(at);
    if (have < chars::block_size) {
      const std::uint64_t held = (std::uint64_t(1) << have) - 1;
      masks_.blanks &= held;
      masks_.separators |= ~held;
    }
  }

  static constexpr std::size_t nowhere = std::size_t(-1) / 2;

  connection& in_;
  const failure_location& where_;
  token last_ = token::value;
  bool pushed_back_ = false;
  bool blanks_before_ = false;
  std::size_t mark_ = 0;        // where the value being gathered begins in the buffer
  bool spilled_ = false;        // the value being gathered ran across a refill
  std::size_t base_ = nowhere;  // the block whose masks are held
  chars::block_masks masks_{};
  char tail_[chars::block_size];
  std::int64_t spill_offset_ = 0;  // where in the source the value that spilled began
};
