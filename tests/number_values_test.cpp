#include "textio/number_values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

struct int_case {
  std::string_view text;
  std::int32_t value;
};

const int_case int_cases[] = {
    {"0", 0},
    {"+7", 7},
    {"007", 7},
    {"-5", -5},
    {"2147483647", 2147483647},
    {"-2147483647", -2147483647},
    {"000000000000002147483647", 2147483647},
    {"-0", 0},
};

TEST(to_int32, accepted) {
  for (const int_case& c : int_cases) {
    SCOPED_TRACE(c.text);
    const int32_value r = to_int32(c.text);
    EXPECT_EQ(r.error, number_error::none);
    EXPECT_EQ(r.value, c.value);
  }
}

TEST(to_int32, refused) {
  for (const std::string_view text :
       {"1.0", "1e5", "12:", "", "+", "-", "--1", "1-", "x", "0x10", " 1"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(to_int32(text).error, number_error::malformed);
  }
  // 2^64 + 5 in twenty digits, which a 64-bit magnitude would wrap round to 5.
  for (const std::string_view text :
       {"2147483648", "-2147483648", "99999999999999999999", "18446744073709551621"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(to_int32(text).error, number_error::out_of_range);
  }
  // A bad character after too many digits is still a bad integer.
  EXPECT_EQ(to_int32("99999999999x").error, number_error::malformed);
}

// In a buffer, followed by bytes that are no part of it and may be read: the
// same results as the text alone, whatever follows.
TEST(to_int32, the_same_with_bytes_readable_after_it) {
  std::vector<std::string> texts = {"0",          "-0",          "+0",
                                    "7",          "-7",          "12345678",
                                    "-12345678",  "+99999999",   "123456789",
                                    "00000001",   "1.0",         "12:",
                                    "",           "+",           "-",
                                    "--1",        "1-",          "x",
                                    "1 ",         "/1",          "9a",
                                    "a9",         "0x10",        "2147483647",
                                    "2147483648", "-2147483648", "00000000000000000000000007"};
  std::mt19937 random(7);
  for (int k = 0; k < 20000; ++k) {
    std::string t;
    if (k % 3 == 0) t += "-+"[k % 2];
    const int length = int(random() % 10);
    for (int i = 0; i < length; ++i)
      t += char(random() % 8 == 0 ? random() % 256 : '0' + random() % 10);
    texts.push_back(t);
  }
  for (const std::string& text : texts) {
    for (const char after : {' ', '9', '\n', '\xff', '\0', '-'}) {
      SCOPED_TRACE(testing::Message() << '"' << text << "\" followed by " << int(after));
      std::string buffer = text + std::string(16, after);
      const int32_value want = to_int32(text);
      const int32_value got = to_int32(std::string_view(buffer.data(), text.size()), buffer.size());
      ASSERT_EQ(got.error, want.error);
      ASSERT_EQ(got.value, want.value);
    }
  }
}

struct real_case {
  std::string_view text;
  float value;
};

const real_case real_cases[] = {
    {"0.1", 0.1f},              // 0.100000001490116119384765625
    {"16777217", 16777216.0f},  // halfway between two floats: ties to even
    {"16777219", 16777220.0f},  // halfway: the even one is above
    {"1.0+5", 100000.0f},       // a bare sign starts the exponent
    {"2-3", 0.002f},
    {"2.5d-1", 0.25f},
    {"2.5D-1", 0.25f},
    {"1E2", 100.0f},
    {"1e+2", 100.0f},
    {"1e39", std::numeric_limits<float>::infinity()},
    {"-1e39", -std::numeric_limits<float>::infinity()},
    {"1e-45", std::bit_cast<float>(1u)},  // smallest subnormal
    {"7.0e-46", 0.0f},                    // below half the smallest subnormal
    {"-7.0e-46", -0.0f},
    {".", 0.0f},
    {"-.", -0.0f},
    {".e5", 0.0f},
    {"-.d-3", -0.0f},
    {"+7", 7.0f},
    {"7.", 7.0f},
    {".5", 0.5f},
    {"1.5", 1.5f},
    {"-2.25e3", -2250.0f},
    {"-0", -0.0f},
    {"3.4028235e38", FLT_MAX},
    {"3.4028235677973366e38", FLT_MAX},
    // 2^128 - 2^103, halfway between the largest float and 2^128: an infinity.
    {"340282356779733661637539395458142568448", std::numeric_limits<float>::infinity()},
    {"340282356779733661637539395458142568447", FLT_MAX},
    {"1e99999999999999999999", std::numeric_limits<float>::infinity()},
    {"1e-99999999999999999999", 0.0f},
    {"0e99999999999999999999", 0.0f},
    {"0.000000000000000000000000000000000000000000000000001e60", 1e9f},
    {"Inf", std::numeric_limits<float>::infinity()},
    {"-INFINITY", -std::numeric_limits<float>::infinity()},
    {"+inf", std::numeric_limits<float>::infinity()},
    // Just below halfway between the two smallest subnormals, which a
    // detour through double would make a tie.
    {"2.1019476964872256e-45", std::bit_cast<float>(1u)},
    // (2^24 - 1) * 2^-150 in its 113 digits: halfway between the largest
    // subnormal and the smallest normal, to even.
    {"117549428075736429172788299103576651332285899275899042768296"
     "31184250030649651730385585324256680905818939208984375e-150",
     std::bit_cast<float>(0x00800000u)},
    {"117549428075736429172788299103576651332285899275899042768296"
     "311842500306496517303855853242566809058189392089843749999999999999999999e-169",
     std::bit_cast<float>(0x007fffffu)},  // just below it
    // Exponents past 32 bits saturate, never wrap.
    {"1e4294967296", std::numeric_limits<float>::infinity()},
    {"1e4294967297", std::numeric_limits<float>::infinity()},
    {"1e18446744073709551617", std::numeric_limits<float>::infinity()},
    {"-1e-4294967295", -0.0f},
    {"1e-4294967296", 0.0f},
    {"1e-18446744073709551615", 0.0f},
};

TEST(to_real32, accepted_bit_for_bit) {
  for (const real_case& c : real_cases) {
    SCOPED_TRACE(c.text);
    const real32_value r = to_real32(c.text);
    ASSERT_EQ(r.error, number_error::none);
    EXPECT_EQ(bits(r.value), bits(c.value));
  }
}

TEST(to_real32, nan_in_any_case) {
  for (const std::string_view text : {"nan", "NaN", "nAn", "-nan", "+NAN"}) {
    SCOPED_TRACE(text);
    const real32_value r = to_real32(text);
    ASSERT_EQ(r.error, number_error::none);
    EXPECT_TRUE(r.value != r.value);
  }
}

TEST(to_real32, refused) {
  for (const std::string_view text :
       {"1.5q3",   "1.5e", "1.5.2", "0x10",  "info", "nan(1)", "12:",   "in",
        "infinit", "1e+",  "1e5.0", "1e5e5", "1+",   "--1",    "+",     "-",
        "",        "e5",   "1,5",   ".5*3",  "5*3",  "1 ",     "1e--5", "1d+-5",
        "nana",    "-i",   "n",     "na",    "-NA",  "i",      "inf-",  "infin"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(to_real32(text).error, number_error::malformed);
  }
}

// 2^-150 is halfway between zero and the smallest subnormal: ties to even
// gives zero, and any digit beyond it, however far out, tips it up.
TEST(to_real32, every_digit_counts) {
  const std::string half_smallest =
      "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319"
      "094181060791015625e-46";
  EXPECT_EQ(bits(to_real32(half_smallest).value), 0u);
  std::string above = half_smallest;
  above.insert(above.find('e'), std::string(100000, '0') + "1");
  EXPECT_EQ(bits(to_real32(above).value), 1u);

  // 16777217 is halfway between 16777216 and 16777218.
  std::string tie = "16777217." + std::string(100000, '0');
  EXPECT_EQ(to_real32(tie).value, 16777216.0f);
  EXPECT_EQ(to_real32(tie + "1").value, 16777218.0f);
}

// The places where the nearest binary32 changes are the midpoints between
// neighbouring binary32 values. Around a sample of them, written with
// fewer digits (so just off the midpoint, either side) and with every digit
// (exactly on it: ties to even), the conversion must agree with strtof.
TEST(to_real32, agrees_with_strtof_around_midpoints) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<std::uint32_t> normal_bits(0x00800000u, 0x7f7ffffeu);
  std::uniform_int_distribution<std::uint32_t> moderate_bits(0x1e000000u,
                                                             0x62000000u);  // 1e-19 to 6e20
  for (int k = 0; k < 20000; ++k) {
    const float below = std::bit_cast<float>(k % 2 ? normal_bits(random) : moderate_bits(random));
    const double midpoint =
        (double(below) + double(std::nextafter(below, std::numeric_limits<float>::infinity()))) / 2;
    for (const int digits : {6, 8, 9, 12, 16, 17, 19, 25, 120}) {
      char text[200];
      std::snprintf(text, sizeof text, "%.*e", digits - 1, midpoint);
      SCOPED_TRACE(text);
      const real32_value r = to_real32(text);
      ASSERT_EQ(r.error, number_error::none);
      ASSERT_EQ(bits(r.value), bits(std::strtof(text, nullptr)));
    }
  }
}

// Sixteen significant digits and a two-digit exponent, as mesh files are
// written, whose mantissa is taken in one step: random digits and exponents,
// every exponent letter and sign, against strtof on the same number, with
// and without bytes readable after the text.
TEST(to_real32, mesh_form_agrees_with_strtof) {
  std::mt19937_64 random(99);
  const char letters[] = {'e', 'E', 'd', 'D'};
  for (int k = 0; k < 200000; ++k) {
    char text[40];
    const int exponent = int(random() % 100);
    const char* sign = k % 3 == 0 ? "-" : k % 3 == 1 ? "+" : "";
    std::snprintf(text, sizeof text, "%s%d.%015llue%c%02d", sign, int(random() % 10),
                  static_cast<unsigned long long>(random() % 1000000000000000u), k % 2 ? '-' : '+',
                  exponent);
    std::string spelled = text;
    spelled[spelled.find('e')] = letters[k % 4];
    SCOPED_TRACE(spelled);
    const real32_value r = to_real32(spelled);
    ASSERT_EQ(r.error, number_error::none);
    ASSERT_EQ(bits(r.value), bits(std::strtof(text, nullptr)));
    const std::string padded = spelled + "                ";
    const real32_value p =
        to_real32(std::string_view(padded).substr(0, spelled.size()), padded.size());
    ASSERT_EQ(p.error, number_error::none);
    ASSERT_EQ(bits(p.value), bits(r.value));
  }
}

// Mantissas of up to fifteen characters with the point in every place, and
// none, before exponents long enough that the scanner takes the mantissa in
// one step: as strtof reads them.
TEST(to_real32, every_mantissa_shape_before_a_long_exponent) {
  std::mt19937 random(3);
  for (std::size_t length = 1; length <= 15; ++length) {
    for (std::size_t point = 0; point <= length; ++point) {
      for (int k = 0; k < 40; ++k) {
        std::string mantissa;
        for (std::size_t i = 0; i < length; ++i) mantissa += char('0' + random() % 10);
        if (point < length) mantissa[point] = '.';
        if (mantissa == ".") continue;  // no digit: a zero, which strtof does not read
        for (const char* exponent :
             {"e+0000000000000012", "E-00000000000000007", "d0000000000000000"}) {
          const std::string text = (k % 2 ? "-" : "") + mantissa + exponent;
          std::string spelled = text;
          for (char& c : spelled)
            if (c == 'E' || c == 'd') c = 'e';
          SCOPED_TRACE(text);
          const real32_value r = to_real32(text);
          ASSERT_EQ(r.error, number_error::none);
          ASSERT_EQ(bits(r.value), bits(std::strtof(spelled.c_str(), nullptr)));
        }
      }
    }
  }
}

// Texts of the same length that are not of that form: a stray character in
// each place is refused, and near forms still read as strtof reads them.
TEST(to_real32, near_the_mesh_form) {
  const std::string good = "6.392000000000000e-01";
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (const char stray : {'/', ':', 'x', ' ', '.', '\0', '\xb0'}) {
      std::string t = good;
      if (t[i] == stray) continue;
      t[i] = stray;
      SCOPED_TRACE(i);
      EXPECT_EQ(to_real32(t).error, number_error::malformed);
    }
  }
  for (const std::string_view text :
       {"6.392000000000000e+1", "6.3920000000000001e-1", "63.92000000000000e-02",
        "0.000000000000000e+00", "-0.000000000000000e+00", "6.392000000000000-01",
        "1.000000000000000e-45", "9.999999999999999e+99", "6.392000000000000e-001"}) {
    SCOPED_TRACE(text);
    const std::string spelled =
        text.find('e') == std::string_view::npos
            ? std::string(text.substr(0, 17)) + 'e' + std::string(text.substr(17))
            : std::string(text);
    const real32_value r = to_real32(text);
    ASSERT_EQ(r.error, number_error::none);
    EXPECT_EQ(bits(r.value), bits(std::strtof(spelled.c_str(), nullptr)));
  }
}

}  // namespace

namespace {

// How a whole value that the reader holds at once converts. For comparison
// with numeral. (A repeat count in front is the reader's to split
// off, before number values see the value.)
struct whole_outcome {
  number_error error = number_error::none;
  std::uint32_t value_bits = 0;
  friend bool operator==(const whole_outcome&, const whole_outcome&) = default;
};

std::uint32_t value_bits(const int32_value& v) { return std::uint32_t(v.value); }
std::uint32_t value_bits(const real32_value& v) { return bits(v.value); }

template <class Value>
whole_outcome outcome_of(const Value& v) {
  whole_outcome o;
  o.error = v.error;
  if (v.error == number_error::none) o.value_bits = value_bits(v);
  return o;
}

whole_outcome read_whole(std::string_view text, bool real) {
  return real ? outcome_of(to_real32(text)) : outcome_of(to_int32(text));
}

// The same text handed to numeral cut at `cuts`.
whole_outcome read_in_pieces(std::string_view text, bool real,
                             const std::vector<std::size_t>& cuts) {
  numeral pieces(real);
  std::size_t from = 0;
  bool taken = true;
  for (std::size_t k = 0; k <= cuts.size() && taken; ++k) {
    const std::size_t to = k < cuts.size() ? cuts[k] : text.size();
    taken = pieces.add(text.substr(from, to - from));
    from = to;
  }
  const whole_outcome o = real ? outcome_of(pieces.real()) : outcome_of(pieces.integer());
  if (!taken) {
    EXPECT_EQ(o.error, number_error::malformed);
  }
  return o;
}

const std::string_view piece_texts[] = {
    "0",
    "+7",
    "-007",
    "2147483647",
    "2147483648",
    "-2147483648",
    "99999999999x",
    "12x",
    "1.5",
    "-.5",
    ".",
    "-.",
    "+",
    "-",
    "1e5",
    "1.0+5",
    "2-3",
    "2.5d-1",
    "1.5e",
    "1.5.2",
    "1.5q3",
    "0x10",
    "inf",
    "-INFINITY",
    "nAn",
    "info",
    "nan(1)",
    "in",
    "i",
    "infinit",
    "infinityy",
    "3*",
    "3*1.5",
    "3*-7",
    "0*",
    "00*5",
    "200000001*1",
    "99999999999999999999*1",
    "3*4*5",
    "-3*1",
    ".5*3",
    "3*+",
    "3*.",
    "*5",
    "1.5*2",
    "1e5*3",
    "12:",
    "1e39",
    "-1e39",
    "1e-45",
    "7.0e-46",
    "16777217",
    "0.000000000000000000000000000000000000000000001401298464324817",
    "1e99999999999999999999",
    "0.0e99999999",
    "123456789012345678901234567890e-29",
    "2.1019476964872256e-45",
    "117549428075736429172788299103576651332285899275899042768296"
    "31184250030649651730385585324256680905818939208984375e-150",
    "1e4294967296",
    "1e-4294967296",
    "-1e18446744073709551617",
};

// Every text above, cut into two pieces at every place and into single
// characters, reads as the whole text does, for both kinds.
TEST(numeral, agrees_with_the_whole_text) {
  for (const std::string_view text : piece_texts) {
    for (const bool real : {false, true}) {
      SCOPED_TRACE(std::string(text) + (real ? " real" : " integer"));
      const whole_outcome whole = read_whole(text, real);
      for (std::size_t cut = 0; cut <= text.size(); ++cut)
        EXPECT_EQ(read_in_pieces(text, real, {cut}), whole) << "cut at " << cut;
      std::vector<std::size_t> every;
      for (std::size_t i = 1; i < text.size(); ++i) every.push_back(i);
      EXPECT_EQ(read_in_pieces(text, real, every), whole);
    }
  }
}

// In a buffer, followed by bytes that are no part of it and may be read
// (digits, points and signs among them): the same outcome as the text alone,
// for texts of the characters that numbers are made of and of every length
// up to and past what the scanner takes in one step.
TEST(numeral, the_same_with_bytes_readable_after_it) {
  std::mt19937 random(11);
  const std::string_view alphabet = "0123456789.+-eEdD*in x";
  for (int k = 0; k < 200000; ++k) {
    std::string text(1 + random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % (k % 3 == 0 ? 11 : alphabet.size())];
    std::string buffer = text;
    for (int i = 0; i < 24; ++i) buffer += alphabet[random() % alphabet.size()];
    const std::string_view held(buffer.data(), text.size());
    for (const bool real : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << '"' << text << "\" followed by \"" << buffer.substr(text.size())
                   << (real ? "\" real" : "\" integer"));
      const whole_outcome alone = read_whole(text, real);
      const whole_outcome in_buffer = real ? outcome_of(to_real32(held, buffer.size()))
                                           : outcome_of(to_int32(held, buffer.size()));
      ASSERT_EQ(in_buffer, alone);
      numeral pieces(real);
      const std::size_t cut = random() % (text.size() + 1);
      if (pieces.add(held.substr(0, cut))) pieces.add(held.substr(cut));
      ASSERT_EQ(real ? outcome_of(pieces.real()) : outcome_of(pieces.integer()), alone);
    }
  }
}

// Short texts of the characters that numbers are made of, at random.
TEST(numeral, agrees_on_random_texts) {
  std::mt19937 random(7);
  const std::string_view alphabet = "0123456789.+-eEdD*inaINF x";
  for (int k = 0; k < 200000; ++k) {
    std::string text(1 + random() % 9, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const bool real = k % 2 != 0;
    SCOPED_TRACE(text);
    ASSERT_EQ(read_in_pieces(text, real, {random() % (text.size() + 1)}), read_whole(text, real));
  }
}

// A value far longer than anything it keeps: its first character that
// cannot belong to it is refused at once, and what it keeps stays the same
// size whatever the length.
TEST(numeral, long_values_in_bounded_memory) {
  const std::string million_zeros(1000000, '0');
  // 2^-150, halfway between zero and the smallest subnormal.
  const std::string half =
      "0.000000000000000000000000000000000000000000000700649232162408535461864791644958065640130970"
      "938257885878534141944895541342930300743319094181060791015625";
  numeral tie(true);
  ASSERT_TRUE(tie.add(half));
  for (int k = 0; k < 50; ++k) ASSERT_TRUE(tie.add(million_zeros));
  EXPECT_EQ(bits(tie.real().value), 0u);  // to even
  ASSERT_TRUE(tie.add("1"));
  EXPECT_EQ(bits(tie.real().value), 1u);  // above the tie
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(tie.add(million_zeros));
  EXPECT_EQ(bits(tie.real().value), 1u);

  // 16777217 followed by twenty million zeros before the point is an
  // infinity; an exponent that takes them back leaves 16777217, halfway
  // between two binary32 values, rounded to even.
  numeral wide(true);
  ASSERT_TRUE(wide.add("16777217"));
  for (int k = 0; k < 20; ++k) ASSERT_TRUE(wide.add(million_zeros));
  EXPECT_EQ(wide.real().value, std::numeric_limits<float>::infinity());
  ASSERT_TRUE(wide.add("e-20000000"));
  EXPECT_EQ(wide.real().value, 16777216.0f);

  numeral leading(false);
  for (int k = 0; k < 20; ++k) ASSERT_TRUE(leading.add(million_zeros));
  ASSERT_TRUE(leading.add("2147483647"));
  EXPECT_EQ(leading.integer().value, 2147483647);
  ASSERT_TRUE(leading.add(million_zeros));
  EXPECT_EQ(leading.integer().error, number_error::out_of_range);
  EXPECT_FALSE(leading.add(std::string_view("\0", 1)));
  EXPECT_EQ(leading.integer().error, number_error::malformed);

  numeral zeros_device(false);
  EXPECT_FALSE(zeros_device.add(std::string(8192, '\0')));
  EXPECT_EQ(zeros_device.integer().error, number_error::malformed);

  EXPECT_LE(sizeof(numeral), 256u);
}

}  // namespace

namespace {

// The value of a run of decimal digits.
std::uint32_t expected_value(const std::string& digits) {
  return std::uint32_t(std::stoul(digits));
}

// Digit words: 1 to 8 digits read as one word give their value; a byte that
// is no digit, in any place of the word, gives none.
TEST(quick_ways, digit_words_hold_digits_alone) {
  for (std::size_t size = 1; size <= 8; ++size) {
    std::string text = std::string("31415926").substr(0, size) + "xxxxxxxx";
    std::uint32_t value = 0;
    ASSERT_TRUE(quick::word_value(quick::digit_word(text.data(), size), value)) << size;
    EXPECT_EQ(value, expected_value(text.substr(0, size)));
    for (std::size_t at = 0; at < size; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string t = text;
        t[at] = char(b);
        const bool digit = b >= '0' && b <= '9';
        ASSERT_EQ(quick::word_value(quick::digit_word(t.data(), size), value), digit)
            << "byte " << b << " at " << at << " of " << size;
        if (digit) {
          ASSERT_EQ(value, expected_value(t.substr(0, size)));
        }
      }
    }
  }
  // The signs and lengths an integer's digit word is for: the rest is left
  // to the numeral.
  std::uint64_t word = 0;
  unsigned negative = 0;
  for (const auto& [text, taken, minus] : {std::tuple{"7", true, 0u},
                                           {"-7", true, 1u},
                                           {"+12345678", true, 0u},
                                           {"-99999999", true, 1u},
                                           {"123456789", false, 0u},
                                           {"-", false, 1u},
                                           {"+", false, 0u}}) {
    const std::string held = std::string(text) + "         ";
    ASSERT_EQ(quick::integer_word(held.data(), std::strlen(text), word, negative), taken) << text;
    if (taken) {
      EXPECT_EQ(negative, minus) << text;
    }
  }
}

// m x 10^q: wherever a quick way gives a binary32, it is the one strtof
// gives; each way takes what its condition names (all of the binary32 one,
// nearly all of the binary64 one), and nothing past its reach.
TEST(quick_ways, binary32_agrees_with_strtof_where_it_applies) {
  std::mt19937_64 random(17);
  std::size_t small_taken = 0, small = 0, wide_taken = 0, wide = 0;
  for (int k = 0; k < 300000; ++k) {
    const int digits = 1 + int(random() % 19);
    std::uint64_t m = random() % 10000000000000000000u;
    for (int d = 19; d > digits; --d) m /= 10;
    const int q = int(random() % 61) - 30;
    float f = 0;
    const bool taken = quick::binary32(m, q, f);
    const std::string text = std::to_string(m) + "e" + std::to_string(q);
    if (taken) {
      ASSERT_EQ(bits(f), bits(std::strtof(text.c_str(), nullptr))) << text;
    }
    if (q < -22 || q > 22) {
      ASSERT_FALSE(taken) << text;
    }
    const bool is_small = m <= (1u << 24) && q >= -10 && q <= 10;
    (is_small ? small : wide) += q >= -22 && q <= 22;
    (is_small ? small_taken : wide_taken) += taken;
  }
  EXPECT_EQ(small_taken, small);
  EXPECT_GT(wide_taken, wide * 9 / 10);
  // On a binary32 midpoint the binary64 way cannot tell: it gives none.
  float f = 0;
  EXPECT_FALSE(quick::binary32(16777217, 0, f));
}

// The %e shape: taken apart where it is one, its value from its words' as
// strtof reads it; any other shape is left to the numeral.
TEST(quick_ways, e_shape_agrees_with_strtof) {
  std::mt19937_64 random(5);
  int taken = 0, within_reach = 0;
  for (int k = 0; k < 100000; ++k) {
    char text[48];
    const int fraction = 1 + int(random() % 15);
    const int exponent = (k % 2 ? -1 : 1) * int(random() % (k % 10 ? 8 : 100));
    std::snprintf(text, sizeof text, "%s%d.%0*llu%c%c%02d", k % 3 ? "-" : "", int(random() % 10),
                  fraction,
                  static_cast<unsigned long long>(random() % 1000000000000000u) %
                      static_cast<unsigned long long>(std::pow(10.0, fraction)),
                  "eEdD"[k % 4], exponent < 0 ? '-' : '+', std::abs(exponent));
    std::string held = std::string(text) + "        ";
    quick::e_real r{};
    std::uint64_t words[2];
    ASSERT_TRUE(quick::e_words(held.data(), std::strlen(text), r, words)) << text;
    std::uint32_t values[2];
    ASSERT_TRUE(quick::word_value(words[0], values[0]) && quick::word_value(words[1], values[1]));
    float f = 0;
    std::string spelled = text;
    for (char& c : spelled)
      if (c == 'E' || c == 'd' || c == 'D') c = 'e';
    if (quick::e_value(r, values, f)) {
      ASSERT_EQ(bits(f), bits(std::strtof(spelled.c_str(), nullptr))) << text;
      ++taken;
    }
    within_reach += std::abs(exponent - fraction) <= 22;
  }
  EXPECT_GT(taken, within_reach * 9 / 10);
  for (const char* text : {"1.5e3", "1.5e+3", "15.e+03", "1.5e+003", "1.5+03", "1.5e+0x", "-1",
                           "1.5q+03", ".5e+03", "1.5000000000000000e+03"}) {
    const std::string held = std::string(text) + "        ";
    quick::e_real r{};
    std::uint64_t words[2];
    EXPECT_FALSE(quick::e_words(held.data(), std::strlen(text), r, words)) << text;
  }
}

}  // namespace
