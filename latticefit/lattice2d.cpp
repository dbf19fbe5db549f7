#include "lattice2d.h"

#include <cmath>    // sqrt, llround, fabs
#include <utility>  // swap

namespace latticefit {
namespace {

// Bezout coefficients: x a + y b = g = gcd(a, b) >= 0.
void bezout(std::int64_t a, std::int64_t b, std::int64_t& x, std::int64_t& y, std::int64_t& g) {
  std::int64_t x0 = 1, y0 = 0, x1 = 0, y1 = 1, r0 = a, r1 = b;
  while (r1 != 0) {
    std::int64_t q = r0 / r1;
    std::int64_t t = r0 - q * r1;
    r0 = r1, r1 = t;
    t = x0 - q * x1, x0 = x1, x1 = t;
    t = y0 - q * y1, y0 = y1, y1 = t;
  }
  if (r0 < 0) r0 = -r0, x0 = -x0, y0 = -y0;
  x = x0, y = y0, g = r0;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

double dot(Vec2 u, Vec2 v) { return u.x * v.x + u.y * v.y; }
double cross(Vec2 u, Vec2 v) { return u.x * v.y - u.y * v.x; }
double norm(Vec2 u) { return std::sqrt(dot(u, u)); }
Vec2 row1(const Mat2& m) { return {m.a, m.b}; }
Vec2 row2(const Mat2& m) { return {m.c, m.d}; }

std::int64_t det(const IMat2& m) { return m.a * m.d - m.b * m.c; }

IMat2 mul(const IMat2& m, const IMat2& n) {
  return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d};
}

Vec2 combine(std::int64_t i, std::int64_t j, const Mat2& L) {
  const double fi = static_cast<double>(i), fj = static_cast<double>(j);
  return {fi * L.a + fj * L.c, fi * L.b + fj * L.d};
}

Mat2 apply(const IMat2& P, const Mat2& L) {
  Vec2 u = combine(P.a, P.b, L), v = combine(P.c, P.d, L);
  return {u.x, u.y, v.x, v.y};
}

std::int64_t gcd(std::int64_t a, std::int64_t b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    std::int64_t t = a % b;
    a = b, b = t;
  }
  return a;
}

IMat2 hermite(const IMat2& P, IMat2* w) {
  // Column 1 to (g, 0) by a matrix of determinant 1.
  std::int64_t x, y, g;
  bezout(P.a, P.c, x, y, g);
  IMat2 W{x, y, -P.c / g, P.a / g};
  IMat2 H = mul(W, P);
  if (H.d < 0) {  // only when det P < 0
    W.c = -W.c, W.d = -W.d;
    H.c = -H.c, H.d = -H.d;
  }
  std::int64_t k = floor_div(H.b, H.d);  // 0 <= b < d
  H.b -= k * H.d;
  W.a -= k * W.c, W.b -= k * W.d;
  if (w) *w = W;
  return H;
}

IMat2 reduce(const IMat2& P, const Mat2& L, IMat2* w) {
  IMat2 R = P, W{1, 0, 0, 1};
  Vec2 u1 = combine(R.a, R.b, L), u2 = combine(R.c, R.d, L);
  // Each step shortens the pair; the bound only guards against a broken basis.
  for (int step = 0; step < 10000; ++step) {
    if (dot(u2, u2) < dot(u1, u1)) {
      std::swap(R.a, R.c), std::swap(R.b, R.d);
      std::swap(W.a, W.c), std::swap(W.b, W.d);
      std::swap(u1, u2);
    }
    const double n1 = dot(u1, u1), m = dot(u1, u2);
    // Not the strict round(m / n1) == 0: m = -n1 / 2 exactly on hexagonal cells.
    if (std::fabs(m) <= 0.5 * n1 * (1.0 + 1e-12)) break;
    const std::int64_t q = std::llround(m / n1);
    R.c -= q * R.a, R.d -= q * R.b;
    W.c -= q * W.a, W.d -= q * W.b;
    u2 = combine(R.c, R.d, L);
  }
  if (det(R) < 0) {
    R.c = -R.c, R.d = -R.d;
    W.c = -W.c, W.d = -W.d;
    u2 = Vec2{-u2.x, -u2.y};
  }
  const double n1 = dot(u1, u1), n2 = dot(u2, u2);
  if (std::fabs(n2 - n1) <= 1e-12 * n1 && dot(u1, u2) > 0.0) {  // (u2, -u1): same lengths, obtuse
    R = IMat2{R.c, R.d, -R.a, -R.b};
    W = IMat2{W.c, W.d, -W.a, -W.b};
  }
  if (w) *w = W;
  return R;
}

}  // namespace latticefit
