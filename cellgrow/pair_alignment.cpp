/*
 * Compares the in-plane lengths of two supercells, scale included, to tell whether B's axes fit
 * A's better exchanged.
 */
#include "pair_alignment.h"

#include <array>  // in-plane lengths
#include <cmath>  // fabs, fmax

#include "lattice.h"  // length, length_factor

namespace cellgrow {
namespace {

// The lengths of supercell vectors 1 and 2 in Angstrom.
std::array<double, 2> lengths(const Cell& c, const Matrix& m) {
  double f = lattice::length_factor(c.scale, c.L);
  poscar::LatticeMatrix s = multiply(m, c.L);
  return {lattice::length(s.v[0]) * f, lattice::length(s.v[1]) * f};
}

}  // namespace

bool diagonal(const Matrix& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != j && m.m[i][j] != 0) return false;
  return true;
}

bool crossed_match(const Cell& A, const Matrix& MA, const Cell& B, const Matrix& MB) {
  if (!diagonal(MA) || !diagonal(MB)) return false;
  auto la = lengths(A, MA), lb = lengths(B, MB);
  // The worse axis judges a pairing: for A 3 by 5 and B 5 by 3, aligned is 0.667 and across is 0,
  // so the match is crossed.
  double aligned = std::fmax(std::fabs(la[0] / lb[0] - 1), std::fabs(la[1] / lb[1] - 1));
  double across = std::fmax(std::fabs(la[0] / lb[1] - 1), std::fabs(la[1] / lb[0] - 1));
  // Strict, so a tie keeps the order.
  return across < aligned;
}

}  // namespace cellgrow
