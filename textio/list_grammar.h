// The list grammar: one free-format read, from any source and any record,
// over the tokens of the token stream.
//
// Its promises: a read takes its items in order and leaves the source just
// past the last record it took characters from; a value that does not fit
// its item ends the run with the item's number; no value is held in memory
// beyond what its item can keep.
//
// The rules that live here, each in one place:
// - what a token means where it stands, in the table `meaning`: a
//   separator, a null value (a comma or semicolon where a value could
//   begin), the slash, a record end between values and the records without
//   values that are passed over; the separator after the last value too;
// - repeat counts: split off a value in `split_repeat` (a separator right
//   after the asterisk makes that many null values), taken by later items
//   in `take_repeated`;
// - texts, delimited and not, in `read_text`;
// - where a read leaves its record, in `end_read`.
// Not here: what a byte is (character_classes.h), what ends a record
// (record_ends.h), how tokens are found (token_stream.h), what a number is
// (number_values.h).
//
// The commonest run of tokens, values separated by blanks alone, is found a
// block at a time (token_stream.h): each of them means what the table says
// a value means after a value, and nothing else is decided there.
//
// The items' kinds come from the caller: looked up in the list, or, for the
// records that make up nearly all of a file, given when compiled, so that
// each item's value is converted and stored without a switch.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "textio/character_classes.h"
#include "textio/connection.h"
#include "textio/diagnostics.h"
#include "textio/fixed_text.h"
#include "textio/items.h"
#include "textio/number_values.h"
#include "textio/token_stream.h"

// Reads `items` from `in`, which stands at the start of a record; every
// failure ends the run, reported at `where`. Returns where the slash that
// completed the read ended, in the buffer, if a slash did.
std::optional<std::size_t> read_list(connection& in, const failure_location& where,
                                     std::span<const item> items);

// `count` reads of `items`, each after(first + k) as it is done.
void read_lists(connection& in, const failure_location& where, std::span<const item> items,
                std::int64_t count, record_done after);

namespace list_grammar {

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

// The table: what each token means in each place.
constexpr step meaning(place at, token t) {
  using enum outcome;
  const bool line = ends_line(t);
  switch (at) {
  case place::read_start:
    // A CR on its own before the first value is a blank.
    if (t == token::lone_cr) return {go_on, place::read_start};
    if (line) return {go_on, place::line_start};
    break;
  case place::after_value:
    switch (t) {
    case token::comma:
    case token::semicolon: return {go_on, place::after_comma};
    case token::lone_cr: return {go_on, place::after_lone_cr};
    default:
      if (line) return {go_on, place::line_start};
    }
    break;
  case place::after_comma:
    if (line) return {go_on, place::line_after_comma};
    break;
  case place::after_lone_cr:
    if (line) return {go_on, place::line_start};
    break;
  case place::line_start:
    if (line) return {go_on, place::line_start};
    if (t == token::comma) return {go_on, place::line_comma};
    break;
  case place::line_after_comma:
    if (line) return {go_on, place::line_after_comma};
    break;
  case place::line_comma:
    if (line) return {go_on, place::line_start};
    break;
  case place::complete: return {slash, place::complete};
  }
  // What is left means the same everywhere: a value begins, a comma or
  // semicolon where a value could begin is a null value (and that item's
  // separator), and a slash completes the read.
  switch (t) {
  case token::value: return {value, place::after_value};
  case token::comma:
  case token::semicolon: return {null, place::after_comma};
  default: return {slash, place::complete};
  }
}

// The largest repeat count; a larger one is refused.
inline constexpr std::uint32_t largest_repeat = 200000000;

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

// The pieces of a value that runs across a refill, handed on to the value's
// keeper and watched for a repeat count on the way. The keeper is made (by
// `make`) only when a value does run across a refill.
template <class Make>
class counted_pieces {
public:
  using value_type = decltype(std::declval<Make>()());
  explicit counted_pieces(Make make) : make_(make) {}
  bool add(std::string_view piece) {
    digits_.add(piece);
    return value().add(piece);
  }
  value_type& value() {
    if (!value_) value_.emplace(make_());
    return *value_;
  }
  const repeat_digits& digits() const { return digits_; }

private:
  Make make_;
  std::optional<value_type> value_;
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

// The kinds of a list, looked up.
struct listed_kinds {
  static constexpr bool unrolled = false;
};
// Kinds known when compiled.
template <item_kind... kind>
struct fixed_kinds {
  static constexpr item_kind all[] = {kind...};
  static constexpr bool unrolled = true;
  static constexpr std::size_t size() { return sizeof...(kind); }
  static bool match(std::span<const item> items) {
    if (items.size() != size()) return false;
    for (std::size_t k = 0; k < size(); ++k)
      if (items[k].kind != all[k]) return false;
    return true;
  }
};

// The failures of a read, out of line: each ends the run.
// `offset` is where the failing value begins in the source (diagnostics.h).
[[noreturn]] void fail_numbered(const failure_location& where, const char* format,
                                std::int32_t item_number, std::int64_t offset);
[[noreturn]] void fail_repeated_kind(const failure_location& where, item_kind repeated,
                                     item_kind wanted, std::int32_t item_number,
                                     std::int64_t offset);

class reader {
public:
  reader(token_stream& s, std::span<const item> items) : s_(s), items_(items) {}

  // One read of the items, their kinds as `Kinds` gives them. The values
  // that open the record, separated by blanks alone, are found together, a
  // block of bytes at a time: each means what a value means after a value,
  // and is taken as read_item takes a value found at once. Where they do not
  // reach every item, or one does not convert there, each item is read by
  // read_item from its own token on.
  template <class Kinds>
  void read(Kinds) {
    if constexpr (Kinds::unrolled) {
      [this]<std::size_t... k>(std::index_sequence<k...>) {
        token_stream::value_run run = s_.quick_values();
        // Every item's value found, as nearly always: all converted first,
        // then stored, with no turn between them.
        std::string_view texts[sizeof...(k)];
        value values[sizeof...(k)]{};
        const char* const readable_end = s_.readable_end();
        // Each test made whatever the others gave, with no branch between.
        if ((unsigned(run.next(texts[k])) & ...) &&
            (unsigned(convert_found_at<Kinds, k>(texts, values, readable_end)) & ...)) {
          (store_found(items_[k], Kinds::all[k], values[k], texts[k]), ...);
          return after_run(run, sizeof...(k));
        }
        (read_item(items_[k], Kinds::all[k]), ...);
      }
      (std::make_index_sequence<Kinds::size()>{});
    } else {
      token_stream::value_run run = s_.quick_values();
      std::string_view texts[most_found];
      value values[most_found]{};
      const char* const readable_end = s_.readable_end();
      const std::size_t size = items_.size();
      bool all = size <= most_found;
      for (std::size_t k = 0; all && k < size; ++k)
        all =
            run.next(texts[k]) && convert_found(items_[k].kind, texts[k], values[k], readable_end);
      if (all) {
        for (std::size_t k = 0; k < size; ++k)
          store_found(items_[k], items_[k].kind, values[k], texts[k]);
        after_run(run, size);
      } else {
        for (const item& it : items_) read_item(it, it.kind);
      }
    }
    end_read();
  }

  // Where in the source the slash that completed the read ended, if one did.
  std::optional<std::size_t> slash_end() const { return slash_end_; }

private:
  static constexpr std::size_t most_found = 16;

  // A value found at once (alone or with others), converted and waiting to
  // be stored; false where it does not convert there: a text that may be
  // delimited or repeated, or a number that is malformed or repeated, which
  // the full way then reads. The value lies in the transfer buffer, which
  // may be read past the value's end up to `readable_end`.
  union value {
    std::int32_t integer;
    float real;
  };
  [[gnu::always_inline]] bool convert_found(item_kind kind, std::string_view text, value& v,
                                            const char* readable_end) {
    const std::size_t readable = std::size_t(readable_end - text.data());
    switch (kind) {
    case item_kind::text: return plain_text(text, readable);
    case item_kind::integer: {
      const int32_value n = to_int32(text, readable);
      v.integer = n.value;
      return n.error == number_error::none;
    }
    case item_kind::real: {
      const real32_value r = to_real32(text, readable);
      v.real = r.value;
      return r.error == number_error::none;
    }
    }
    return false;
  }
  // Integers that follow one another in a record's kinds are converted two
  // at a time, each of a pair the way it would be alone: the first of each
  // pair (0, 1; 2, 3; ...) of a run of integer items converts both, the
  // second nothing.
  template <class Kinds>
  static constexpr std::array<std::uint8_t, Kinds::size()> pairing = [] {
    std::array<std::uint8_t, Kinds::size()> p{};  // 0 alone, 1 first of a pair, 2 second
    for (std::size_t k = 0; k < Kinds::size(); ++k)
      if (Kinds::all[k] == item_kind::integer && k + 1 < Kinds::size() &&
          Kinds::all[k + 1] == item_kind::integer) {
        p[k] = 1;
        p[k + 1] = 2;
        ++k;
      }
    return p;
  }();
  template <class Kinds, std::size_t k>
  [[gnu::always_inline]] bool convert_found_at(const std::string_view* texts, value* values,
                                               const char* readable_end) {
    if constexpr (pairing<Kinds>[k] == 2) {
      return true;
    } else if constexpr (pairing<Kinds>[k] == 1) {
      std::uint32_t a, b;
      if (numeral::digits_alone(texts[k], std::size_t(readable_end - texts[k].data()), texts[k + 1],
                                std::size_t(readable_end - texts[k + 1].data()), a, b)) [[likely]] {
        values[k].integer = std::int32_t(a);
        values[k + 1].integer = std::int32_t(b);
        return true;
      }
      return convert_found(item_kind::integer, texts[k], values[k], readable_end) &&
             convert_found(item_kind::integer, texts[k + 1], values[k + 1], readable_end);
    } else {
      return convert_found(Kinds::all[k], texts[k], values[k], readable_end);
    }
  }

  [[gnu::always_inline]] static void store_found(const item& it, item_kind kind, const value& v,
                                                 std::string_view text) {
    switch (kind) {
    case item_kind::text: store_text(static_cast<char*>(it.destination), it.width, text); break;
    case item_kind::integer: *static_cast<std::int32_t*>(it.destination) = v.integer; break;
    case item_kind::real: *static_cast<float*>(it.destination) = v.real; break;
    }
  }

  void after_run(const token_stream::value_run& run, std::size_t taken) {
    s_.take_run(run);
    at_ = place::after_value;
    item_number_ = std::int32_t(taken);
  }

  [[gnu::always_inline]] void read_item(const item& it, item_kind kind) {
    ++item_number_;
    if (repeat_left_ > 0) return take_repeated(it, kind);
    if (at_ == place::complete) return;
    // A value means the same in every place; most values are found at once.
    std::string_view text;
    if (s_.quick_value(text)) [[likely]] {
      at_ = place::after_value;
      return read_value(it, kind, text);
    }
    for (;;) {
      const token t = s_.take();
      const step st = meaning(at_, t);
      at_ = st.next;
      switch (st.what) {
      case outcome::go_on: continue;
      case outcome::value:
        if (s_.quick_value(text)) return read_value(it, kind, text);
        return read_value_in_full(it, kind);
      case outcome::null: return;
      case outcome::slash: return complete_at_slash();
      }
    }
  }

  void complete_at_slash() {
    at_ = place::complete;
    slash_end_ = s_.position();
  }

  // A failure of the value begun last, or of the one that begins at `offset`.
  [[noreturn]] void fail(const char* format) { fail(format, s_.value_offset()); }
  [[noreturn]] void fail(const char* format, std::int64_t offset) {
    fail_numbered(s_.where(), format, item_number_, offset);
  }

  [[gnu::noinline]] void take_repeated(const item& it, item_kind kind) {
    --repeat_left_;
    if (repeat_null_) return;
    if (repeat_kind_ != kind)
      fail_repeated_kind(s_.where(), repeat_kind_, kind, item_number_, repeat_offset_);
    store(it, kind);
  }

  // The end of a read: the separator after the last value is taken, as the
  // table says, and unless it, or the token after a comma, semicolon or
  // lone CR, ended a record, the rest of the record is skipped.
  void end_read() {
    place at = at_;
    if (at == place::after_value) {
      const step st = meaning(at, s_.take());
      if (st.what == outcome::slash) complete_at_slash();
      at = st.what == outcome::value ? place::after_value : st.next;
    }
    const auto line_after = [&](bool blanks_matter) {
      const bool line = ends_line(s_.take()) && !(blanks_matter && s_.blanks_before());
      s_.give_back();
      return line;
    };
    bool at_record_end = false;
    switch (at) {
    case place::line_start: at_record_end = true; break;
    case place::after_comma: at_record_end = line_after(false); break;
    case place::after_lone_cr: at_record_end = line_after(true); break;
    default: break;
    }
    if (at_record_end)
      s_.end_at_record_end();
    else
      s_.skip_rest_of_record();
  }

  // A value found at once, as `text`: converted and taken, or read again
  // from its start the full way.
  [[gnu::always_inline]] void read_value(const item& it, item_kind kind, std::string_view text) {
    value v{};
    if (!convert_found(kind, text, v, s_.readable_end())) [[unlikely]]
      return read_value_in_full(it, kind);
    s_.take_value(text);
    store_found(it, kind, v, text);
  }
  // A text that opens with no quote and holds no asterisk: no delimited text
  // and no repeat count.
  static bool plain_text(std::string_view text, std::size_t readable) {
    if (chars::is_quote(text.front())) return false;
    if (text.size() <= 16 && readable >= 16)
      return (chars::block_mask<chars::asterisk>(text.data()) & ((1u << text.size()) - 1)) == 0;
    for (const char c : text)
      if (chars::is_asterisk(c)) return false;
    return true;
  }
  [[gnu::noinline]] void read_value_in_full(const item& it, item_kind kind) {
    if (kind == item_kind::text) return read_text(it);
    read_number(it, kind);
  }

  void pend(std::uint32_t repeat, bool null, item_kind kind) {
    if (repeat <= 1) return;
    repeat_left_ = repeat - 1;
    repeat_null_ = null;
    repeat_kind_ = kind;
  }

  std::uint32_t checked_repeat(std::uint32_t count) {
    if (count == 0) fail("Zero repeat count in item %d of list input");
    if (count > largest_repeat) fail("Repeat count overflow in item %d of list input");
    return count;
  }

  // A repeat count split off the value just gathered, where it stopped at
  // an asterisk and is all digits: the count checked and the asterisk
  // taken. `null` when a separator (or the end of the source) follows the
  // asterisk: the count makes null values. `here` is the value as it lies
  // in the buffer, unless it ran across a refill.
  struct repeat_split {
    std::uint32_t count;
    bool null;
  };
  template <class Make>
  std::optional<repeat_split> split_repeat(std::string_view here,
                                           const counted_pieces<Make>& counted) {
    if (!s_.at_asterisk()) return std::nullopt;
    repeat_digits whole;
    whole.add(here);
    const repeat_digits& digits = s_.spilled() ? counted.digits() : whole;
    if (!digits.count_here()) return std::nullopt;
    // Kept before anything further is taken, which may refill the buffer.
    repeat_offset_ = s_.value_offset();
    const std::uint32_t count = checked_repeat(digits.count());
    s_.take_asterisk();
    const int first = s_.peek_char();
    return repeat_split{count, first < 0 || chars::is_separator(first)};
  }

  // A text is stored as soon as it is complete: an undelimited one lies in
  // the transfer buffer, which the separator after it may refill. One that
  // a repeat count hands on to later items is kept in value_text_. Only as
  // many characters as an item of the read holds are ever kept.
  void read_text(const item& it) {
    const char first = s_.value_first();
    if (chars::is_quote(first)) {
      read_delimited();
      store(it, item_kind::text);
      return;
    }
    counted_pieces counted([this] { return text_in_pieces(text_room()); });
    s_.begin_value();
    if (chars::is_digit(first)) {
      const std::string_view digits = s_.gather_value(counted, true);
      if (const std::optional<repeat_split> r = split_repeat(digits, counted)) {
        if (!r->null) {
          if (chars::is_quote(s_.peek_char())) {
            read_delimited();
          } else {
            // Kept beyond this block where later items take it, or where
            // it lies in the keeper of its pieces, which goes with the block.
            text_in_pieces repeated(text_room());
            s_.begin_value();
            text_ = s_.gather_value(repeated);
            if (s_.spilled()) text_ = repeated.text();
            if (r->count > 1 || s_.spilled()) text_ = value_text_.assign(text_);
          }
          store(it, item_kind::text);
        }
        return pend(r->count, r->null, item_kind::text);
      }
    }
    text_ = s_.gather_value(counted);
    if (s_.spilled()) text_ = counted.value().text();
    store(it, item_kind::text);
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
  void read_delimited() {
    const std::int64_t first = s_.offset();  // where the opening quote stands
    const int quote = s_.take_char();
    value_text_.clear();
    const std::size_t room = text_room();
    for (;;) {
      int c = s_.take_char();
      if (c == quote) {
        if (s_.peek_char() != quote) break;
        c = s_.take_char();
      } else if (chars::is_line_end(c)) {
        continue;
      }
      if (value_text_.size() < room) value_text_.push_back(char(c));
    }
    text_ = value_text_;
    // An exclamation mark is no separator: it begins whatever is read next.
    const int after = s_.peek_char();
    if (after >= 0 && !chars::is_separator(after) && !chars::is_bang(after))
      fail("Invalid string input in item %d", first);
  }

  // Takes the whole value up to its separator, so that a text like 12x
  // reaches number values whole and gets its own report; a repeat count
  // before it is split off here. A value too long for the buffer is judged
  // as it comes instead, and refused at its first character that cannot
  // belong to it.
  void read_number(const item& it, item_kind kind) {
    const bool real = kind == item_kind::real;
    const auto make = [real] { return numeral(real); };
    counted_pieces counted(make);
    s_.begin_value();
    std::string_view text = s_.gather_value(counted, true);
    std::uint32_t repeat = 1;
    if (const std::optional<repeat_split> r = split_repeat(text, counted)) {
      if (r->null) return pend(r->count, true, kind);
      repeat = r->count;
      counted_pieces repeated(make);
      s_.begin_value();
      text = s_.gather_value(repeated);
      if (s_.spilled()) return finish_number(it, kind, repeated.value(), repeat);
    } else {
      // An asterisk that ends no repeat count belongs to the value.
      text = s_.gather_value(counted);
      if (s_.spilled()) return finish_number(it, kind, counted.value(), repeat);
    }
    convert(kind, text);
    store(it, kind);
    pend(repeat, false, kind);
  }

  // The same outcome for a value taken in pieces.
  [[gnu::noinline]] void finish_number(const item& it, item_kind kind, const numeral& pieces,
                                       std::uint32_t repeat) {
    if (kind == item_kind::integer) {
      const int32_value n = pieces.integer();
      if (n.error == number_error::malformed) fail(bad_number_message(kind));
      if (n.error == number_error::out_of_range) fail("Integer overflow while reading item %d");
      latest_.integer = n.value;
    } else {
      const real32_value r = pieces.real();
      if (r.error != number_error::none) fail(bad_number_message(kind));
      latest_.real = r.value;
    }
    store(it, kind);
    pend(repeat, false, kind);
  }

  static const char* bad_number_message(item_kind kind) {
    return kind == item_kind::integer ? "Bad integer for item %d in list input"
                                      : "Bad real number in item %d of list input";
  }

  // Converts into latest_; a malformed text, or an integer too
  // large for any sign, ends the run.
  void convert(item_kind kind, std::string_view text) {
    if (kind == item_kind::integer) {
      const int32_value n = to_int32(text, std::size_t(s_.readable_end() - text.data()));
      if (n.error != number_error::none) [[unlikely]] {
        if (n.error == number_error::out_of_range) fail("Integer overflow while reading item %d");
        fail(bad_number_message(kind));
      }
      latest_.integer = n.value;
    } else {
      const real32_value r = to_real32(text, std::size_t(s_.readable_end() - text.data()));
      if (r.error != number_error::none) [[unlikely]]
        fail(bad_number_message(kind));
      latest_.real = r.value;
    }
  }

  // Gives the latest value (or the repeated one) to the item.
  void store(const item& it, item_kind kind) { store_found(it, kind, latest_, text_); }

  token_stream& s_;
  std::span<const item> items_;
  place at_ = place::read_start;
  std::int32_t item_number_ = 0;          // position of the item being read, from 1
  std::optional<std::size_t> slash_end_;  // just past the slash that completed the read
  std::uint32_t repeat_left_ = 0;         // items still to take the repeated value
  bool repeat_null_ = false;
  item_kind repeat_kind_ = item_kind::text;
  std::int64_t repeat_offset_ = 0;  // where the repeat count that is pending began
  std::string_view text_;   // the latest text value
  value latest_{};          // the latest number value
  std::string value_text_;  // a delimited text, or a repeated one
};

// `count` reads, each after(first + k), the kinds as `Kinds` gives them.
template <class Kinds>
void read_records(connection& in, const failure_location& where, std::span<const item> items,
                  Kinds kinds, std::int64_t count, record_done after) {
  token_stream s(in, where);
  for (std::int64_t k = 0; k < count; ++k) {
    reader r(s, items);
    r.read(kinds);
    after(k);
  }
}

}  // namespace list_grammar
