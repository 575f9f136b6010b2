// Lines of a file, found in one pass through its connection: the reader
// counts no lines, so the line of a value it names by its offset is found
// afterwards, by counting the line ends (LF) before it; and the lines from
// an offset on, each read alone as one record, for a program that looks for
// records where none should be (tri2tec-check). Nothing of a line is held
// beyond the transfer buffer, however long the line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "textio/connection.h"
#include "textio/diagnostics.h"
#include "textio/items.h"

class line_finder {
public:
  // Connects the file of the trimmed name as connection `unit`, which must
  // be free; a failed open or a refused read is reported at `where`.
  line_finder(int unit, std::string_view name, const failure_location& where);
  ~line_finder();  // disconnects, failures ignored: nothing was written
  line_finder(const line_finder&) = delete;
  line_finder& operator=(const line_finder&) = delete;

  // The line, counted from 1, of the byte at `offset`; with `first_value`,
  // of the first byte from there on that is no blank, TAB, CR or LF (a read
  // begins where the record before it ended, and passes over blank lines).
  // An offset at or past the file's end is on its last line: the line of
  // its last byte that is not the LF that ends it. Offsets are asked for in
  // increasing order; one within the blanks that the query before passed
  // over has the same first value, and so its line.
  std::int64_t line_of(std::int64_t offset, bool first_value = false);

  // Moves to the start of the next line from `offset` on (the start of a
  // line itself, or where the last query left off, if later) and then from
  // line to line: false when no byte is left. The line's offset and number.
  bool next_line(std::int64_t offset);
  bool next_line();
  std::int64_t line_offset() const { return line_offset_; }
  std::int64_t line_number() const { return found_line_; }

  // Goes on at `offset`, seeking where the file can: the lines of what
  // follows are then unknown.
  void pass_over(std::int64_t offset);

  // Where the line of the next byte begins: past the last LF taken.
  std::int64_t line_start() const { return line_start_; }

  // The first `most` bytes of the file, or all of them, taken; asked
  // before anything else of the finder.
  std::string first_bytes(std::size_t most);

  // The first `most` bytes of the line that next_line found, without its
  // line end (LF, or CR LF); the rest of the line is passed over.
  std::string line_text(std::size_t most);

  // Reads the line that next_line found alone, without its line end (LF,
  // or CR LF), as free_format_read reads an in-memory text; a value it
  // refuses is reported at `where` (offsets counted from the line's start).
  void read_line(const failure_location& where, std::initializer_list<item> items);

private:
  bool at_end();  // no byte left; refills where the buffer is used up
  void take(std::size_t n);
  void pass_to(std::int64_t offset);
  // Takes the bytes before the first for which `stop` holds, refilling
  // while none is held; false where the file ends first.
  template <class Stop>
  bool take_before(Stop stop);
  void skip_rest_of_line();
  std::size_t next_part(char* into, std::size_t room);

  int unit_;
  connection* in_;
  failure_location where_;
  std::int64_t line_ = 1;         // of the next byte
  std::int64_t line_start_ = 0;   // of that line
  char last_ = 0;                 // the byte taken last, or NUL
  bool in_line_ = false;          // next_line found a line whose LF is not taken yet
  std::int64_t line_offset_ = 0;  // of the line next_line found
  std::int64_t found_line_ = 0;   // its number
  bool cr_held_ = false;          // a part ended in a CR, not handed on yet
};
