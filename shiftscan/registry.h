// The cell of distinct stacking registries of a matched pair: shifting layer B
// by a vector of either layer's unit-cell lattice repeats a registry, so the
// distinct shifts are the supercell plane modulo the sum lattice L_A + L_B.
// Everything is in integers: vectors are rows of integers over one common
// denominator, in fractions of the supercell vectors 1 and 2.
#pragma once

#include <array>    // the metric
#include <cstdint>  // int64_t
#include <optional> // a result that does not fit in 64 bits

#include "integer_lattice.h"  // IVec2, IMat2, determinant, hermite_basis

namespace shiftscan {

using integer_lattice::determinant;
using integer_lattice::hermite_basis;
using integer_lattice::IMat2;
using integer_lattice::IVec2;

// A lattice of the supercell plane: rows / denominator, in supercell
// fractions. By default the supercell lattice itself, {identity, 1}.
struct FracLattice {
  IMat2 rows{1, 0, 0, 1};
  std::int64_t denominator = 1;
};

// The rows of the inverse of the in-plane block p of a matrix file (row k:
// supercell vector k over the unit-cell vectors): the unit-cell vectors in
// supercell fractions, over the denominator |det p|. Nothing when p is
// singular or a value overflows.
std::optional<FracLattice> unit_lattice(const IMat2& p);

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
