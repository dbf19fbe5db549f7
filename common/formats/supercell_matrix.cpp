/*
 * Does the arithmetic of integer supercell matrices and decides whether two diagonal ones pair
 * their in-plane lengths crosswise. The crossed test checks both shapes first, then compares
 * lengths taken from the matrix product and the cell's length factor. No state is kept between
 * calls.
 */
#include "supercell_matrix.h"

#include <array>  // in-plane lengths
#include <cmath>  // fabs, fmax

#include "lattice.h"  // length, length_factor

namespace supercell_matrix {
namespace {

// The lengths of supercell vectors 1 and 2 in Angstrom.
std::array<double, 2> lengths(const poscar::Cell& c, const Matrix& m) {
  double f = lattice::length_factor(c.scale, c.L);
  poscar::LatticeMatrix s = multiply(m, c.L);
  return {lattice::length(s.v[0]) * f, lattice::length(s.v[1]) * f};
}

}  // namespace

std::int64_t determinant(const Matrix& m) {
  const auto& a = m.m;
  // Entries are widened before any multiplication, so 100000 * 100000 is not cut to 32 bits.
  auto e = [&](int i, int j) { return static_cast<std::int64_t>(a[i][j]); };
  return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
         e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

std::int64_t cell_count(const Matrix& m) {
  std::int64_t det = determinant(m);
  return det < 0 ? -det : det;
}

poscar::LatticeMatrix multiply(const Matrix& m, const poscar::LatticeMatrix& L) {
  poscar::LatticeMatrix s;
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c)
      s.v[k][c] = (m.m[k][0] * L.v[0][c] + m.m[k][1] * L.v[1][c]) + m.m[k][2] * L.v[2][c];
  return s;
}

Matrix exchange_axes(const Matrix& m) {
  Matrix r = m;
  for (int c = 0; c < 3; ++c) {
    // Reads come from m because r's first row is already overwritten. Rows (2,0,0), (0,3,0) become
    // (0,3,0), (-2,0,0), and the in-plane determinant stays 6.
    r.m[0][c] = m.m[1][c];
    r.m[1][c] = -m.m[0][c];
  }
  return r;
}

bool diagonal(const Matrix& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != j && m.m[i][j] != 0) return false;
  return true;
}

bool crossed_match(const poscar::Cell& A, const Matrix& MA, const poscar::Cell& B, const Matrix& MB) {
  if (!diagonal(MA) || !diagonal(MB)) return false;
  auto la = lengths(A, MA), lb = lengths(B, MB);
  // The worse of the two relative mismatches counts: lengths 3, 4 against 4, 3 give about 0.33 in
  // order and 0 across, so the match is crossed.
  double aligned = std::fmax(std::fabs(la[0] / lb[0] - 1), std::fabs(la[1] / lb[1] - 1));
  double across = std::fmax(std::fabs(la[0] / lb[1] - 1), std::fabs(la[1] / lb[0] - 1));
  // A tie, as when B's two lengths are equal, keeps the order as it is.
  return across < aligned;
}

}  // namespace supercell_matrix
