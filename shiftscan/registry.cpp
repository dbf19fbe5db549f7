/*
 * Exact 64-bit integer arithmetic turns two supercell matrices into the lattice of shifts that
 * repeat a stacking. Each matrix is inverted over its determinant, the two inverses are brought to
 * one denominator and merged into a single basis, and that basis can then be counted against the
 * supercell or reduced to short vectors. Overflow and singular input come back as an empty
 * optional, or as 0 from the count. Floating point enters only in the reduction, where it picks
 * among integer row operations.
 */
#include "registry.h"

#include <numeric>  // gcd
#include <utility>  // swap
#include <vector>   // generators

namespace shiftscan {
namespace {

using integer_lattice::checked_mul;

std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

}  // namespace

std::optional<FracLattice> unit_lattice(const IMat2& p) {
  // INT64_MIN has no positive counterpart, so the sign changes below would overflow on it.
  for (const auto& r : rows_of(p))
    if (r[0] == INT64_MIN || r[1] == INT64_MIN) return std::nullopt;
  auto det = determinant(p);
  if (!det || *det == 0 || *det == INT64_MIN) return std::nullopt;
  // inverse = adjugate / det; the sign goes into the rows.
  std::int64_t s = *det < 0 ? -1 : 1;
  FracLattice l;
  // For p = (2, 1; 0, 3) the determinant is 6 and the rows are (3, -1) and (0, 2) over 6.
  l.rows = {s * p.d, -s * p.b, -s * p.c, s * p.a};
  l.denominator = magnitude(*det);
  return l;
}

std::optional<FracLattice> registry_lattice(const IMat2& p_a, const IMat2& p_b) {
  auto la = unit_lattice(p_a), lb = unit_lattice(p_b);
  if (!la || !lb) return std::nullopt;
  std::int64_t g = std::gcd(la->denominator, lb->denominator), l;
  // Dividing by the gcd first keeps the lcm's intermediate small: denominators 4 and 6 give 2 * 6
  // = 12, and the rows are then scaled by 3 and 2.
  if (!checked_mul(la->denominator / g, lb->denominator, l)) return std::nullopt;
  std::vector<IVec2> gens;
  for (const FracLattice* u : {&*la, &*lb}) {
    std::int64_t f = l / u->denominator;
    for (const auto& r : rows_of(u->rows)) {
      IVec2 s;
      if (!checked_mul(r[0], f, s[0]) || !checked_mul(r[1], f, s[1])) return std::nullopt;
      gens.push_back(s);
    }
  }
  auto h = hermite_basis(gens);
  if (!h) return std::nullopt;
  return FracLattice{*h, l};
}

std::int64_t cells_per_supercell(const FracLattice& l) {
  // Both layers' lattices hold the supercell lattice, so the quotient is
  // exact; the determinant divides the denominator squared.
  auto det = determinant(l.rows);
  if (!det || *det == INT64_MIN) return 0;
  std::int64_t d = magnitude(*det);
  if (d == 0) return 0;
  std::int64_t g = std::gcd(l.denominator, d), n;
  // The square is never formed, as it could overflow when the quotient fits. With denominator 12
  // and d = 36, g is 12 and n = 1 * (12 / 3) = 4.
  if (!checked_mul(l.denominator / g, l.denominator / (d / g), n)) return 0;
  return n;
}

FracLattice reduced(const FracLattice& l, const std::array<std::array<double, 2>, 2>& g) {
  using Real2 = std::array<double, 2>;
  auto real = [](const IVec2& x) { return Real2{static_cast<double>(x[0]), static_cast<double>(x[1])}; };
  auto metric = [&g](const Real2& x, const Real2& y) {
    return (x[0] * g[0][0] * y[0] + x[0] * g[0][1] * y[1]) + (x[1] * g[1][0] * y[0] + x[1] * g[1][1] * y[1]);
  };
  auto dot = [&](const IVec2& x, const IVec2& y) { return metric(real(x), real(y)); };
  const auto red = integer_lattice::lagrange_reduce(l.rows, real, metric);
  IVec2 u = row1(red.rows), v = row2(red.rows);
  // Negating v makes the angle obtuse but flips the determinant's sign, so the swap has to come
  // after; it restores the sign and leaves the dot product alone.
  if (dot(u, v) > 0) v = {-v[0], -v[1]};
  if (determinant(integer_lattice::from_rows(u, v)).value_or(0) < 0) std::swap(u, v);
  return FracLattice{integer_lattice::from_rows(u, v), l.denominator};
}

}  // namespace shiftscan
