// Integer lattices of the plane: 2x2 integer matrices held by rows, their
// exact determinant and the Hermite normal form of the lattice a set of
// integer vectors spans. All arithmetic is checked: a value that does not fit
// in 64 bits gives no result rather than a wrong one.
#pragma once

#include <array>     // rows
#include <cstdint>   // int64_t
#include <optional>  // a result that does not fit in 64 bits
#include <span>      // generators

namespace integer_lattice {

// An in-plane integer vector and a 2x2 integer matrix held by rows.
using IVec2 = std::array<std::int64_t, 2>;
using IMat2 = std::array<IVec2, 2>;

// a * b into out; false when the exact product does not fit in 64 bits.
bool checked_mul(std::int64_t a, std::int64_t b, std::int64_t& out);

// x - q * y into x, checked; false on an overflow, and when an entry of the
// result is INT64_MIN (so that every entry can be negated).
bool row_minus_multiple(IVec2& x, std::int64_t q, const IVec2& y);

// The determinant, or nothing when it overflows 64 bits.
std::optional<std::int64_t> determinant(const IMat2& m);

// The Hermite normal form basis {(a, b), (0, c)}, a > 0, 0 <= b < c, of the
// lattice spanned by integer generators; nothing when they do not span the
// plane or a value overflows (an entry of INT64_MIN counts as one). The form
// is the same for every set of generators of one lattice.
std::optional<IMat2> hermite_basis(std::span<const IVec2> generators);

}  // namespace integer_lattice
