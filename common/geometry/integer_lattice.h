// Integer lattices of the plane: 2x2 integer matrices held by rows, their
// exact determinant and product, the Hermite normal form of the lattice a set of
// integer vectors spans and the Lagrange reduction of a basis. All arithmetic is checked: a value that does not fit
// in 64 bits gives no result rather than a wrong one.
#pragma once

#include <array>     // rows
#include <cmath>     // fabs, llround
#include <cstdint>   // int64_t
#include <optional>  // a result that does not fit in 64 bits
#include <span>      // generators
#include <utility>   // swap

namespace integer_lattice {

// An in-plane integer vector.
using IVec2 = std::array<std::int64_t, 2>;

// A 2x2 integer matrix held by rows: row 1 (a, b), row 2 (c, d). As a
// supercell matrix, row k is supercell vector k over the cell's vectors 1
// and 2.
struct IMat2 {
  std::int64_t a = 0, b = 0, c = 0, d = 0;
  friend bool operator==(const IMat2&, const IMat2&) = default;
};

inline IVec2 row1(const IMat2& m) { return {m.a, m.b}; }
inline IVec2 row2(const IMat2& m) { return {m.c, m.d}; }
inline std::array<IVec2, 2> rows_of(const IMat2& m) { return {row1(m), row2(m)}; }
inline IMat2 from_rows(const IVec2& r1, const IVec2& r2) { return {r1[0], r1[1], r2[0], r2[1]}; }

// a * b into out; false when the exact product does not fit in 64 bits.
inline bool checked_mul(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// x - q * y into x, checked; false on an overflow, and when an entry of the
// result is INT64_MIN (so that every entry can be negated). Inline: the
// Hermite forms of a search take millions of them.
inline bool row_minus_multiple(IVec2& x, std::int64_t q, const IVec2& y) {
  std::int64_t t0, t1;
  return checked_mul(q, y[0], t0) && checked_mul(q, y[1], t1) && !__builtin_sub_overflow(x[0], t0, &x[0]) &&
         !__builtin_sub_overflow(x[1], t1, &x[1]) && x[0] != INT64_MIN && x[1] != INT64_MIN;
}

// The determinant, or nothing when it overflows 64 bits. (Here, as the
// product, so that the many small products of a search are inlined.)
inline std::optional<std::int64_t> determinant(const IMat2& m) {
  std::int64_t ad, bc, d;
  if (!checked_mul(m.a, m.d, ad) || !checked_mul(m.b, m.c, bc) || __builtin_sub_overflow(ad, bc, &d)) return std::nullopt;
  return d;
}

// The matrix product m * n, or nothing when an entry overflows 64 bits.
inline std::optional<IMat2> product(const IMat2& m, const IMat2& n) {
  // x * y + z * w, checked.
  auto sum_of_products = [](std::int64_t x, std::int64_t y, std::int64_t z, std::int64_t w, std::int64_t& out) {
    std::int64_t p, q;
    return checked_mul(x, y, p) && checked_mul(z, w, q) && !__builtin_add_overflow(p, q, &out);
  };
  IMat2 r;
  if (!sum_of_products(m.a, n.a, m.b, n.c, r.a) || !sum_of_products(m.a, n.b, m.b, n.d, r.b) ||
      !sum_of_products(m.c, n.a, m.d, n.c, r.c) || !sum_of_products(m.c, n.b, m.d, n.d, r.d))
    return std::nullopt;
  return r;
}

// The Hermite normal form basis {(a, b), (0, c)}, a > 0, 0 <= b < c, of the
// lattice spanned by integer generators; nothing when they do not span the
// plane or a value overflows (an entry of INT64_MIN counts as one). The form
// is the same for every set of generators of one lattice.
std::optional<IMat2> hermite_basis(std::span<const IVec2> generators);

// The Hermite normal form of the lattice of a basis and the row operations
// that reach it: form = W rows, the form hermite_basis gives for the two
// rows (one lattice, one form), W unimodular with det W the sign of det
// rows. Euclid on the first column, then the second row's entry brought
// into [0, c): no generators to gather, for the many small bases of a
// search. Nothing when det rows = 0 or a value overflows (an entry of
// INT64_MIN counts as one).
struct HermiteReduction {
  IMat2 form, W;
};
std::optional<HermiteReduction> hermite_reduction(const IMat2& rows);

// A basis after Lagrange reduction: rows = W times the rows given, W
// unimodular.
struct Reduced {
  IMat2 rows;
  IMat2 W{1, 0, 0, 1};
};

// Lagrange reduction of a basis of integer rows that stand for the vectors
// to_vector(row), measured by dot(vector, vector) (a double): the shorter
// row first, and the second shortened by the nearest multiple of the first
// until |u1 . u2| <= |u1|^2 / 2 (to a relative 1e-12, so exact ties of
// hexagonal cells stop); a metric that is not a number, a step that would
// overflow or 10000 steps stop it too. Integer row operations only: the
// metric only chooses among them. The sign and order conventions of a
// written basis are the caller's.
template <class ToVector, class Dot>
Reduced lagrange_reduce(const IMat2& rows, ToVector&& to_vector, Dot&& dot) {
  IVec2 r1 = row1(rows), r2 = row2(rows), w1{1, 0}, w2{0, 1};
  auto u1 = to_vector(r1), u2 = to_vector(r2);
  for (int step = 0; step < 10000; ++step) {
    if (dot(u2, u2) < dot(u1, u1)) {
      std::swap(r1, r2);
      std::swap(w1, w2);
      std::swap(u1, u2);
    }
    const double n1 = dot(u1, u1), m = dot(u1, u2);
    if (!(std::fabs(m) > 0.5 * n1 * (1.0 + 1e-12))) break;
    const std::int64_t q = std::llround(m / n1);
    IVec2 row = r2, w = w2;
    if (!row_minus_multiple(row, q, r1) || !row_minus_multiple(w, q, w1)) break;
    r2 = row;
    w2 = w;
    u2 = to_vector(row);
  }
  return {from_rows(r1, r2), from_rows(w1, w2)};
}

}  // namespace integer_lattice
