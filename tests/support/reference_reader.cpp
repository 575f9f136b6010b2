#include "tests/support/reference_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace reference {
namespace {

constexpr int lf = 10;
constexpr int cr = 13;
constexpr long long largest_repeat = 200000000;

bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_separator(int c) {
  return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '/' || c == cr || c == lf;
}
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_quote(int c) { return c == '\'' || c == '"'; }
bool all_digits(const std::string& t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return is_digit(c); });
}

// A failure of the read: its message line without the prefix.
struct failure {
  std::string message;
};

std::string numbered(const char* before, long long n, const char* after) {
  return before + std::to_string(n) + after;
}

// Unsigned integers of any size, little-endian in 32-bit limbs: just what
// exact rounding needs.
struct big {
  std::vector<std::uint32_t> limbs;  // no high zero limbs; empty is zero

  void trim() {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  void multiply_add(std::uint32_t m, std::uint32_t a) {
    std::uint64_t carry = a;
    for (std::uint32_t& l : limbs) {
      const std::uint64_t v = std::uint64_t(l) * m + carry;
      l = std::uint32_t(v);
      carry = v >> 32;
    }
    if (carry) limbs.push_back(std::uint32_t(carry));
    trim();
  }
  big shifted(long long bits) const {
    big r;
    if (limbs.empty()) return r;
    const std::size_t whole = std::size_t(bits / 32);
    const unsigned part = unsigned(bits % 32);
    r.limbs.assign(whole, 0);
    std::uint32_t carry = 0;
    for (const std::uint32_t l : limbs) {
      r.limbs.push_back(part ? (l << part) | carry : l);
      carry = part ? l >> (32 - part) : 0;
    }
    if (carry) r.limbs.push_back(carry);
    return r;
  }
  long long bit_length() const {
    if (limbs.empty()) return 0;
    long long n = 32 * (long long)(limbs.size() - 1);
    for (std::uint32_t top = limbs.back(); top; top >>= 1) ++n;
    return n;
  }
  friend int compare(const big& a, const big& b) {
    if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
    for (std::size_t i = a.limbs.size(); i-- > 0;)
      if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
  }
  void subtract(const big& b) {  // b <= *this
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      std::int64_t v = std::int64_t(limbs[i]) - borrow - (i < b.limbs.size() ? b.limbs[i] : 0);
      borrow = v < 0;
      if (v < 0) v += std::int64_t(1) << 32;
      limbs[i] = std::uint32_t(v);
    }
    trim();
  }
};

big power_of_ten(long long n) {
  big r;
  r.limbs = {1};
  for (long long i = 0; i < n; ++i) r.multiply_add(10, 0);
  return r;
}

// One read's state and its steps, in the order the rules give them.
class reader {
public:
  reader(source& from, std::span<const item> items) : s_(from), items_(items) {}

  outcome run() {
    outcome o;
    try {
      for (const item& it : items_) read_item(it);
      end_read();
    } catch (const failure& f) {
      o.failed = true;
      o.message = f.message;
      return o;
    }
    o.at_slash = complete_;
    o.after_slash = after_slash_;
    return o;
  }

private:
  // Taking a character: the look-back first, then the source; at its end
  // the last record end once, and a failure after that.
  int take() {
    int c;
    if (has_look_back_) {
      has_look_back_ = false;
      c = look_back_;
    } else if (s_.at < s_.bytes.size()) {
      c = static_cast<unsigned char>(s_.bytes[s_.at++]);
    } else if (!s_.ended) {
      s_.ended = true;
      c = lf;
    } else {
      throw failure{"End of file"};
    }
    at_record_end_ = c == lf || c == cr;
    last_ = c;
    return c;
  }
  void give_back(int c) {
    look_back_ = c;
    has_look_back_ = true;
  }
  void skip_blanks() {
    int c;
    do c = take();
    while (is_blank(c));
    give_back(c);
  }
  [[noreturn]] void fail(const char* before, const char* after) {
    throw failure{numbered(before, item_number_, after)};
  }

  void complete_at_slash() {
    complete_ = true;
    after_slash_ = s_.at;
  }

  // Consuming a separator.
  void consume_separator() {
    lone_cr_ = false;
    skip_blanks();
    comma_seen_ = false;
    const int c = take();
    if (c == ',' || c == ';') {
      comma_seen_ = true;
      skip_blanks();
    } else if (c == '/') {
      complete_at_slash();
    } else if (c == lf) {
    } else if (c == cr) {
      const int d = take();
      if (d != lf) {
        give_back(d);
        lone_cr_ = true;
      }
    } else {
      give_back(c);
    }
  }

  // Skipping to the next value after a record end.
  void skip_to_next_value() {
    for (;;) {
      skip_blanks();
      const int c = take();
      if (c == lf || c == cr) continue;
      if (c == '/') {
        complete_at_slash();
        return;
      }
      if (c == ',') {
        if (comma_seen_) {
          give_back(c);
          return;
        }
        skip_blanks();
        const int d = take();
        if (d == lf || d == cr) continue;
        give_back(d);
        return;
      }
      give_back(c);
      return;
    }
  }

  // Positioning on the value; false when the item keeps its value.
  bool position_on_value() {
    if (item_number_ == 1) {
      for (;;) {
        skip_blanks();
        const int c = take();
        give_back(c);
        if (!is_separator(c)) return true;
        consume_separator();
        // A CR that is not followed by LF separates like a blank: before
        // the first value it is passed over as a blank would be.
        if (lone_cr_) continue;
        if (comma_seen_ || !at_record_end_) return false;
        skip_to_next_value();
        break;
      }
    } else if (at_record_end_) {
      skip_to_next_value();
    } else {
      skip_blanks();
      const int c = take();
      give_back(c);
      if (c == lf || c == cr) skip_to_next_value();
    }
    return !complete_;
  }

  void read_item(const item& it) {
    ++item_number_;
    if (repeat_left_ > 0) {
      if (!repeat_null_ && repeat_kind_ != it.kind)
        throw failure{std::string("Read type ") + kind_name(repeat_kind_) + " where " +
                      kind_name(it.kind) + " was expected for item " +
                      std::to_string(item_number_)};
      if (!repeat_null_) store(it);
      --repeat_left_;
      return;
    }
    if (complete_) return;
    if (!position_on_value()) return;
    const int c = take();
    if (is_separator(c)) {  // a null value
      give_back(c);
      consume_separator();
      return;
    }
    switch (it.kind) {
    case item_kind::text: read_text(it, c); break;
    case item_kind::integer: read_integer(it, c); break;
    case item_kind::real: read_real(it, c); break;
    }
  }

  static const char* kind_name(item_kind k) {
    return k == item_kind::text ? "CHARACTER" : k == item_kind::integer ? "INTEGER" : "REAL";
  }

  // The value (held in text_, integer_ or real_) to an item, and to the
  // next r - 1 items.
  void store(const item& it) {
    switch (it.kind) {
    case item_kind::text: {
      char* into = static_cast<char*>(it.destination);
      for (std::size_t i = 0; i < it.width; ++i) into[i] = i < text_.size() ? text_[i] : ' ';
      break;
    }
    case item_kind::integer: std::memcpy(it.destination, &integer_, 4); break;
    case item_kind::real: std::memcpy(it.destination, &real_, 4); break;
    }
  }
  void pend(long long r, bool null, item_kind kind) {
    repeat_left_ = r - 1;
    repeat_null_ = null;
    repeat_kind_ = kind;
  }
  long long repeat_count(const std::string& digits) {
    long long r = 0;
    for (const char d : digits) r = std::min(r * 10 + (d - '0'), largest_repeat + 1);
    if (r == 0) fail("Zero repeat count in item ", " of list input");
    if (r > largest_repeat) fail("Repeat count overflow in item ", " of list input");
    return r;
  }

  // Characters up to the next separator, which is given back and consumed.
  std::string undelimited(int first) {
    std::string t(1, char(first));
    int c;
    while (!is_separator(c = take())) t += char(c);
    give_back(c);
    consume_separator();
    return t;
  }
  std::string delimited(int quote) {
    std::string t;
    for (;;) {
      const int c = take();
      if (c == quote) {
        const int d = take();
        if (d == quote) {
          t += char(quote);
          continue;
        }
        if (!is_separator(d) && d != '!') fail("Invalid string input in item ", "");
        give_back(d);
        consume_separator();
        return t;
      }
      if (c == lf || c == cr) continue;
      t += char(c);
    }
  }

  void read_text(const item& it, int c) {
    if (is_quote(c)) {
      text_ = delimited(c);
      store(it);
      return;
    }
    if (is_digit(c)) {
      std::string digits(1, char(c));
      int d;
      while (is_digit(d = take())) digits += char(d);
      if (d == '*') {
        const long long r = repeat_count(digits);
        const int e = take();
        if (is_separator(e)) {
          give_back(e);
          consume_separator();
          pend(r, true, it.kind);
          return;
        }
        text_ = is_quote(e) ? delimited(e) : undelimited(e);
        store(it);
        pend(r, false, it.kind);
        return;
      }
      if (is_separator(d)) {
        give_back(d);
        consume_separator();
        text_ = digits;
      } else {
        text_ = digits + undelimited(d);
      }
      store(it);
      return;
    }
    text_ = undelimited(c);
    store(it);
  }

  // A number value: its characters up to the separator, and a repeat count
  // in front of them where digits alone stand before an asterisk. Returns
  // false for a repeated null value (already pending).
  bool number_text(const item& it, int c, std::string& text, long long& r) {
    text.assign(1, char(c));
    r = 1;
    for (;;) {
      const int d = take();
      if (is_separator(d)) {
        give_back(d);
        break;
      }
      if (d == '*' && r == 1 && repeat_digits_ == 0 && all_digits(text)) {
        r = repeat_count(text);
        repeat_digits_ = text.size();
        const int e = take();
        if (is_separator(e)) {
          give_back(e);
          consume_separator();
          pend(r, true, it.kind);
          return false;
        }
        text.assign(1, char(e));
        continue;
      }
      text += char(d);
    }
    return true;
  }

  void read_integer(const item& it, int c) {
    std::string t;
    long long r = 1;
    repeat_digits_ = 0;
    if (!number_text(it, c, t, r)) return;
    std::size_t k = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
      negative = t[0] == '-';
      k = 1;
    }
    const std::string digits = t.substr(k);
    if (!all_digits(digits)) fail("Bad integer for item ", " in list input");
    long long magnitude = 0;
    for (const char d : digits) magnitude = std::min(magnitude * 10 + (d - '0'), 2147483648LL);
    if (magnitude > 2147483647) fail("Integer overflow while reading item ", "");
    integer_ = std::int32_t(negative ? -magnitude : magnitude);
    store(it);
    consume_separator();
    if (r > 1) pend(r, false, it.kind);
  }

  void read_real(const item& it, int c) {
    std::string t;
    long long r = 1;
    repeat_digits_ = 0;
    if (!number_text(it, c, t, r)) return;
    if (!real_value(t, real_)) fail("Bad real number in item ", " of list input");
    store(it);
    consume_separator();
    if (r > 1) pend(r, false, it.kind);
  }

  // A real value's text: false when it breaks the rules.
  static bool real_value(const std::string& t, float& out) {
    std::size_t k = 0;
    bool negative = false;
    if (t[k] == '+' || t[k] == '-') negative = t[k++] == '-';
    if (k == t.size()) return false;
    const char first = t[k];
    if (first == 'I' || first == 'i' || first == 'N' || first == 'n') {
      std::string word = t.substr(k);
      for (char& ch : word) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
      if (word == "inf" || word == "infinity") {
        out = negative ? -std::numeric_limits<float>::infinity()
                       : std::numeric_limits<float>::infinity();
        return true;
      }
      if (word == "nan") {
        // A quiet NaN; its sign goes with it, as every value's does.
        out = std::copysign(std::numeric_limits<float>::quiet_NaN(), negative ? -1.0f : 1.0f);
        return true;
      }
      return false;
    }
    if (!is_digit(first) && first != '.') return false;
    std::string mantissa;
    bool point = false;
    while (k < t.size() && (is_digit(t[k]) || (t[k] == '.' && !point))) {
      point = point || t[k] == '.';
      mantissa += t[k++];
    }
    long long exponent = 0;
    if (k < t.size()) {
      const char e = t[k];
      bool exponent_negative = false;
      if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
        ++k;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) exponent_negative = t[k++] == '-';
      } else if (e == '+' || e == '-') {
        exponent_negative = e == '-';
        ++k;
      } else {
        return false;
      }
      if (k == t.size()) return false;
      for (; k < t.size(); ++k) {
        if (!is_digit(t[k])) return false;
        // Held far beyond any float's reach, and far from overflow.
        exponent = std::min(exponent * 10 + (t[k] - '0'), 1000000000000LL);
      }
      if (exponent_negative) exponent = -exponent;
    }
    out = nearest_binary32(mantissa, exponent, negative);
    return true;
  }

  // The end of a read.
  void end_read() {
    if (at_record_end_) {
      // A CR given back with its LF after it: the two are one record end.
      if (last_ == cr && has_look_back_ && s_.at < s_.bytes.size() && s_.bytes[s_.at] == '\n')
        ++s_.at;
      return;
    }
    bool met_end = false;
    for (;;) {
      const bool ended_before = s_.ended;
      const int c = take();
      if (!ended_before && s_.ended) met_end = true;
      if (c == lf) break;
    }
    if (met_end && !s_.memory) throw failure{"End of file"};
  }

  source& s_;
  std::span<const item> items_;
  long long item_number_ = 0;
  bool complete_ = false;
  std::size_t after_slash_ = 0;
  bool at_record_end_ = false;
  bool comma_seen_ = false;
  bool lone_cr_ = false;  // the separator consumed last was a CR without LF
  long long repeat_left_ = 0;
  bool repeat_null_ = false;
  item_kind repeat_kind_ = item_kind::text;
  int look_back_ = 0;
  bool has_look_back_ = false;
  int last_ = 0;
  std::size_t repeat_digits_ = 0;
  std::string text_;
  std::int32_t integer_ = 0;
  float real_ = 0;
};

}  // namespace

float nearest_binary32(std::string_view mantissa, long long exponent, bool negative) {
  std::string digits;
  long long scale = exponent;  // the value is digits x 10^scale
  bool after_point = false;
  for (const char c : mantissa) {
    if (c == '.') {
      after_point = true;
      continue;
    }
    digits += c;
    if (after_point) --scale;
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  const float zero = negative ? -0.0f : 0.0f;
  if (digits.empty()) return zero;
  while (digits.back() == '0') {
    digits.pop_back();
    ++scale;
  }
  // No float and no midpoint between two floats has anywhere near 800
  // significant digits, so the digits past the 800th only say that the
  // value lies above the first 800: a 1 in their place says the same.
  if (digits.size() > 800) {
    scale += (long long)digits.size() - 801;
    digits.resize(800);
    digits += '1';
  }
  const long long n = (long long)digits.size();
  const float infinity =
      negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  if (n + scale - 1 >= 39) return infinity;  // at least 10^39, above 2^128
  if (n + scale <= -46) return zero;         // below 10^-46, below 2^-150
  big num, den;
  for (const char d : digits) num.multiply_add(10, std::uint32_t(d - '0'));
  if (scale >= 0) {
    for (long long i = 0; i < scale; ++i) num.multiply_add(10, 0);
    den.limbs = {1};
  } else {
    den = power_of_ten(-scale);
  }
  // f = floor(log2(num / den)).
  long long f = num.bit_length() - den.bit_length();
  const bool at_least =
      f >= 0 ? compare(num, den.shifted(f)) >= 0 : compare(num.shifted(-f), den) >= 0;
  if (!at_least) --f;
  // The value as q x 2^e with q of 24 bits, or fewer where the value is
  // subnormal (e is never below -149).
  long long e = std::max(f - 23, -149LL);
  big a = num, b = den;
  if (e >= 0)
    b = b.shifted(e);
  else
    a = a.shifted(-e);
  std::uint32_t q = 0;
  for (int bit = 24; bit >= 0; --bit) {
    const big part = b.shifted(bit);
    if (compare(a, part) >= 0) {
      a.subtract(part);
      q |= std::uint32_t(1) << bit;
    }
  }
  const int half = compare(a.shifted(1), b);
  if (half > 0 || (half == 0 && (q & 1))) ++q;
  if (q == (std::uint32_t(1) << 24)) {
    q >>= 1;
    ++e;
  }
  if (e > 104) return infinity;
  const float magnitude = std::ldexp(float(q), int(e));
  return negative ? -magnitude : magnitude;
}

outcome read(source& from, std::span<const item> items) {
  // A file connected while empty is at its end from the start.
  if (!from.memory && !from.connected) {
    from.connected = true;
    from.ended = from.bytes.empty();
  }
  return reader(from, items).run();
}

}  // namespace reference
