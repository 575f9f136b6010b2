// Notes for a refused value whose cause is more than the value: how the
// file was saved (a UTF-8 byte order mark, UTF-16, lines ended by a CR
// alone) or how a real was written (a decimal comma). Each note says what
// tri2tec makes of the bytes and what to do. Decided on bytes handed over,
// never on a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What is looked at: the first bytes of the file and the line of the
// refused value (without its LF), each up to these sizes; more is ignored.
inline constexpr std::size_t hint_head_size = 4096;
inline constexpr std::size_t hint_line_size = 4096;

// The read that refused a value, as far as the notes need it.
struct refused_read {
  bool node_file = false;     // the node file, else the element file
  bool count_record = false;  // the read of the count record, else of a cell or node record
};

enum class hint_kind {
  utf8_byte_order_mark,  // the file begins with EF BB BF: only its first value is spoilt
  utf16,                 // a byte order mark FF FE or FE FF, or NULs between ASCII bytes
  lone_cr,               // lines ended by a CR with no LF after it
  decimal_comma,         // a real such as 3,57e-01, in the node file's refused line
};

struct input_note {
  hint_kind kind;
  std::string text;  // the note's text, for a "note:" line under the refusal
};

// The notes for one refusal, in the order of the kinds above; none when
// nothing in the bytes explains it.
std::vector<input_note> input_notes(std::string_view head, std::string_view line,
                                    const refused_read& read);
