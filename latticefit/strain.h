// The deformation of a match and its strains: F maps B's supercell onto A's,
// its principal strains and twist from the right polar decomposition, the
// Biot strain, and the strain each layer takes in the cell that cellgrow
// --pair and plystak build (the component-wise mean of the two supercells
// in the standard orientation).
#pragma once

#include "lattice2d.h"  // Vec2, Mat2

namespace latticefit {

// Columns: F v_k = u_k for the supercell rows u of A and v of B; in the
// usual matrix sense (f11 f12; f21 f22).
struct Deformation {
  double f11 = 1.0, f12 = 0.0, f21 = 0.0, f22 = 1.0;
};

// F with F v_k = u_k (k = 1, 2) for the rows of U (A) and V (B).
Deformation deformation(const Mat2& U, const Mat2& V);

// The singular values s1 >= s2 of F, in closed form.
struct Principal {
  double s1 = 1.0, s2 = 1.0;
};
Principal singular_values(const Deformation& F);

// The largest principal strain: max(s1 - 1, 1 - s2).
double mismatch(const Principal& p);

// The angle of the rotation R of F = R S, in degrees in (-180, 180].
double twist_deg(const Deformation& F);

// An angle in degrees brought into (-180, 180].
double wrap_deg(double deg);

// The angle of v from +x, in degrees in (-180, 180].
double angle_deg(Vec2 v);

// The Biot strain (the left stretch minus the identity, in the layer A that
// B is fitted onto) in axes with x along u1 and y a quarter turn further:
// exx, eyy and the tensor shear exy.
struct Biot {
  double exx = 0.0, eyy = 0.0, exy = 0.0;
};
Biot biot_strain(const Deformation& F, Vec2 u1);

// The rows of a basis turned so that row 1 lies along +x and row 2 has
// y > 0 (for a proper basis).
Mat2 standard_rows(const Mat2& U);

// What the stacked cell does to the layers: M = (std(U) + std(V)) / 2 and
// the principal strains of A and B on the way to M; the twist of B's cell
// vector 1 against A's in M, given adjugate rows 1 of P_A and P_B (the cell
// vector 1 over the supercell rows, times the determinant).
struct StackedCell {
  Mat2 mean;
  Principal layer_a, layer_b;
  double twist_deg = 0.0;
};
StackedCell stacked_cell(const Mat2& U, const Mat2& V, Vec2 cell1_over_a, Vec2 cell1_over_b);

}  // namespace latticefit
