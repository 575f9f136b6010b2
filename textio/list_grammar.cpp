// The list grammar, the general path of a free-format read: separators,
// null values, repeat counts, the slash, texts and the end of a read, every
// rule written once, over the characters that the scanner delivers. Any
// record and any source can be read this way; the record fast path only
// takes the common record quicker, with the same result.
//
// Its promises: a read takes its items in order and leaves the source just
// past the last record it took characters from; a value that does not fit
// its item ends the run with the item's number; no value is held in memory
// beyond what its item can keep.
//
// The rules that live here, each in one place: what a separator means
// (consume_separator after every value, skip_to_next_value after a record
// end, position_on_value before the first item); null values (read_value,
// and a repeat count followed by a separator, in split_repeat); repeat
// counts (split_repeat, checked_repeat, take_repeated); the slash (complete_at_slash); texts; the
// end of a read. Not here: what a byte is (character_classes.h), what ends
// a record (record_ends.h), what a number is (number_values.h).
#include "textio/list_grammar.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "textio/character_classes.h"
#include "textio/number_values.h"
#include "textio/scanner.h"

namespace {

// The largest repeat count; a larger one is refused.
constexpr std::uint32_t largest_repeat = 200000000;

// The characters that begin a value, as far as they may be a repeat count:
// whether they are all digits (one at least), and their value, saturated
// just above the largest count.
class repeat_digits {
public:
  void add(std::string_view piece) {
    for (const char c : piece) {
      if (!digits_only_) return;
      if (!chars::is_digit(c)) {
        digits_only_ = false;
      } else if (count_ <= largest_repeat) {
        count_ = count_ * 10 + std::uint32_t(c - chars::zero);
      }
      any_ = true;
    }
  }
  bool count_here() const { return digits_only_ && any_; }
  std::uint32_t count() const { return count_; }

private:
  bool digits_only_ = true;
  bool any_ = false;
  std::uint32_t count_ = 0;
};

// The pieces of a value that runs across a refill, handed on to `value` and
// watched for a repeat count on the way.
template <class Value>
class counted_pieces {
public:
  explicit counted_pieces(Value& value) : value_(value) {}
  bool add(std::string_view piece) {
    digits_.add(piece);
    return value_.add(piece);
  }
  const repeat_digits& digits() const { return digits_; }

private:
  Value& value_;
  repeat_digits digits_;
};

// The text of a value that runs across a refill, as far as an item can hold
// it: its first `room` characters.
class text_in_pieces {
public:
  explicit text_in_pieces(std::size_t room) : room_(room) {}
  bool add(std::string_view piece) {
    kept_.append(piece.substr(0, room_ - std::min(room_, kept_.size())));
    return true;
  }
  std::string_view text() const { return kept_; }

private:
  std::size_t room_;
  std::string kept_;
};

// The text of a delimited value, and of a text value that a repeat count
// hands on to later items. Kept between reads only to keep its room; its
// content never carries over.
std::string value_text;

const char* kind_name(item_kind kind) {
  switch (kind) {
  case item_kind::text: return "CHARACTER";
  case item_kind::integer: return "INTEGER";
  case item_kind::real: return "REAL";
  }
  return "";
}

std::string with_item(const char* format, std::int32_t n) {
  char text[160];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// What a value reader found where a value begins.
struct value_outcome {
  bool null = false;         // no value: the item keeps what it held
  std::uint32_t repeat = 1;  // the value or null value counts for this many items
};

class list_reader {
public:
  list_reader(connection& in, const failure_location& where) : s_(in, where) {}

  // One free-format read of `items`, from the start of a record.
  void read(std::span<const item> items) {
    items_ = items;
    for (const item& it : items) read_item(it);
    if (!s_.at_record_end()) s_.skip_rest_of_record();
  }

  // Where in the source the slash that completed the read ended, if one did.
  std::optional<std::size_t> slash_end() const { return slash_end_; }

private:
  void complete_at_slash() {
    complete_ = true;
    slash_end_ = s_.position();
  }

  void read_item(const item& it) {
    ++item_number_;
    if (repeat_left_ > 0) {
      take_repeated(it);
      return;
    }
    if (complete_) return;
    if (!position_on_value()) return;
    const value_outcome v = read_value(it);
    consume_separator();
    if (v.repeat > 1) {
      repeat_left_ = v.repeat - 1;
      repeat_null_ = v.null;
      repeat_kind_ = it.kind;
    }
  }

  [[noreturn]] void fail(const char* format) {
    fail_run(s_.where(), with_item(format, item_number_));
  }

  void take_repeated(const item& it) {
    --repeat_left_;
    if (repeat_null_) return;
    if (repeat_kind_ != it.kind) {
      char text[160];
      std::snprintf(text, sizeof text, "Read type %s where %s was expected for item %d",
                    kind_name(repeat_kind_), kind_name(it.kind), item_number_);
      fail_run(s_.where(), text);
    }
    store(it);
  }

  // Consuming a separator, after every value and every null value: called
  // from read_item alone, never by a value reader.
  void consume_separator() {
    s_.skip_blanks();
    comma_seen_ = false;
    switch (chars::kind_of(s_.take())) {
    case chars::kind::comma:
    case chars::kind::semicolon:
      comma_seen_ = true;
      s_.skip_blanks();
      break;
    case chars::kind::slash: complete_at_slash(); break;
    case chars::kind::lf: break;  // a record end
    case chars::kind::cr:         // on its own: acts as a blank
      s_.take();
      s_.give_back();
      break;
    default: s_.give_back();
    }
  }

  // After a record end: blank records are passed over, a comma that opens a
  // record is the separator of the value before it, and a slash ends the read.
  void skip_to_next_value() {
    for (;;) {
      s_.skip_blanks();
      int c = s_.take();
      if (chars::is_line_end(c)) continue;
      if (chars::is(c, chars::kind::slash)) {
        complete_at_slash();
        return;
      }
      if (chars::is(c, chars::kind::comma) && !comma_seen_) {
        s_.skip_blanks();
        c = s_.take();
        if (chars::is_line_end(c)) continue;
      }
      s_.give_back();
      return;
    }
  }

  // Returns false when the item keeps its value without a value being read.
  bool position_on_value() {
    if (item_number_ == 1) {
      int c;
      do {  // a CR on its own before the first value is a blank
        s_.skip_blanks();
        c = s_.take();
      } while (chars::is_cr(c));
      s_.give_back();
      if (!chars::is_separator(c)) return true;
      consume_separator();
      if (comma_seen_ || !s_.at_record_end()) return false;
      skip_to_next_value();
    } else if (s_.at_record_end()) {
      skip_to_next_value();
    } else {
      s_.skip_blanks();
      const int c = s_.take();
      s_.give_back();
      if (chars::is_line_end(c)) skip_to_next_value();
    }
    return !complete_;
  }

  value_outcome read_value(const item& it) {
    const int c = s_.take();
    if (chars::is_separator(c)) {
      s_.give_back();
      return {.null = true};
    }
    if (it.kind == item_kind::text) return read_text(it, c);
    const value_outcome v = read_number(it.kind);
    if (!v.null) store(it);
    return v;
  }

  std::uint32_t checked_repeat(std::uint32_t count) {
    if (count == 0) fail("Zero repeat count in item %d of list input");
    if (count > largest_repeat) fail("Repeat count overflow in item %d of list input");
    return count;
  }

  // A text is stored as soon as it is complete: an undelimited one lies in
  // the transfer buffer, which the separator after it may refill. One that
  // a repeat count hands on to later items is kept in value_text. Only as
  // many characters as an item of the read holds are ever kept.
  value_outcome read_text(const item& it, int c) {
    if (chars::is_quote(c)) {
      read_delimited(c);
      store(it);
      return {};
    }
    text_in_pieces pieces(text_room());
    counted_pieces counted(pieces);
    s_.begin_value();
    if (chars::is_digit(c)) {
      const std::string_view digits = s_.gather_value(counted, true);
      if (const std::optional<repeat_split> r = split_repeat(digits, counted)) {
        const value_outcome v = r->outcome;
        if (v.null) return v;
        if (chars::is_quote(r->first)) {
          read_delimited(r->first);
          store(it);
        } else {
          text_in_pieces repeated(text_room());
          s_.begin_value();
          text_ = s_.gather_value(repeated);
          if (s_.spilled()) text_ = repeated.text();
          if (v.repeat > 1) text_ = value_text.assign(text_);
          store(it);
        }
        return v;
      }
    }
    text_ = s_.gather_value(pieces);
    if (s_.spilled()) text_ = pieces.text();
    store(it);
    return {};
  }

  // The most characters that a text item of this read holds.
  std::size_t text_room() const {
    std::size_t room = 0;
    for (const item& i : items_)
      if (i.kind == item_kind::text) room = std::max(room, i.width);
    return room;
  }

  // A text in quotes may hold blanks, commas and slashes, and runs on over
  // record ends; a doubled quote stands for one.
  void read_delimited(int quote) {
    value_text.clear();
    const std::size_t room = text_room();
    int c;
    for (;;) {
      c = s_.take();
      if (c == quote) {
        c = s_.take();
        if (c != quote) break;
      } else if (chars::is_line_end(c)) {
        continue;
      }
      if (value_text.size() < room) value_text.push_back(char(c));
    }
    text_ = value_text;
    // An exclamation mark is no separator: it begins whatever is read next.
    if (!chars::is_separator(c) && !chars::is_bang(c)) fail("Invalid string input in item %d");
    s_.give_back();
  }

  // A repeat count split off the value, where the value just gathered
  // stopped at an asterisk and is all digits: the count checked and the
  // asterisk taken. A separator after it makes null values (given back for
  // the separator step); otherwise the first character of the value that
  // the count repeats has been taken, and that value begins there. `here`
  // is the value as it lies in the buffer, unless it ran across a refill.
  struct repeat_split {
    value_outcome outcome;
    int first = 0;
  };
  template <class Value>
  std::optional<repeat_split> split_repeat(std::string_view here,
                                           const counted_pieces<Value>& counted) {
    if (!s_.at_asterisk()) return std::nullopt;
    repeat_digits whole;
    whole.add(here);
    const repeat_digits& digits = s_.spilled() ? counted.digits() : whole;
    if (!digits.count_here()) return std::nullopt;
    repeat_split r{.outcome = {.repeat = checked_repeat(digits.count())}};
    s_.take();  // the asterisk
    r.first = s_.take();
    if (chars::is_separator(r.first)) {
      s_.give_back();
      r.outcome.null = true;
    }
    return r;
  }

  // Takes the whole value up to its separator, so that a text like 12x
  // reaches number values whole and gets its own report; a repeat count
  // before it is split off here. A value too long for the buffer is judged
  // as it comes instead, and refused at its first character that cannot
  // belong to it.
  value_outcome read_number(item_kind kind) {
    const bool real = kind == item_kind::real;
    number_in_pieces pieces(real);
    counted_pieces counted(pieces);
    s_.begin_value();
    std::string_view text = s_.gather_value(counted, true);
    value_outcome v;
    if (const std::optional<repeat_split> r = split_repeat(text, counted)) {
      v = r->outcome;
      if (v.null) return v;
      number_in_pieces repeated(real);
      s_.begin_value();
      text = s_.gather_value(repeated);
      if (s_.spilled()) return finish_number(kind, repeated, v);
    } else {
      // An asterisk that ends no repeat count belongs to the value.
      text = s_.gather_value(counted);
      if (s_.spilled()) return finish_number(kind, pieces, v);
    }
    if (!convert(kind, text)) fail(bad_number_message(kind));
    return v;
  }

  // The same outcome for a value taken in pieces.
  value_outcome finish_number(item_kind kind, const number_in_pieces& pieces, value_outcome v) {
    if (kind == item_kind::integer) {
      const int32_value n = pieces.integer();
      if (n.error == number_error::malformed) fail(bad_number_message(kind));
      if (n.error == number_error::out_of_range) fail("Integer overflow while reading item %d");
      integer_ = n.value;
    } else {
      const real32_value r = pieces.real();
      if (r.error != number_error::none) fail(bad_number_message(kind));
      real_ = r.value;
    }
    return v;
  }

  static const char* bad_number_message(item_kind kind) {
    return kind == item_kind::integer ? "Bad integer for item %d in list input"
                                      : "Bad real number in item %d of list input";
  }

  // Converts into integer_ or real_; false when the text is malformed. An
  // integer too large for any sign ends the read at once.
  bool convert(item_kind kind, std::string_view text) {
    if (kind == item_kind::integer) {
      const int32_value n = to_int32(text);
      if (n.error == number_error::out_of_range) fail("Integer overflow while reading item %d");
      integer_ = n.value;
      return n.error == number_error::none;
    }
    const real32_value r = to_real32(text);
    real_ = r.value;
    return r.error == number_error::none;
  }

  // Gives the latest value (or the repeated one) to the item.
  void store(const item& it) {
    switch (it.kind) {
    case item_kind::text: store_text(static_cast<char*>(it.destination), it.width, text_); break;
    case item_kind::integer: *static_cast<std::int32_t*>(it.destination) = integer_; break;
    case item_kind::real: *static_cast<float*>(it.destination) = real_; break;
    }
  }

  scanner s_;
  std::span<const item> items_;
  std::int32_t item_number_ = 0;          // position of the item being read, from 1
  bool complete_ = false;                 // a slash was met: later items keep their values
  std::optional<std::size_t> slash_end_;  // just past that slash
  bool comma_seen_ = false;               // the separator consumed last held a comma or semicolon
  std::uint32_t repeat_left_ = 0;         // items still to take the repeated value
  bool repeat_null_ = false;
  item_kind repeat_kind_ = item_kind::text;
  std::string_view text_;     // the latest text value
  std::int32_t integer_ = 0;  // the latest integer value
  float real_ = 0;            // the latest real value
};

}  // namespace

std::optional<std::size_t> read_list(connection& in, const failure_location& where,
                                     std::span<const item> items) {
  try {
    list_reader reader(in, where);
    reader.read(items);
    return reader.slash_end();
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
}
