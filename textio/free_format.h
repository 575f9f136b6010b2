// The free-format read: values separated by blanks, commas, semicolons or
// record ends, with repeat counts, null values and the slash, filling a list
// of text, integer and real items. And the whole-line read of standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>

#include "textio/diagnostics.h"
#include "textio/fixed_text.h"

enum class item_kind : std::uint8_t { text, integer, real };

// A destination of a read. It keeps what it held when the read gives it no
// value (a null value, or an item after a slash).
struct item {
  item_kind kind;
  void* destination;
  std::size_t width;  // text items only
};

inline item text_item(char* into, std::size_t width) { return {item_kind::text, into, width}; }
inline item text_item(fixed_text& into) { return text_item(into.chars.data(), into.chars.size()); }
inline item integer_item(std::int32_t& into) { return {item_kind::integer, &into, 0}; }
inline item real_item(float& into) { return {item_kind::real, &into, 0}; }

// One read from connection `unit`: starts at the start of a record and leaves
// the connection at the start of the record after the last one it took
// characters from. Every failure ends the run, reported at `where`.
void free_format_read(int unit, const failure_location& where, std::initializer_list<item> items);

// How a read of an in-memory text ended: whether a slash completed it, and
// if so, the part of the text after that slash.
struct text_read_end {
  bool at_slash = false;
  std::string_view after_slash;  // a view into the text read
};

// What follows each read of free_format_read_records: a function of the
// read's number (from 0), called through one pointer, so that the reads of
// a whole file need no template.
class record_done {
public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, record_done>)
      record_done(F&& f)  // NOLINT: made from a lambda at the call
      : context_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* c, std::int64_t k) { (*static_cast<std::remove_reference_t<F>*>(c))(k); }) {}
  void operator()(std::int64_t k) const { call_(context_, k); }

private:
  void* context_;
  void (*call_)(void*, std::int64_t);
};

// `count` reads of the same items from connection `unit`, one after the
// other, each exactly as free_format_read would make it; after read k,
// `after(k)` takes the values out of the items. For the records of a file.
void free_format_read_records(int unit, const failure_location& where, std::span<const item> items,
                              std::int64_t count, record_done after);

// The same from an in-memory text, which is one record.
text_read_end free_format_read(std::string_view text, const failure_location& where,
                               std::initializer_list<item> items);

// The next line of standard input (connection 5) as a text of `width`
// characters: every character counts, the rest of a longer line is dropped,
// and a line that the input ends before its line end is a failure.
void whole_line_read(const failure_location& where, char* into, std::size_t width);
inline void whole_line_read(const failure_location& where, fixed_text& into) {
  whole_line_read(where, into.chars.data(), into.chars.size());
}
