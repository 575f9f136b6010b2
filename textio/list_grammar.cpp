// The list grammar: one free-format read over the tokens of a character
// source, one character at a time.
//
// The rules that live here, each once:
// - separators and blanks, in the token switch `next_token`: blanks and
//   TABs are skipped before a token; a comma, a semicolon, a slash, a record
//   end (or a lone CR, as char_source.h tells them) and the end of the
//   source are tokens; anything else begins a value;
// - what a token means where it stands, in the table `meaning`: a separator,
//   a null value (a comma or semicolon where a value could begin), the slash,
//   a record end between values, and the records without values that are
//   passed over; a lone CR among them (below);
// - repeat counts, in `repeat_prefix` (a separator right after the asterisk
//   makes that many null values), taken by later items in `take_repeated`;
// - texts, delimited and not, in `read_text` and the two it calls;
// - where a read leaves its record, in `end_read`.
// No value is held beyond what its item keeps: a text's first characters up
// to the widest text item, and a number as its scanner's state.
#include "textio/list_grammar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "textio/char_source.h"
#include "textio/character_classes.h"
#include "textio/fixed_text.h"
#include "textio/number_values.h"

namespace {

enum class token : std::uint8_t {
  value,  // its first character is next, not yet taken
  comma,
  semicolon,
  slash,
  record_end,  // an LF, or a CR and its LF
  lone_cr,     // a CR with no LF after it
  end_of_source,
};

// What take_line_end took, as a token: a lone CR is one of its own, whose
// meaning the table gives.
constexpr token line_token(line_end taken) {
  switch (taken) {
  case line_end::record_end: return token::record_end;
  case line_end::lone_cr: return token::lone_cr;
  default: return token::end_of_source;
  }
}

constexpr bool ends_line(token t) {
  return t == token::record_end || t == token::lone_cr || t == token::end_of_source;
}

// Where a read stands between two items.
enum class place : std::uint8_t {
  read_start,        // nothing taken yet
  after_value,       // a value was read; its separator is next
  after_comma,       // a comma or semicolon separated it
  after_lone_cr,     // a CR on its own separated it
  line_start,        // a record end separated it: records without values are passed over
  line_after_comma,  // the same, after a comma or semicolon
  line_comma,        // a comma opened a record, as the separator of the value before it
  complete,          // a slash completed the read: later items keep their values
};

// What a token means for the item being positioned.
enum class outcome : std::uint8_t {
  go_on,  // take the next token
  value,  // a value begins here
  null,   // no value: the item keeps what it held
  slash,  // the read is complete
};
struct step {
  outcome what;
  place next;
};

// The table: what each token means in each place. A lone CR is a blank
// before the first value; after a value it is that value's separator, as a
// blank taken (so a comma after it makes a null value); wherever records
// are passed over it is passed over as a record end is. A read ends at the
// line end right after it (end_read).
constexpr step meaning(place at, token t) {
  using enum outcome;
  const bool line = ends_line(t);
  switch (at) {
  case place::read_start:
    if (t == token::lone_cr) return {go_on, place::read_start};
    if (line) return {go_on, place::line_start};
    break;
  case place::after_value:
    if (t == token::comma || t == token::semicolon) return {go_on, place::after_comma};
    if (t == token::lone_cr) return {go_on, place::after_lone_cr};
    if (line) return {go_on, place::line_start};
    break;
  case place::after_comma:
  case place::line_after_comma:
    if (line) return {go_on, place::line_after_comma};
    break;
  case place::line_start:
    if (t == token::comma) return {go_on, place::line_comma};
    [[fallthrough]];
  case place::after_lone_cr:
  case place::line_comma:
    if (line) return {go_on, place::line_start};
    break;
  case place::complete: return {slash, place::complete};
  }
  // What is left means the same everywhere: a value begins, a comma or
  // semicolon where a value could begin is a null value (and that item's
  // separator), and a slash completes the read.
  if (t == token::value) return {value, place::after_value};
  if (t == token::comma || t == token::semicolon) return {null, place::after_comma};
  return {slash, place::complete};
}

constexpr std::size_t places = std::size_t(place::complete) + 1;
constexpr std::size_t token_kinds = std::size_t(token::end_of_source) + 1;
constexpr auto steps = [] {
  std::array<std::array<step, token_kinds>, places> t{};
  for (std::size_t p = 0; p < places; ++p)
    for (std::size_t k = 0; k < token_kinds; ++k) t[p][k] = meaning(place(p), token(k));
  return t;
}();
constexpr step step_at(place at, token t) { return steps[std::size_t(at)][std::size_t(t)]; }

// The largest repeat count; a larger one is refused.
constexpr std::uint32_t largest_repeat = 200000000;

// In the order of item_kind.
constexpr const char* kind_names[] = {"CHARACTER", "INTEGER", "REAL"};
const char* kind_name(item_kind kind) { return kind_names[std::size_t(kind)]; }

class reader {
public:
  // `text` holds the widest text item's characters: a text value keeps
  // its first characters there, and an item takes as many as it is wide.
  reader(char_source& s, std::span<const item> items, std::string& text)
      : s_(s), items_(items), text_(text.data()), room_(text.size()) {}

  void read() {
    for (const item& it : items_) read_item(it);
    end_read();
    if (missing_ > 0) fail_not_given();
  }
  // Where in the source the slash that completed the read ended, if one did.
  std::optional<std::size_t> slash_end() const { return slash_end_; }

private:
  void read_item(const item& it) {
    ++s_.item;
    // A required item that got no value is refused once the read is done,
    // where a value refused then would be.
    if (!take_item(it) && it.required && missing_ == 0) {
      missing_ = s_.item;
      missing_at_ = no_value_at_;
    }
  }

  // Whether the item got a value; where it got none, no_value_at_ is where
  // the null stood.
  bool take_item(const item& it) {
    if (repeat_left_ > 0) return take_repeated(it);
    if (at_ == place::complete) return false;
    for (;;) {
      const step st = step_at(at_, next_token());
      at_ = st.next;
      switch (st.what) {
      case outcome::go_on: continue;
      case outcome::value: return read_value(it);
      case outcome::null: return no_value_at(s_.offset() - 1);  // the comma just taken
      case outcome::slash: complete_at_slash(); return no_value_at(s_.offset() - 1);
      }
    }
  }

  void complete_at_slash() {
    at_ = place::complete;
    slash_end_ = std::size_t(s_.offset());
  }

  bool no_value_at(std::int64_t offset) {
    no_value_at_ = offset;
    return false;
  }

  [[noreturn]] void fail_not_given() {
    s_.item = missing_;
    fail(missing_at_, bad_number_message(items_[std::size_t(missing_ - 1)].kind), missing_);
  }

  // A failure of the value begun last, which ends the run: `format` holds
  // the item's number. Or of the value that begins at `offset`, the
  // format's arguments given.
  [[noreturn]] void fail(const char* format) const { fail(value_at_, format, s_.item); }
  template <class... Args>
  [[noreturn, gnu::noinline, gnu::cold]] void fail(std::int64_t offset, const char* format,
                                                   Args... args) const {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    s_.fail(failure_kind::value_refused, text, offset);
  }

  bool take_repeated(const item& it) {
    --repeat_left_;
    if (repeat_null_) return no_value_at(repeat_at_);
    if (repeat_kind_ != it.kind)
      fail(repeat_at_, "Read type %s where %s was expected for item %d", kind_name(repeat_kind_),
           kind_name(it.kind), s_.item);
    store(it, it.kind);
    return true;
  }

  // The end of a read: the separator after the last value is taken, as the
  // table says. The read ends at a record end that this separator took or
  // met: one past a comma or semicolon and its blanks, or one right after a
  // lone CR (take_line_end's). Otherwise the rest of the record is never
  // looked at; running into the end of a file then means the last record
  // had more on it than the read took, and no line end.
  void end_read() {
    if (at_ == place::after_value) {
      const step st = step_at(at_, next_token());
      at_ = st.next;
      if (st.what == outcome::slash) complete_at_slash();
    }
    if (at_ == place::line_start) return;
    if (at_ == place::after_comma && ends_line(next_token())) return;
    if (at_ == place::after_lone_cr && s_.take_line_end() != line_end::none) return;
    if (!s_.skip_past_lf() && !s_.source().in_memory())
      s_.fail(failure_kind::input_ended, "End of file", s_.offset());
  }

  // The next token, past the blanks and TABs before it.
  token next_token() {
    const int c = s_.skip_blanks();
    if (c == source_end) return line_token(s_.end_source());
    switch (chars::kind_of(c)) {
    case chars::kind::comma: s_.skip(); return token::comma;
    case chars::kind::semicolon: s_.skip(); return token::semicolon;
    case chars::kind::slash: s_.skip(); return token::slash;
    case chars::kind::lf:
    case chars::kind::cr: return line_token(s_.take_line_end(c));
    default: return token::value;
    }
  }

  // Every failure of a value points at where it began: its first character,
  // or after a repeat count, the first character after the asterisk.
  // Whether the item got a value: a repeat count of nulls gives it none.
  bool read_value(const item& it) {
    value_at_ = s_.offset();
    switch (it.kind) {
    case item_kind::text: return read_text(it);
    case item_kind::integer: return read_number<false>(it);
    case item_kind::real: return read_number<true>(it);
    }
    return false;
  }

  void pend(std::uint32_t repeat, bool null, item_kind kind) {
    if (repeat <= 1) return;
    repeat_left_ = repeat - 1;
    repeat_null_ = null;
    repeat_kind_ = kind;
  }

  // The repeat count that may open a value: the digits that `n` took, where
  // an asterisk (`c`) stands right after them. The count is checked, the
  // asterisk taken, `n` and the text start over, and `c` is then the
  // character after the asterisk. Returns the count, 1 where there is none,
  // or 0 where a separator follows the asterisk: the count's null values are
  // then pending.
  std::uint32_t repeat_prefix(numeral& n, int& c, item_kind kind) {
    if (!chars::is_asterisk(c)) [[likely]]
      return 1;
    const std::uint32_t count = n.digits_value();
    if (count == numeral::no_digits) return 1;
    if (count == 0) fail("Zero repeat count in item %d of list input");
    if (count > largest_repeat) fail("Repeat count overflow in item %d of list input");
    s_.skip();
    repeat_at_ = value_at_;
    value_at_ = s_.offset();
    n = numeral(kind == item_kind::real);
    length_ = 0;
    c = s_.peek();
    if (c != source_end && !chars::is_separator(c)) return count;
    pend(count, true, kind);
    return 0;
  }

  // A text: digits that may be a repeat count, then a delimited text or an
  // undelimited one (which the digits begin where they are no count). A
  // repeated text is kept for the later items.
  bool read_text(const item& it) {
    length_ = 0;
    numeral digits(false);
    int c = s_.take_run([&](const char* p, const char* end) {
      const char* const past = digits.add_digits<false>(p, end);
      return keep(p, past), past;
    });
    const std::uint32_t count = repeat_prefix(digits, c, item_kind::text);
    if (count == 0) return no_value_at(repeat_at_);
    if (chars::is_quote(c) && digits.digits_value() == numeral::no_digits)
      read_delimited();
    else
      read_undelimited();
    store(it, item_kind::text);
    pend(count, false, item_kind::text);
    return true;
  }

  // Characters up to the next separator, which is left to be taken.
  void read_undelimited() {
    s_.take_run([&](const char* p, const char* end) {
      const char* const first = p;
      while (p < end && !chars::is_separator(*p)) ++p;
      return keep(first, p), p;
    });
  }

  // A text in quotes may hold blanks, commas and slashes, and runs on over
  // line ends, lone CRs included, which add no character (and over the end
  // of the source once: take_line_end fails the second time); a doubled
  // quote stands for one.
  void read_delimited() {
    const std::int64_t opening = s_.offset();  // where the opening quote stands
    const int quote = s_.peek();
    s_.skip();
    for (;;) {
      const int c = s_.peek();
      if (s_.take_line_end(c) != line_end::none) continue;
      s_.skip();
      if (c == quote) {
        if (s_.peek() != quote) break;
        s_.skip();
      }
      keep(c);
    }
    // An exclamation mark is no separator: it begins whatever is read next.
    const int after = s_.peek();
    if (after != source_end && !chars::is_separator(after) && !chars::is_bang(after))
      fail(opening, "Invalid string input in item %d", s_.item);
  }

  void keep(int c) {
    if (length_ < room_) text_[length_++] = char(c);
  }
  void keep(const char* from, const char* to) {
    const std::size_t n = std::min(std::size_t(to - from), room_ - length_);
    std::memcpy(text_ + length_, from, n);
    length_ += n;
  }

  // A number, its characters handed to the scanner as they come; digits
  // that open it and stand before an asterisk are a repeat count instead,
  // as the scanner counted them. The first character that cannot belong to
  // the value ends the run. The item's kind is decided once, not at each
  // character.
  template <bool real>
  bool read_number(const item& it) {
    constexpr item_kind kind = real ? item_kind::real : item_kind::integer;
    numeral n(real);
    int c = s_.take_run([&](const char* p, const char* end) { return n.add_digits<real>(p, end); });
    const std::uint32_t repeat = repeat_prefix(n, c, kind);
    if (repeat == 0) return no_value_at(repeat_at_);
    if (c != source_end && !chars::is_separator(c)) {
      bool taken = true;
      s_.take_while([&](int v) { return !chars::is_separator(v) && (taken = n.add_as<real>(v)); });
      if (!taken) fail(bad_number_message(it.kind));
    }
    convert(kind, n);
    store(it, kind);
    pend(repeat, false, kind);
    return true;
  }

  static const char* bad_number_message(item_kind kind) {
    return kind == item_kind::integer ? "Bad integer for item %d in list input"
                                      : "Bad real number in item %d of list input";
  }

  // Into latest_; a malformed text, or an integer too large for any sign,
  // ends the run.
  [[gnu::always_inline]] void convert(item_kind kind, const numeral& n) {
    if (kind == item_kind::integer) {
      const int32_value v = n.integer();
      if (v.error == number_error::out_of_range) fail("Integer overflow while reading item %d");
      if (v.error != number_error::none) fail(bad_number_message(kind));
      latest_.integer = v.value;
    } else {
      const real32_value v = n.real();
      if (v.error != number_error::none) fail(bad_number_message(kind));
      latest_.real = v.value;
    }
  }

  // Gives the latest value (or the repeated one) to the item, whose kind a
  // caller that knows it when compiled gives.
  [[gnu::always_inline]] void store(const item& it, item_kind kind) const {
    switch (kind) {
    case item_kind::text:
      // The room for the widest text item can be read whole.
      if (it.width == text_width)
        store_text<text_width>(static_cast<char*>(it.destination), text_, length_);
      else
        store_text(static_cast<char*>(it.destination), it.width, {text_, length_});
      break;
    case item_kind::integer: *static_cast<std::int32_t*>(it.destination) = latest_.integer; break;
    case item_kind::real: *static_cast<float*>(it.destination) = latest_.real; break;
    }
  }

  union number {
    std::int32_t integer;
    float real;
  };

  char_source& s_;
  std::span<const item> items_;
  char* text_;  // the latest text value's first characters
  std::size_t room_;
  std::size_t length_ = 0;  // of the latest text value, at most room_
  place at_ = place::read_start;
  std::optional<std::size_t> slash_end_;  // just past the slash that completed the read
  std::uint32_t repeat_left_ = 0;         // items still to take the repeated value
  bool repeat_null_ = false;
  item_kind repeat_kind_ = item_kind::text;
  number latest_{};  // the latest number value
  // Where in the source the value begun last began, and the repeat count
  // that is pending, for the failures that point at them.
  std::int64_t value_at_ = 0;
  std::int64_t repeat_at_ = 0;
  // Where the item read last got no value, if it got none; the first
  // required item that got none (from 1, else 0), and where.
  std::int64_t no_value_at_ = 0;
  std::int32_t missing_ = 0;
  std::int64_t missing_at_ = 0;
};

}  // namespace

list_reader::list_reader(std::span<const item> items) : items_(items) {
  std::size_t room = 0;
  for (const item& i : items)
    if (i.kind == item_kind::text) room = std::max(room, i.width);
  try {
    text_.resize(room);
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
}

std::optional<std::size_t> list_reader::read(connection& in, const failure_location& where,
                                             std::int64_t record) {
  char_source s(in, where);
  s.record = record;
  reader r(s, items_, text_);
  r.read();
  s.done();
  return r.slash_end();
}
