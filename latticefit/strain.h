// The strains of a match, on the deformation and polar decomposition of
// common/lattice: F maps B's supercell onto A's; its principal strains and
// twist; the Biot strain; and the strain each layer takes in the cell that
// cellgrow --pair and plystak build (the component-wise mean of the two
// supercells in the standard orientation).
#pragma once

#include "lattice.h"    // Deformation2, Strain2
#include "lattice2d.h"  // Vec2, Mat2

namespace latticefit {

// F with F v_k = u_k (k = 1, 2) for the rows of U (A) and V (B).
lattice::Deformation2 deformation(const Mat2& U, const Mat2& V);

// The largest principal strain: max(e1, -e2).
double mismatch(const lattice::Strain2& s);

// An angle in degrees brought into (-180, 180].
double wrap_deg(double deg);

// The angle of v from +x, in degrees in (-180, 180].
double angle_deg(Vec2 v);

// The angle from row 1 to row 2, in degrees.
double angle_between_deg(const Mat2& m);

// The twist of a proper F (the angle of R in F = R S), in (-180, 180].
double twist_deg(const lattice::Deformation2& F);

// The cosine of that twist, from the same parts of F without the arc
// tangent: a larger cosine is a smaller |twist| (to a few units in the last
// place).
double twist_cosine(const lattice::Deformation2& F);

// The Biot strain (the left stretch minus the identity, in the layer A that
// B is fitted onto) in axes with x along u1 and y a quarter turn further:
// exx, eyy and the tensor shear exy.
struct Biot {
  double exx = 0.0, eyy = 0.0, exy = 0.0;
};
Biot biot_strain(const lattice::Deformation2& F, Vec2 u1);

// What the stacked cell does to the layers: the mean M of the two supercells
// turned to the standard orientation, the principal strains of A and of B on
// the way to M, and the twist of B against A there, given the supercells U
// and V in their layers' frames (each cell's vector 1 along +x). The twist
// is canonical: layer X reaches the stacked cell by G_X = F_X T_X (T_X the
// turn of its supercell to the standard orientation, F_X the deformation
// onto M), and the twist is the angle of the rotation in G_B's polar
// decomposition minus that in G_A's. It does not depend on which lattice
// vectors are looked at (under shear the angle between two carried vectors
// does); without shear it is the angle from A's vector 1 to B's.
struct StackedCell {
  Mat2 mean;
  lattice::Strain2 layer_a, layer_b;
  double twist_deg = 0.0;
};
StackedCell stacked_cell(const Mat2& U, const Mat2& V);

}  // namespace latticefit
