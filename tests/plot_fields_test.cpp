#include "convert/plot_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include <string_view>
#include <vector>

#include "convert/corner_fields.h"

namespace {

std::string exponent(float v) {
  char field[exponent_field_width];
  exponent_field(v, field);
  return {field, sizeof field};
}

std::string exponent_exact(float v) {
  char field[exponent_field_width];
  exponent_field_exact(v, field);
  return {field, sizeof field};
}

std::string integer(std::int32_t n, std::size_t width) {
  char field[16];
  integer_field(n, width, field);
  return {field, width};
}

// The field by way of printf, whose conversion of a double is exact and rounds
// ties to even: "%.4e" gives d.dddde±XX, which is shifted to 0.ddddd.
std::string exponent_by_printf(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4e", std::fabs(double(v)));
  const std::string_view t = text;
  const int e = std::atoi(text + t.find('e') + 1);
  const int q = v == 0 ? 0 : e + 1;
  std::string digits(1, t[0]);
  digits.append(t.substr(2, 4));
  char field[16];
  std::snprintf(field, sizeof field, "%c0.%sE%c%02d", std::signbit(v) ? '-' : ' ', digits.c_str(),
                q < 0 ? '-' : '+', q < 0 ? -q : q);
  return field;
}

struct exponent_case {
  float value;
  std::string_view field;
};

const exponent_case exponent_cases[] = {
    {1.0f, " 0.10000E+01"},
    {0.1f, " 0.10000E+00"},
    {-2.5f, "-0.25000E+01"},
    {123456.0f, " 0.12346E+06"},
    {1.03125f, " 0.10312E+01"},     // exactly halfway: to the even fifth digit
    {1.09375f, " 0.10938E+01"},     // exactly halfway, the other way
    {123445.0f, " 0.12344E+06"},    // exactly halfway
    {123455.0f, " 0.12346E+06"},    // exactly halfway
    {0.99999994f, " 0.10000E+01"},  // carries into a new decade
    {3.0e-39f, " 0.30000E-38"},     // subnormal
    {1.4e-45f, " 0.14013E-44"},     // smallest subnormal
    {FLT_MAX, " 0.34028E+39"},
    {0.5f, " 0.50000E+00"},
    {0.0f, " 0.00000E+00"},
    {-0.0f, "-0.00000E+00"},  // the sign bit shows
    {1.5f, " 0.15000E+01"},
    {-2250.0f, "-0.22500E+04"},
    {std::numeric_limits<float>::infinity(), "   +Infinity"},
    {-std::numeric_limits<float>::infinity(), "   -Infinity"},
    {std::numeric_limits<float>::quiet_NaN(), "         NaN"},
    {-std::numeric_limits<float>::quiet_NaN(), "         NaN"},
    {std::bit_cast<float>(0x7f800001u), "         NaN"},  // signalling, with payload
    {99999.5f, " 0.10000E+06"},  // halfway, the fifth digit 9 is odd: carries
    {99998.5f, " 0.99998E+05"},  // halfway, stays on the even 8
    {1e10f, " 0.10000E+11"},
};

TEST(exponent_field, telling_values) {
  for (const exponent_case& c : exponent_cases) {
    SCOPED_TRACE(testing::Message()
                 << "value bits " << std::hex << std::bit_cast<std::uint32_t>(c.value));
    EXPECT_EQ(exponent(c.value), c.field);
    EXPECT_EQ(exponent_exact(c.value), c.field);
  }
}

// Every power-of-two exponent, with significands near halfway cases and at
// random, against printf; and the fast path against the long-hand one.
TEST(exponent_field, agrees_with_exact_arithmetic) {
  std::mt19937 random(12345);
  for (std::uint32_t biased = 0; biased < 255; ++biased) {
    for (int i = 0; i < 400; ++i) {
      const std::uint32_t significand = i < 4   ? std::uint32_t(i)
                                        : i < 8 ? 0x7fffffu - std::uint32_t(i - 4)
                                                : random() & 0x7fffffu;
      const std::uint32_t bits = (biased << 23) | significand | (i % 2 ? 0x80000000u : 0);
      const float v = std::bit_cast<float>(bits);
      SCOPED_TRACE(testing::Message() << "bits " << std::hex << bits);
      const std::string want = exponent_by_printf(v);
      ASSERT_EQ(exponent_exact(v), want);
      ASSERT_EQ(exponent(v), want);
    }
  }
}

// Decimals of six significant digits ending in 5 lie on or right next to a
// rounding boundary, where the fast path must hand over to the exact one.
TEST(exponent_field, values_next_to_halves) {
  for (int q = -51; q <= 31; ++q) {
    for (int n = 100000; n < 1000000; n += 997) {
      const std::string text = std::to_string(n * 10 + 5) + "e" + std::to_string(q);
      const float nearest = std::strtof(text.c_str(), nullptr);
      for (const float v :
           {nearest, std::nextafter(nearest, 0.0f), std::nextafter(nearest, FLT_MAX)}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(exponent(v), exponent_by_printf(v));
      }
    }
  }
}

// The fast path rounds a scaled value with 32 fraction bits and hands
// fractions near a half to the exact path: a sweep across all finite
// binary32 values with an odd stride, so that every exponent and sign meets
// a spread of significands, against printf.
TEST(exponent_field, strided_sweep_of_all_values) {
  for (std::uint64_t b = 0; b < (std::uint64_t(1) << 32); b += 4093) {
    const float v = std::bit_cast<float>(std::uint32_t(b));
    if (!std::isfinite(v)) continue;
    SCOPED_TRACE(testing::Message() << "bits " << std::hex << b);
    ASSERT_EQ(exponent(v), exponent_by_printf(v));
  }
}

// A record's three values at once, against three exponent fields with a
// blank before each: every kind of value in every position of the record.
TEST(coordinate_fields, agree_with_exponent_fields) {
  // clang-format off
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -2.5f, 1.03125f, 0.99999994f, 3.0e-39f,
                               1.4e-45f, -FLT_MAX, std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), 123455.0f, 9.99995e-5f};
  // clang-format on
  std::mt19937 random(99);
  for (int k = 0; k < 3000; ++k) values.push_back(std::bit_cast<float>(std::uint32_t(random())));
  for (std::size_t k = 0; k + 3 <= values.size(); ++k) {
    std::string want;
    for (std::size_t i = k; i < k + 3; ++i) want.append(1, ' ').append(exponent(values[i]));
    char got[coordinate_fields_width];
    coordinate_fields(values.data() + k, got);
    SCOPED_TRACE(want);
    ASSERT_EQ(std::string(got, sizeof got), want);
  }
}

// Runs of coordinate records, twelve values at a time where none is NaN or
// an infinity: against coordinate_fields and a line end for each record. The
// runs hold every five-digit value as a whole number, both signs, so every
// digit string passes the lanes; then values of every kind at random, and
// one NaN or infinity in each place of a run. A run may store over a few
// characters past its records, and no more.
std::string coordinate_records_by_fields(const float* v, std::size_t count) {
  std::string want;
  for (std::size_t k = 0; k < count; ++k) {
    char fields[coordinate_fields_width];
    coordinate_fields(v + 3 * k, fields);
    want.append(fields, sizeof fields).append("\r\n");
  }
  return want;
}

void expect_coordinate_records(const std::vector<float>& v, std::size_t first, std::size_t count) {
  const std::string want = coordinate_records_by_fields(v.data() + 3 * first, count);
  std::string got(want.size() + 16, '#');
  coordinate_records(v.data() + 3 * first, count, got.data());
  SCOPED_TRACE(testing::Message() << "records " << first << " to " << first + count);
  ASSERT_EQ(got.substr(0, want.size()), want);
  ASSERT_EQ(got.substr(want.size() + coordinate_records_overrun),
            std::string(16 - coordinate_records_overrun, '#'));
}

// The coordinate records of whole records' values, by printf.
std::string coordinate_records_by_printf(const std::vector<float>& v) {
  std::string want;
  for (std::size_t i = 0; i < v.size(); ++i) {
    want.append(1, ' ').append(exponent_by_printf(v[i]));
    if (i % 3 == 2) want.append("\r\n");
  }
  return want;
}

// Against printf, since coordinate_fields makes its fields' characters the
// way the records do.
TEST(coordinate_records, every_digit_string) {
  std::vector<float> v;
  for (int n = 10000; n < 100000; ++n) v.push_back(float(n % 2 ? -n : n));
  for (int n = 0; n < 12; ++n) v.push_back(n % 2 ? -0.0f : 0.0f);
  v.resize(v.size() - v.size() % 3);
  const std::string want = coordinate_records_by_printf(v);
  std::string got(want.size() + coordinate_records_overrun, '#');
  coordinate_records(v.data(), v.size() / 3, got.data());
  ASSERT_EQ(got.substr(0, want.size()), want);
}

TEST(coordinate_records, agree_with_coordinate_fields) {
  std::mt19937 random(53);
  std::vector<float> v;
  for (int k = 0; k < 3 * 40; ++k) {
    const std::uint32_t bits = std::uint32_t(random());
    const float f = std::bit_cast<float>(bits);
    v.push_back(std::isfinite(f) ? f : std::ldexp(float(bits % 2000000), int(bits % 61) - 30));
  }
  // Zeros, a subnormal, halfway and carrying values.
  const float kinds[] = {0.0f,      -0.0f,       3.0e-39f, 1.4e-45f, 1.03125f,
                         123455.0f, 0.99999994f, 99999.5f, FLT_MAX,  -1.5f};
  std::copy(std::begin(kinds), std::end(kinds), v.begin() + 7);
  for (std::size_t first = 0; first < 3; ++first)
    for (std::size_t count = 0; count <= 13; ++count) expect_coordinate_records(v, first, count);
  for (const float odd :
       {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
    for (std::size_t place = 0; place < 3 * 8; ++place) {
      std::vector<float> with = v;
      with[place] = odd;
      expect_coordinate_records(with, 0, 8);
    }
  }
}

// Twelve values at a time take their own way of rounding, in the lanes:
// against printf on the values of the sweep and of the next-to-halves test
// above, in runs of whole records, so that each passes every place of the
// four records. Runs holding a NaN, an infinity or a subnormal take the one
// at a time way; the sweep's finite normal values are kept apart from them.
void expect_records_by_printf(const std::vector<float>& values) {
  for (std::size_t shift = 0; shift < 12; shift += 5) {
    std::vector<float> v(values.begin() + std::ptrdiff_t(shift), values.end());
    v.resize(v.size() - v.size() % 3);
    const std::string want = coordinate_records_by_printf(v);
    std::string got(want.size() + coordinate_records_overrun, '#');
    coordinate_records(v.data(), v.size() / 3, got.data());
    for (std::size_t at = 0; at < want.size(); at += coordinate_record_length) {
      SCOPED_TRACE(testing::Message() << "shift " << shift << ", record " << at / 41);
      ASSERT_EQ(got.substr(at, coordinate_record_length),
                want.substr(at, coordinate_record_length));
    }
  }
}

TEST(coordinate_records, strided_sweep_of_normal_values) {
  std::vector<float> v;
  for (std::uint64_t b = 0; b < (std::uint64_t(1) << 32); b += 4093) {
    const float f = std::bit_cast<float>(std::uint32_t(b));
    if (std::isnormal(f) || f == 0) v.push_back(f);
  }
  expect_records_by_printf(v);
}

// Exact halves of the fifth digit, where rounding goes to the even digit, and
// their neighbours: the six-digit integers that end in 5, and ten times
// them; and odd m / 2^k with six significant digits, k of them fraction
// digits (the last a 5).
TEST(coordinate_records, exact_halves_and_their_neighbours) {
  std::vector<double> halves;
  for (int n = 10000; n < 100000; n += 7)
    halves.insert(halves.end(), {10.0 * n + 5, 100.0 * n + 50});
  for (int k = 1; k <= 8; ++k) {
    const double scale = std::ldexp(1.0, -k), low = std::pow(10.0, 5 - k);
    for (double m = std::ceil(low / scale); m * scale < 10 * low; m += 2 * 7 + 1)
      if (std::fmod(m, 2) == 1) halves.push_back(m * scale);
  }
  std::vector<float> v;
  for (const double h : halves) {
    const float f = float(h);
    for (const float g : {f, -f, std::nextafter(f, 0.0f), std::nextafter(f, FLT_MAX)})
      v.push_back(g);
  }
  ASSERT_GT(v.size(), 50000u);
  expect_records_by_printf(v);
}

struct integer_case {
  std::int32_t n;
  std::size_t width;
  std::string_view field;
};

// Laid out by hand, in columns.
// clang-format off
const integer_case integer_cases[] = {
    {2, 8, "       2"},          {0, 8, "       0"},         {-3, 8, "      -3"},
    {99999999, 8, "99999999"},   {100000000, 8, "********"}, {-10000000, 8, "********"},
    {-9999999, 8, "-9999999"},   {1, 7, "      1"},          {0, 7, "      0"},
    {9999999, 7, "9999999"},     {10000000, 7, "*******"},   {-999999, 7, "-999999"},
    {-1000000, 7, "*******"},    {INT32_MIN, 8, "********"}, {INT32_MIN, 7, "*******"},
    {INT32_MIN, 11, "-2147483648"}, {INT32_MAX, 11, " 2147483647"}, {1234, 11, "       1234"},
};
// clang-format on

TEST(integer_field, telling_values) {
  for (const integer_case& c : integer_cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(integer(c.n, c.width), c.field);
  }
}

// Every digit count and sign, in every width the program writes, against
// printf's right-justified decimal.
TEST(integer_field, agrees_with_printf) {
  std::mt19937 random(4321);
  std::vector<std::int32_t> values = {INT32_MIN, INT32_MAX, 0, -1};
  for (std::int64_t p = 1; p <= 1000000000; p *= 10) {
    for (const std::int64_t v : {p - 1, p, p + 1, -p + 1, -p, -p - 1})
      values.push_back(std::int32_t(v));
  }
  for (int k = 0; k < 30000; ++k) {
    const std::int32_t v = std::int32_t(random() >> (random() % 32));
    values.push_back(k % 2 ? v : -v);
  }
  for (const std::int32_t n : values) {
    for (const std::size_t width : {std::size_t(7), std::size_t(8), std::size_t(11)}) {
      SCOPED_TRACE(testing::Message() << n << " in " << width);
      char text[32];
      std::snprintf(text, sizeof text, "%*d", int(width), n);
      const std::string want = std::strlen(text) > width ? std::string(width, '*') : text;
      ASSERT_EQ(integer(n, width), want);
    }
  }
}

// A record's three corners at once, against three integer fields with a
// blank before each: every digit count up to past the field, both signs.
TEST(corner_fields, agree_with_integer_fields) {
  std::mt19937 random(77);
  std::vector<std::int32_t> values = {INT32_MIN, INT32_MAX, 0,       -1,
                                      9999999,   10000000,  -999999, -1000000};
  for (std::int64_t p = 1; p <= 1000000000; p *= 10) {
    for (const std::int64_t v : {p - 1, p, p + 1, -p + 1, -p}) values.push_back(std::int32_t(v));
  }
  for (int k = 0; k < 30000; ++k) {
    const std::int32_t v = std::int32_t(random() >> (random() % 32));
    values.push_back(k % 5 ? v : -v);
  }
  for (std::size_t k = 0; k + 3 <= values.size(); ++k) {
    const std::int32_t corner[3] = {values[k], values[k + 1], values[k + 2]};
    std::string want;
    for (const std::int32_t n : corner) want.append(1, ' ').append(integer(n, node_number_width));
    char got[corner_fields_width];
    corner_fields(corner, got);
    SCOPED_TRACE(want);
    ASSERT_EQ(std::string(got, sizeof got), want);
  }
}

// Runs of connectivity records, four cells at a time where they can be:
// against corner_fields and a line end for each cell, for every run length
// up to past two groups of four and every start, with one corner that takes
// the long way (negative, 2^23 or more) in each place of a run.
TEST(connectivity_records, agree_with_corner_fields) {
  std::mt19937 random(31);
  std::vector<std::int32_t> corners(3 * 40);
  for (std::int32_t& n : corners) n = std::int32_t(random() % 8388608);
  corners[0] = 0;
  corners[1] = 8388607;
  for (const std::int32_t odd : {0, -1, 8388608, 9999999, 10000000, INT32_MIN, INT32_MAX}) {
    for (std::size_t place = 0; place < 3 * 12; ++place) {
      std::vector<std::int32_t> c = corners;
      if (odd != 0) c[place] = odd;
      for (std::size_t first = 0; first < 3; ++first) {
        for (std::size_t count = 0; count <= 11; ++count) {
          std::string want;
          for (std::size_t k = first; k < first + count; ++k) {
            char fields[corner_fields_width];
            corner_fields(c.data() + 3 * k, fields);
            want.append(fields, sizeof fields).append("\r\n");
          }
          std::string got(count * connectivity_record_length + 16, '#');
          connectivity_records(c.data() + 3 * first, count, got.data());
          SCOPED_TRACE(testing::Message()
                       << odd << " at " << place << ", cells " << first << " to " << first + count);
          ASSERT_EQ(got.substr(0, want.size()), want);
          ASSERT_EQ(got.substr(want.size()), std::string(16, '#'));  // nothing past the run
        }
      }
      if (odd == 0) break;
    }
  }
}

// Every corner below 10^7, those below 2^23 put together a record at once:
// each value once, in turn as corner 1, 2 and 3 of a record, against its
// digits taken one at a time. The integer field shares the corners' digit
// split, so it is no witness here.
void seven_digit_field(std::int32_t n, char* out) {
  for (int i = 7; i >= 0; --i, n /= 10) out[i] = i < 7 && n == 0 ? ' ' : char('0' + n % 10);
}

TEST(corner_fields, every_seven_digit_corner) {
  char want[corner_fields_width];
  char got[corner_fields_width];
  for (std::int32_t n = 0; n < 10000000; n += 3) {
    const std::int32_t corner[3] = {n, std::min(n + 1, 9999999), std::min(n + 2, 9999999)};
    for (int i = 0; i < 3; ++i) seven_digit_field(corner[i], want + 8 * i);
    corner_fields(corner, got);
    if (std::memcmp(got, want, sizeof got) != 0) {
      ASSERT_EQ(std::string(got, sizeof got), std::string(want, sizeof want)) << n;
    }
  }
}

}  // namespace
