// The cell of distinct stacking registries of a matched pair: shifting layer B
// by a vector of either layer's unit-cell lattice repeats a registry, so the
// distinct shifts are the supercell plane modulo the sum lattice L_A + L_B.
// Everything is in integers: vectors are rows of integers over one common
// denominator, in fractions of the supercell vectors 1 and 2.
#pragma once

#include <array>    // rows
#include <cstdint>  // int64_t
#include <optional> // a result that does not fit in 64 bits
#include <vector>   // generators

namespace shiftscan {

// An in-plane integer vector and a 2x2 integer matrix held by rows.
using IVec2 = std::array<std::int64_t, 2>;
using IMat2 = std::array<IVec2, 2>;

// A lattice of the supercell plane: rows / denominator, in supercell
// fractions. By default the supercell lattice itself, {identity, 1}.
struct FracLattice {
  IMat2 rows{IVec2{1, 0}, IVec2{0, 1}};
  std::int64_t denominator = 1;
};

// The determinant, or nothing when it overflows 64 bits.
std::optional<std::int64_t> determinant(const IMat2& m);

// The rows of the inverse of the in-plane block p of a matrix file (row k:
// supercell vector k over the unit-cell vectors): the unit-cell vectors in
// supercell fractions, over the denominator |det p|. Nothing when p is
// singular or a value overflows.
std::optional<FracLattice> unit_lattice(const IMat2& p);

// The Hermite normal form basis {(a, b), (0, c)}, a > 0, 0 <= b < c, of the
// lattice spanned by integer generators that span the plane; nothing when they
// do not or a value overflows.
std::optional<IMat2> hermite_basis(const std::vector<IVec2>& generators);

// The sum lattice of the two unit-cell lattices of a pair: the HNF of
// lcm(|det p_a|, |det p_b|) times the stacked inverses, over that lcm.
std::optional<FracLattice> registry_lattice(const IMat2& p_a, const IMat2& p_b);

// How many cells of the lattice the supercell holds, denominator^2 / |det|
// (0 when that does not fit in 64 bits).
std::int64_t cells_per_supercell(const FracLattice& l);

// The same lattice with the shortest basis in the metric g of the supercell
// plane (g[i][j] = v_i . v_j of the supercell vectors): a Lagrange-reduced
// basis, obtuse or right-angled, with a positive determinant. Integer row
// operations only; the metric only chooses among them.
FracLattice reduced(const FracLattice& l, const std::array<std::array<double, 2>, 2>& g);

}  // namespace shiftscan
