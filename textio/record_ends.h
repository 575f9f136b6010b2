// Record ends: the one place that says where a record ends, for every reader
// of records (the scanner of a free-format read, skipping the rest of a
// record at the end of a read, the whole-line read).
//
// - An LF ends a record.
// - A CR directly followed by an LF ends a record together with it, also
//   when a refill of the buffer comes between the two.
// - A CR followed by anything else ends none: it is a lone CR, which a
//   free-format read takes as a blank and the whole-line read as its line
//   end.
// - The end of the source ends the last record, whether or not it had a
//   line end; what happens past it is the caller's to say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/character_classes.h"
#include "textio/connection.h"
#include "textio/diagnostics.h"

enum class line_mark : std::uint8_t {
  none,           // the next byte is no line end: nothing was taken
  lone_cr,        // a CR on its own was taken
  record_end,     // an LF, or a CR and its LF, were taken
  end_of_source,  // no byte is left
};

// Takes what stands at `next` in the buffer [next, end) if it is a line end
// and says what it is. `more` refills the buffer (setting next and end anew)
// and returns false at the end of the source; it is called only where the
// buffer is used up, and so where reading a byte at a time would call it.
template <class More>
line_mark take_line_mark(const char* b, std::size_t& next, const std::size_t& end, More more) {
  if (next == end && !more()) return line_mark::end_of_source;
  const char c = b[next];
  if (!chars::is_line_end(c)) return line_mark::none;
  ++next;
  if (chars::is_lf(c)) return line_mark::record_end;
  if (next == end && !more()) return line_mark::lone_cr;
  if (!chars::is_lf(b[next])) return line_mark::lone_cr;
  ++next;
  return line_mark::record_end;
}

// The first LF in [from, end), or end. Every record end but the source's
// holds an LF, and an LF is always one: skipping to the end of a record
// looks for that byte alone, and take_line_mark then takes the record end
// there. (A CR before it is the first byte of the same record end.)
inline std::size_t next_lf(const char* b, std::size_t from, std::size_t end) {
  const void* at = std::memchr(b + from, chars::lf, end - from);
  return at ? std::size_t(static_cast<const char*>(at) - b) : end;
}

// The same at a connection's position, refilling where it must; a refused
// read is reported at `where`.
inline line_mark take_line_mark(connection& in, const failure_location& where) {
  return take_line_mark(in.buffer.data(), in.next, in.end, [&] { return refill(in, where) > 0; });
}
