#include "convert/orientation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

struct point {
  float x, y;
};
int turn(point a, point b, point c) {
  const float pa[2] = {a.x, a.y}, pb[2] = {b.x, b.y}, pc[2] = {c.x, c.y};
  return orientation(pa, pb, pc);
}

// The usual form in double, with its rounded differences.
int sign_in_double(point a, point b, point c) {
  const double d =
      (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
  return (d > 0) - (d < 0);
}

TEST(orientation, the_three_turns) {
  EXPECT_EQ(turn({0, 0}, {1, 0}, {0, 1}), 1);
  EXPECT_EQ(turn({0, 0}, {0, 1}, {1, 0}), -1);
  EXPECT_EQ(turn({0, 0}, {1, 1}, {2, 2}), 0);
  EXPECT_EQ(turn({0.5f, 0.25f}, {0.5f, 0.25f}, {1, 0}), 0);  // two corners at one place
}

// Differences of single-precision values are not exact in double: 1 - 2^-100
// needs 101 bits. This cell turns clockwise, by an area of about 1e-30, but
// the usual form in double rounds it to nothing; the six exact products,
// summed exactly, do not.
TEST(orientation, decided_where_double_differences_round) {
  const point a{1.0f, -0x1.fffffep-1f}, b{0, 0}, c{0x1.4484cp-100f, 0x1.b38fbcp-127f};
  EXPECT_EQ(sign_in_double(a, b, c), 0);
  EXPECT_EQ(turn(a, b, c), -1);
  EXPECT_EQ(turn(a, c, b), 1);
  EXPECT_EQ(turn(b, c, a), -1);  // the same cell, from another corner
}

// At the ends of the range: the largest values, whose products reach 2^256,
// and the smallest subnormals, whose products are 2^-298.
TEST(orientation, largest_and_smallest_values) {
  const float big = std::numeric_limits<float>::max();
  const float tiny = std::numeric_limits<float>::denorm_min();
  EXPECT_EQ(turn({-big, -big}, {big, -big}, {big, big}), 1);
  EXPECT_EQ(turn({-big, -big}, {0, 0}, {big, big}), 0);
  EXPECT_EQ(turn({0, 0}, {tiny, 0}, {0, tiny}), 1);
  EXPECT_EQ(turn({tiny, tiny}, {2 * tiny, 2 * tiny}, {3 * tiny, 3 * tiny}), 0);
  EXPECT_EQ(turn({-big, tiny}, {big, 0}, {0, 0}), -1);
}

// Against whole-number arithmetic: coordinates k * 2^-20 with |k| < 2^24
// make the doubled area an integer times 2^-40 of at most 2^51 in
// magnitude, which a 64-bit integer holds. Points near the line through two
// others, where the sign is hardest to tell, and points on it.
TEST(orientation, same_sign_as_whole_numbers) {
  std::mt19937_64 random(20270103);
  std::uniform_int_distribution<std::int64_t> coordinate(-(1 << 23), (1 << 23) - 1);
  std::uniform_int_distribution<std::int64_t> nudge(-2, 2);
  const auto value = [](std::int64_t k) { return std::ldexp(float(k), -20); };
  for (int i = 0; i < 200000; ++i) {
    const std::int64_t ax = coordinate(random), ay = coordinate(random);
    const std::int64_t bx = coordinate(random) / 64, by = coordinate(random) / 64;
    // c on the line from a through a + (b - a) / 2, give or take a nudge.
    const std::int64_t cx = ax + (bx - ax) / 2 * (i % 2) + nudge(random) * (i % 3);
    const std::int64_t cy = ay + (by - ay) / 2 * (i % 2) + nudge(random) * (i % 5 == 0);
    if (std::abs(cx) >= (1 << 24) || std::abs(cy) >= (1 << 24)) continue;
    const std::int64_t d = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    const int expected = (d > 0) - (d < 0);
    ASSERT_EQ(turn({value(ax), value(ay)}, {value(bx), value(by)}, {value(cx), value(cy)}),
              expected)
        << ax << " " << ay << " " << bx << " " << by << " " << cx << " " << cy;
  }
}

// The exact sign of the six products' sum, in integers: each product of two
// binary32 values is a 48-bit integer times a power of two, added in 16-bit
// digits, whose lowest is 2^-320, into limbs that carry none until the end.
class exact_sum {
public:
  void add_product(float p, float q) {
    if (p == 0 || q == 0) return;
    int ep = 0, eq = 0;
    const std::int64_t m = std::int64_t(std::ldexp(std::frexp(p, &ep), 24)) *
                           std::int64_t(std::ldexp(std::frexp(q, &eq), 24));
    const int shift = ep + eq - 48 + 320;
    ASSERT_GE(shift, 0);
    std::uint64_t shifted = std::uint64_t(m < 0 ? -m : m) << (shift % 16);
    for (std::size_t k = std::size_t(shift / 16); shifted != 0; ++k, shifted >>= 16)
      limb_.at(k) += (m < 0 ? -1 : 1) * std::int64_t(shifted & 0xffff);
  }
  int sign() const {
    // Carried from the lowest digit up, each left from 0 to 65535: what
    // is carried out of the highest is the sign.
    std::int64_t carry = 0;
    bool nonzero = false;
    for (const std::int64_t l : limb_) {
      const std::int64_t v = l + carry;
      carry = v >= 0 ? v / 65536 : -((-v + 65535) / 65536);
      nonzero = nonzero || v != carry * 65536;
    }
    if (carry != 0) return carry < 0 ? -1 : 1;
    return nonzero ? 1 : 0;
  }

private:
  std::array<std::int64_t, 48> limb_{};
};

float mantissa_of(std::mt19937_64& random) {
  return std::uniform_real_distribution<float>(-1, 1)(random);
}

int exact_sign(point a, point b, point c) {
  exact_sum s;
  s.add_product(a.x, b.y);
  s.add_product(-a.y, b.x);
  s.add_product(b.x, c.y);
  s.add_product(-b.y, c.x);
  s.add_product(c.x, a.y);
  s.add_product(-c.y, a.x);
  return s.sign();
}

// Off any one grid: coordinates of very different magnitudes, where the
// products' sum loses bits and its exact expansion has parts of either
// sign, the largest deciding.
TEST(orientation, exact_where_magnitudes_differ) {
  // The products, in the order summed: 2^100, 0, 1, -2^100, 0, -2^-60. The
  // plain sum is -2^-60; the exact one is 1 - 2^-60.
  const point p{0x1p50f, 0}, q{0x1p110f, 0x1p50f}, r{0x1p50f, 0x1p-110f};
  EXPECT_EQ(exact_sign(p, q, r), 1);
  EXPECT_EQ(turn(p, q, r), 1);
  EXPECT_EQ(turn(q, p, r), -1);
  std::mt19937_64 random(20270105);
  // The same shape, a = (X, 0), b = (B, Y), c = (X, Z): X * Y summed in and
  // taken out again, and B * Z and X * Z of magnitudes far apart, which
  // the sum of X * Y rounds away in part or whole.
  std::uniform_int_distribution<int> gap(20, 60);
  for (int i = 0; i < 20000; ++i) {
    const int e = gap(random), f = gap(random);
    const auto m = [&] { return 1 + std::abs(mantissa_of(random)); };  // from 1 to 2
    const float x = std::ldexp(m(), e / 2), y = std::ldexp(m(), e / 2 + 10);
    const float z = std::ldexp(m(), -f) * (i % 2 ? 1 : -1);
    const float bx = std::ldexp(m(), f - 10) * (i % 3 ? 1 : -1);
    const point pa{x, 0}, pb{bx, y}, pc{x, z};
    ASSERT_EQ(turn(pa, pb, pc), exact_sign(pa, pb, pc))
        << std::hexfloat << x << " " << y << " " << z << " " << bx;
  }
  std::uniform_int_distribution<int> exponent(-60, 60);
  std::uniform_real_distribution<float> mantissa(-1, 1);
  std::uniform_real_distribution<float> along(-2, 2);
  const auto value = [&] { return std::ldexp(mantissa(random), exponent(random)); };
  int decided_exactly = 0;
  for (int i = 0; i < 200000; ++i) {
    const point a{value(), value()}, b{value(), value()};
    // c near the line through a and b, rounded onto it in single precision,
    // or a point of its own magnitudes.
    const float t = along(random);
    const point c =
        i % 4 == 0 ? point{value(), value()} : point{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    const int expected = exact_sign(a, b, c);
    decided_exactly += expected != sign_in_double(a, b, c);
    ASSERT_EQ(turn(a, b, c), expected) << std::hexfloat << a.x << " " << a.y << " " << b.x << " "
                                       << b.y << " " << c.x << " " << c.y;
  }
  // The cases reach where the usual form in double decides wrongly.
  EXPECT_GT(decided_exactly, 100);
}

}  // namespace
