// Two-dimensional lattices in integers and doubles: 2x2 integer matrices whose
// rows are supercell vectors over a cell's two in-plane vectors, the Hermite
// normal form of a sublattice, the reduced basis of a supercell, and the
// lattice points of a disc.
#pragma once

#include <array>    // the small unimodular matrices
#include <cmath>    // sqrt, ceil, floor, fmax
#include <cstdint>  // int64_t

#include "integer_lattice.h"  // IMat2, determinant, product: checked 64-bit arithmetic
#include "layer_sites.h"      // Basis2, distance_modulo

namespace latticefit {

// A vector of the plane, in Angstrom.
struct Vec2 {
  double x = 0.0, y = 0.0;
};

// Rows (a, b) and (c, d) of real numbers: a lattice basis when each row is a
// vector of the plane.
struct Mat2 {
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
};

// Rows (a, b) and (c, d) of integers: row k is supercell vector k over the
// cell's vectors 1 and 2.
using IMat2 = integer_lattice::IMat2;

// Inline, as the few lines below: the search and merging take millions.
inline double dot(Vec2 u, Vec2 v) { return u.x * v.x + u.y * v.y; }    // u . v
inline double cross(Vec2 u, Vec2 v) { return u.x * v.y - u.y * v.x; }  // positive when v lies counter-clockwise of u
inline double norm(Vec2 u) { return std::sqrt(dot(u, u)); }           // |u|

// The Cartesian length of the fractional difference f over basis L brought
// to its nearest lattice image (componentwise: exact for the short
// differences it is used on).
double distance_modulo(Vec2 f, const Mat2& L);

// The rows of L as layer_sites' basis.
layer_sites::Basis2 basis_rows(const Mat2& L);

// Row 1 and row 2 of a basis.
inline Vec2 row1(const Mat2& m) { return {m.a, m.b}; }
inline Vec2 row2(const Mat2& m) { return {m.c, m.d}; }

// The determinant and the matrix product m * n, exactly: integer_lattice's
// checked arithmetic, a result that does not fit in 64 bits thrown as
// std::overflow_error (by overflowed, naming what overflowed). Inline: a
// search takes millions of them.
[[noreturn]] void overflowed(const char* what);
inline std::int64_t det(const IMat2& m) {
  if (const auto d = integer_lattice::determinant(m)) return *d;
  overflowed("determinant");
}
inline IMat2 mul(const IMat2& m, const IMat2& n) {
  if (const auto p = integer_lattice::product(m, n)) return *p;
  overflowed("product");
}

// The vector with integer coefficients (i, j) over basis L: i L1 + j L2.
inline Vec2 combine(std::int64_t i, std::int64_t j, const Mat2& L) {
  const double fi = static_cast<double>(i), fj = static_cast<double>(j);
  return {fi * L.a + fj * L.c, fi * L.b + fj * L.d};
}

// The rows of P over the vectors of L: the supercell basis P L.
inline Mat2 apply(const IMat2& P, const Mat2& L) {
  const Vec2 u = combine(P.a, P.b, L), v = combine(P.c, P.d, L);
  return {u.x, u.y, v.x, v.y};
}

// The unimodular row operations W that bring P (det != 0) to its Hermite
// normal form H = W P = [[a, b], [0, d]], a > 0, 0 <= b < d; for det P > 0,
// det W = 1. Returns H and sets *w to W when w is given (integer_lattice's,
// inline as the few above: merging takes millions).
inline IMat2 hermite(const IMat2& P, IMat2* w = nullptr) {
  const auto r = integer_lattice::hermite_reduction(P);
  if (!r) overflowed("Hermite form");
  if (w) *w = r->W;
  return r->form;
}

// A reduced basis of the sublattice with rows P over L, as rows over L:
// |u1| <= |u2| and |u1 . u2| <= |u1|^2 / 2, proper (det > 0 when det P > 0),
// and with two equally long vectors the obtuse form (u1 . u2 <= 0). Sets *w
// to the unimodular W with result = W P when w is given.
IMat2 reduce(const IMat2& P, const Mat2& L, IMat2* w = nullptr);

// The unimodular matrix with row 1 (e1, e2) (coprime) and det 1: its row 2
// (x, y) has e1 y - e2 x = 1.
IMat2 completed_basis(std::int64_t e1, std::int64_t e2);

// Every 2x2 matrix W with entries in {-1, 0, 1} and det W = +1 or -1 (40
// of them, in the order of their entries a, b, c, d read as digits of base
// 3, d leading), made as the program is compiled. For a reduced basis R (of
// either definition: Lagrange's or Zur's), every reduced basis of its
// lattice is one of the W R: the vectors of the two shortest lengths are
// combinations of R's rows with such coefficients.
inline constexpr std::array<IMat2, 40> kSmallUnimodular = [] {
  std::array<IMat2, 40> all{};
  std::size_t n = 0;
  for (std::int64_t e = 0; e < 81; ++e) {
    const IMat2 m{e % 3 - 1, e / 3 % 3 - 1, e / 9 % 3 - 1, e / 27 - 1};
    const std::int64_t d = m.a * m.d - m.b * m.c;
    if (d == 1 || d == -1) all.at(n++) = m;  // past 40: not a constant
  }
  return all;
}();

// Calls visit(i, j) for every lattice point i L1 + j L2 of the closed disc
// of radius r around c (L proper, r >= 0), and perhaps for a few points a
// hair outside it (a relative 1e-9 of r): callers check what they need.
template <class Visit>
void points_in_disc(const Mat2& L, Vec2 c, double r, Visit&& visit) {
  const Vec2 l1 = row1(L), l2 = row2(L);
  const double n1 = norm(l1), h = cross(l1, l2) / n1;  // spacing of the rows of points
  const double rr = r * (1.0 + 1e-9) + 1e-300;
  const double y = cross(l1, c) / (n1 * h);  // c = x L1 + y L2
  const double jlo = std::ceil(y - rr / h), jhi = std::floor(y + rr / h);
  for (double jf = jlo; jf <= jhi; ++jf) {
    const std::int64_t j = static_cast<std::int64_t>(jf);
    const Vec2 e{jf * l2.x - c.x, jf * l2.y - c.y};
    const double perp = cross(l1, e) / n1, along = dot(l1, e) / n1;
    const double w2 = rr * rr - perp * perp;
    if (w2 < 0.0) continue;
    const double w = std::sqrt(w2);
    const double ilo = std::ceil((-w - along) / n1), ihi = std::floor((w - along) / n1);
    for (double i = ilo; i <= ihi; ++i) visit(static_cast<std::int64_t>(i), j);
  }
}

// Calls visit(i, j) for every lattice point i L1 + j L2 whose length lies
// in [r_lo, r_hi] (L proper, 0 <= r_lo <= r_hi), and perhaps for a few a
// hair outside (a relative 1e-15, and a point more at each end of a run):
// callers check what they need. Row by row
// of points along L1, each row's two runs of the annulus solved for, so
// the work is that of the points and the rows: over a reduced basis, a thin
// annulus takes few steps.
template <class Visit>
void points_in_annulus(const Mat2& L, double r_lo, double r_hi, Visit&& visit) {
  const Vec2 l1 = row1(L), l2 = row2(L);
  const double n1 = norm(l1), h = cross(l1, l2) / n1;  // spacing of the rows of points
  const double hi = r_hi * (1.0 + 1e-15) + 1e-300, lo = r_lo * (1.0 - 1e-15);
  const double jmax = std::floor(hi / h);
  for (double jf = -jmax; jf <= jmax; ++jf) {
    const std::int64_t j = static_cast<std::int64_t>(jf);
    const Vec2 e{jf * l2.x, jf * l2.y};
    const double perp = cross(l1, e) / n1, along = dot(l1, e) / n1;
    const double out2 = hi * hi - perp * perp;
    if (out2 < 0.0) continue;
    const double out = std::sqrt(out2), in2 = lo * lo - perp * perp, in = in2 > 0.0 ? std::sqrt(in2) : 0.0;
    // Points at x = i n1 + along with |x| in [in, out]: two runs, or one.
    const double first_lo = std::ceil((-out - along) / n1) - 1.0, first_hi = std::floor((-in - along) / n1) + 1.0;
    const double second_lo = std::fmax(std::ceil((in - along) / n1) - 1.0, first_hi + 1.0),
                 second_hi = std::floor((out - along) / n1) + 1.0;
    for (double i = first_lo; i <= first_hi; ++i) visit(static_cast<std::int64_t>(i), j);
    for (double i = second_lo; i <= second_hi; ++i) visit(static_cast<std::int64_t>(i), j);
  }
}

// A lattice walked over its reduced basis (rows t over the basis), so that
// the rows of points of a disc or an annulus are as few as the lattice
// allows (a basis of long, nearly parallel vectors takes no longer than its
// reduced form), each point visited by its coefficients over the basis.
struct Walk {
  IMat2 t;
  Mat2 reduced;
  explicit Walk(const Mat2& l) : t(reduce({1, 0, 0, 1}, l)), reduced(apply(t, l)) {}
  template <class Visit>
  void disc(Vec2 c, double r, Visit&& visit) const {
    points_in_disc(reduced, c, r, [&](std::int64_t i, std::int64_t j) { visit(i * t.a + j * t.c, i * t.b + j * t.d); });
  }
  template <class Visit>
  void annulus(double r_lo, double r_hi, Visit&& visit) const {
    points_in_annulus(reduced, r_lo, r_hi,
                      [&](std::int64_t i, std::int64_t j) { visit(i * t.a + j * t.c, i * t.b + j * t.d); });
  }
};

}  // namespace latticefit
