#include "textio/free_format.h"

#include <array>
#include <cstring>
#include <new>
#include <string>

#include "textio/connection.h"
#include "textio/number_values.h"

namespace {

// LF, a CR LF pair and the end of a source all reach the reader as LF. A CR
// on its own reaches it as CR.
constexpr int record_end = '\n';

constexpr std::array<bool, 256> separator_table = [] {
  std::array<bool, 256> t{};
  for (const char c : {' ', '\t', ',', ';', '/', '\r', '\n'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

bool is_separator(int c) { return separator_table[std::size_t(c)]; }
bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_line_end(int c) { return c == '\n' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_quote(int c) { return c == '\'' || c == '"'; }

// Takes characters one at a time from a connection's transfer buffer, with
// one character of look-back.
class scanner {
public:
  scanner(connection& in, const failure_location& where) : in_(in), where_(where) {}

  int take() {
    if (pushed_back_) {
      pushed_back_ = false;
      return last_;
    }
    if (in_.next < in_.end) {
      const int c = static_cast<unsigned char>(in_.buffer[in_.next]);
      if (c != '\r') {
        ++in_.next;
        return last_ = c;
      }
    }
    return last_ = take_slow();
  }

  // One character deep: the reader never gives back twice in a row.
  void give_back() { pushed_back_ = true; }

  // The character taken last, also when given back, was LF or CR.
  bool at_record_end() const { return is_line_end(last_); }

  void skip_blanks() {
    int c;
    do c = take();
    while (is_blank(c));
    give_back();
  }

  // The end of a read: the rest of the record is never looked at. Running
  // into the end of a file here means the last record had more on it than
  // the read took, and no line end.
  void skip_rest_of_record() {
    pushed_back_ = false;
    for (;;) {
      const char* from = in_.buffer.data() + in_.next;
      if (const void* lf = std::memchr(from, '\n', in_.end - in_.next)) {
        in_.next += std::size_t(static_cast<const char*>(lf) - from) + 1;
        return;
      }
      in_.next = in_.end;
      if (refill(in_, where_) == 0) {
        if (in_.memory) return;
        fail_run(where_, "End of file");
      }
    }
  }

  const failure_location& where() const { return where_; }

private:
  int take_slow() {
    if (in_.next == in_.end && refill(in_, where_) == 0) {
      // The last record ends once, whether or not it had a line end.
      if (in_.at_end) fail_run(where_, "End of file");
      in_.at_end = true;
      return record_end;
    }
    const int c = static_cast<unsigned char>(in_.buffer[in_.next++]);
    if (c != '\r') return c;
    // A CR and the LF after it are one record end, also across a refill.
    if (in_.next == in_.end && refill(in_, where_) == 0) return '\r';
    if (in_.buffer[in_.next] != '\n') return '\r';
    ++in_.next;
    return record_end;
  }

  connection& in_;
  const failure_location& where_;
  int last_ = 0;
  bool pushed_back_ = false;
};

// The characters of the value being read. Kept between reads only to keep
// its room; its content never carries over.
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
  bool null = false;           // no value: the item keeps what it held
  std::uint32_t repeat = 1;    // the value or null value counts for this many items
};

class free_format_reader {
public:
  free_format_reader(connection& in, const failure_location& where) : s_(in, where) {}

  void read(std::initializer_list<item> items) {
    for (const item& it : items) {
      ++item_number_;
      if (repeat_left_ > 0) {
        take_repeated(it);
        continue;
      }
      if (complete_) continue;
      if (!position_on_value()) continue;
      const value_outcome v = read_value(it);
      if (v.repeat > 1) {
        repeat_left_ = v.repeat - 1;
        repeat_null_ = v.null;
        repeat_kind_ = it.kind;
      }
    }
    if (!s_.at_record_end()) s_.skip_rest_of_record();
  }

private:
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

  // Consuming a separator, after every value and every null value.
  void consume_separator() {
    s_.skip_blanks();
    comma_seen_ = false;
    switch (s_.take()) {
    case ',':
    case ';':
      comma_seen_ = true;
      s_.skip_blanks();
      break;
    case '/': complete_ = true; break;
    case record_end: break;
    case '\r':  // on its own: acts as a blank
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
      if (is_line_end(c)) continue;
      if (c == '/') {
        complete_ = true;
        return;
      }
      if (c == ',' && !comma_seen_) {
        s_.skip_blanks();
        c = s_.take();
        if (is_line_end(c)) continue;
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
      } while (c == '\r');
      s_.give_back();
      if (!is_separator(c)) return true;
      consume_separator();
      if (comma_seen_ || !s_.at_record_end()) return false;
      skip_to_next_value();
    } else if (s_.at_record_end()) {
      skip_to_next_value();
    } else {
      s_.skip_blanks();
      const int c = s_.take();
      s_.give_back();
      if (is_line_end(c)) skip_to_next_value();
    }
    return !complete_;
  }

  value_outcome read_value(const item& it) {
    const int c = s_.take();
    if (is_separator(c)) {
      s_.give_back();
      consume_separator();
      return {.null = true};
    }
    value_outcome v = it.kind == item_kind::text ? read_text(c) : read_number(it.kind, c);
    if (!v.null) store(it);
    return v;
  }

  std::uint32_t checked_repeat(std::uint32_t count) {
    if (count == 0) fail("Zero repeat count in item %d of list input");
    if (count > largest_repeat) fail("Repeat count overflow in item %d of list input");
    return count;
  }

  value_outcome read_text(int c) {
    value_text.clear();
    if (is_quote(c)) {
      read_delimited(c);
      return {};
    }
    if (is_digit(c)) {
      do {
        value_text.push_back(char(c));
        c = s_.take();
      } while (is_digit(c));
      if (c == '*') {
        const repeat_prefix r = find_repeat_count(value_text + '*');
        value_outcome v{.repeat = checked_repeat(r.count)};
        value_text.clear();
        c = s_.take();
        if (is_separator(c)) {
          s_.give_back();
          consume_separator();
          v.null = true;
        } else if (is_quote(c)) {
          read_delimited(c);
        } else {
          read_undelimited(c);
        }
        return v;
      }
    }
    read_undelimited(c);
    return {};
  }

  // Characters up to the next separator, which belongs to the separator rules.
  void read_undelimited(int c) {
    while (!is_separator(c)) {
      value_text.push_back(char(c));
      c = s_.take();
    }
    s_.give_back();
    consume_separator();
  }

  // A text in quotes may hold blanks, commas and slashes, and runs on over
  // record ends; a doubled quote stands for one.
  void read_delimited(int quote) {
    int c;
    for (;;) {
      c = s_.take();
      if (c == quote) {
        c = s_.take();
        if (c != quote) break;
      } else if (is_line_end(c)) {
        continue;
      }
      value_text.push_back(char(c));
    }
    if (c == '!') {  // not a separator: it begins whatever is read next
      s_.give_back();
      return;
    }
    if (!is_separator(c)) fail("Invalid string input in item %d");
    s_.give_back();
    consume_separator();
  }

  // Gathers the whole value up to its separator, so that a text like 12x
  // reaches number values whole and gets its own report.
  value_outcome read_number(item_kind kind, int c) {
    value_text.clear();
    do {
      value_text.push_back(char(c));
      c = s_.take();
    } while (!is_separator(c));
    s_.give_back();

    value_outcome v;
    std::string_view text = value_text;
    if (const repeat_prefix r = find_repeat_count(text); r.digits > 0) {
      v.repeat = checked_repeat(r.count);
      text.remove_prefix(r.digits + 1);
      v.null = text.empty();
    }
    if (!v.null) {
      if (kind == item_kind::integer) {
        const int32_value n = to_int32(text);
        if (n.error == number_error::malformed) fail("Bad integer for item %d in list input");
        if (n.error == number_error::out_of_range) fail("Integer overflow while reading item %d");
        integer_ = n.value;
      } else {
        const real32_value r = to_real32(text);
        if (r.error != number_error::none) fail("Bad real number in item %d of list input");
        real_ = r.value;
      }
    }
    consume_separator();
    return v;
  }

  // Gives the latest value (or the repeated one) to the item.
  void store(const item& it) {
    switch (it.kind) {
    case item_kind::text:
      store_text(static_cast<char*>(it.destination), it.width, value_text);
      break;
    case item_kind::integer: *static_cast<std::int32_t*>(it.destination) = integer_; break;
    case item_kind::real: *static_cast<float*>(it.destination) = real_; break;
    }
  }

  scanner s_;
  std::int32_t item_number_ = 0;  // position of the item being read, from 1
  bool complete_ = false;         // a slash was met: later items keep their values
  bool comma_seen_ = false;       // the separator consumed last held a comma or semicolon
  std::uint32_t repeat_left_ = 0; // items still to take the repeated value
  bool repeat_null_ = false;
  item_kind repeat_kind_ = item_kind::text;
  std::int32_t integer_ = 0;      // the latest integer value
  float real_ = 0;                // the latest real value
};

void read_from(connection& in, const failure_location& where, std::initializer_list<item> items) {
  try {
    free_format_reader(in, where).read(items);
  } catch (const std::bad_alloc&) {
    fail_system("Memory allocation failed");
  }
}

}  // namespace

void free_format_read(int unit, const failure_location& where, std::initializer_list<item> items) {
  connection* in = find_connection(unit);
  if (!in) fail_run(where, with_item("Unit %d is not connected", unit));
  if (in->granted == access_mode::write) fail_run(where, "Cannot read from file opened for WRITE");
  read_from(*in, where, items);
}

void free_format_read(std::string_view text, const failure_location& where,
                      std::initializer_list<item> items) {
  connection in = memory_source(text);
  read_from(in, where, items);
}

void whole_line_read(const failure_location& where, char* into, std::size_t width) {
  connection* in = find_connection(stdin_unit);
  if (!in) fail_run(where, with_item("Unit %d is not connected", stdin_unit));
  const auto next_byte = [&]() -> int {
    if (in->next == in->end && refill(*in, where) == 0) return -1;
    return static_cast<unsigned char>(in->buffer[in->next++]);
  };
  // A line ends at LF, at CR LF, or at a CR on its own.
  const auto ends_line = [&](int c) {
    if (c == '\n') return true;
    if (c != '\r') return false;
    if ((in->next < in->end || refill(*in, where) > 0) && in->buffer[in->next] == '\n') ++in->next;
    return true;
  };

  std::string line;
  for (;;) {
    const int c = next_byte();
    if (c < 0) fail_run(where, "End of file");
    if (ends_line(c)) break;
    line.push_back(char(c));
    if (line.size() < width) continue;
    for (;;) {  // the rest of a long line is dropped
      const int rest = next_byte();
      if (rest < 0) fail_run(where, "End of file");
      if (ends_line(rest)) break;
    }
    break;
  }
  store_text(into, width, line);
}
