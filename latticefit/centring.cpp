/*
 * Turns a translation known only in rounded doubles into an exact fraction, trying one shared
 * denominator after another from 2 upwards, then gives it as text or doubles.
 */
#include "centring.h"

#include <algorithm>  // max
#include <cmath>      // round
#include <numeric>    // gcd

namespace latticefit {
namespace {

// k/n brought into [0, n).
std::int64_t modulo(std::int64_t k, std::int64_t n) { return ((k % n) + n) % n; }

std::string fraction(std::int64_t p, std::int64_t n) {
  if (p == 0) return "0";
  const std::int64_t g = std::gcd(p, n);
  return std::to_string(p / g) + "/" + std::to_string(n / g);
}

}  // namespace

Centring exact_centring(const Mat2& basis, std::size_t atoms, Vec2 t, double tolerance) {
  // At least 2, so the loop ends even for no atoms or one.
  const std::int64_t last = std::max<std::int64_t>(2, static_cast<std::int64_t>(atoms));
  for (std::int64_t n = 2;; ++n) {
    // Under a tight tolerance (1/2, 1/3) first fits at n = 6, with k = 3 and 2; a part of
    // 0.9999999 rounds to k = n, which modulo turns into 0.
    const double k1 = std::round(t.x * static_cast<double>(n)), k2 = std::round(t.y * static_cast<double>(n));
    const Vec2 off{t.x - k1 / static_cast<double>(n), t.y - k2 / static_cast<double>(n)};
    const Vec2 l1 = row1(basis), l2 = row2(basis);
    if (norm({off.x * l1.x + off.y * l2.x, off.x * l1.y + off.y * l2.y}) <= tolerance || n == last)
      return {modulo(static_cast<std::int64_t>(k1), n), modulo(static_cast<std::int64_t>(k2), n), n};
  }
}

std::string centring_text(const Centring& c) { return fraction(c.p1, c.n) + ", " + fraction(c.p2, c.n); }

Vec2 centring_value(const Centring& c) {
  const double n = static_cast<double>(c.n);
  return {static_cast<double>(c.p1) / n, static_cast<double>(c.p2) / n};
}

}  // namespace latticefit
