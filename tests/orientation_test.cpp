#include "convert/orientation.h"

#include <gtest/gtest.h>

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

}  // namespace
