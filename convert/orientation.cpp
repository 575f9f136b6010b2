#include "convert/orientation.h"

namespace {

// Why no rounding can change the answer.
//
// The usual form, (bx - ax)(cy - ay) - (by - ay)(cx - ax), is not exact
// even in double: a difference of two single-precision values can need far
// more than double's 53 bits (1 - 2^-149 needs 150), and the products of
// rounded differences then decide wrongly; the test of this function shows
// a triangle that it calls flat although it is not.
//
// Expanded, the same value is a sum of six products of coordinates:
//   ax*by - ay*bx + bx*cy - by*cx + cx*ay - cy*ax.
// A finite single-precision value is m * 2^e with |m| < 2^24 and e >= -149,
// so a product of two is m * 2^e with |m| < 2^48 and e >= -298, of magnitude
// below 2^256: double holds each exactly (53 bits, and far from its
// overflow and from its subnormal range below 2^-1022).
//
// The six are then summed without loss into an expansion: numbers whose sum
// is exactly the value, added by two_sum, which gives the rounded sum and
// the exact error of that rounding (exact in binary64 with rounding to
// nearest, subnormal results included, as long as nothing overflows:
// nothing here exceeds 6 * 2^256). Growing the expansion one product at a
// time keeps its parts non-overlapping and ordered by magnitude, so the
// sign of the sum is the sign of its largest non-zero part, the last one.
//
// Nearly always the plain sum of the six decides already: summed one after
// the other, its error is at most 5u / (1 - 5u) times the sum of their
// magnitudes (u = 2^-53, the unit roundoff; the products being exact, the
// five additions are the only roundings), and that sum, computed, is at
// least (1 - 5u) times the true one. So a computed sum larger in magnitude
// than 2^-49 times the computed sum of magnitudes (2^-49 > 5u / (1 - 5u)^2)
// has the sign of the exact value. A sum of magnitudes of 0 means six zero
// products: the value is 0.
struct sum_and_error {
  double sum;
  double error;
};
sum_and_error two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

}  // namespace

int orientation(const float* a, const float* b, const float* c) {
  const auto product = [](float p, float q) { return double(p) * double(q); };
  const double terms[6] = {product(a[0], b[1]),  -product(a[1], b[0]), product(b[0], c[1]),
                           -product(b[1], c[0]), product(c[0], a[1]),  -product(c[1], a[0])};
  double plain = 0, magnitude = 0;
  for (const double t : terms) {
    plain += t;
    magnitude += t < 0 ? -t : t;
  }
  const double bound = magnitude * 0x1p-49;
  if (plain > bound) return 1;
  if (plain < -bound) return -1;
  if (magnitude == 0) return 0;

  double parts[6];
  int count = 0;
  for (const double t : terms) {
    double q = t;
    for (int i = 0; i < count; ++i) {
      const sum_and_error r = two_sum(q, parts[i]);
      parts[i] = r.error;
      q = r.sum;
    }
    parts[count++] = q;
  }
  for (int i = count - 1; i >= 0; --i) {
    if (parts[i] > 0) return 1;
    if (parts[i] < 0) return -1;
  }
  return 0;
}
