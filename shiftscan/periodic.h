// Distances between fractional positions of one cell over its periodic
// images: the arithmetic of one pair, shared by every search over pairs so
// that each gives the same double for the same two atoms.
#pragma once

#include "lattice.h"  // Vec3, LatticeMatrix

namespace shiftscan {

// The in-plane vectors are first reduced to the shortest basis of their
// lattice, so the nearest image and its neighbours along that basis hold the
// answer even in a long, thin cell.
class Periodic {
 public:
  Periodic(const lattice::Vec3& v1, const lattice::Vec3& v2, const lattice::Vec3& v3);

  // The squared distance from q to p over the images; in_plane drops the
  // part along vector 3 (the normal to the layers).
  double squared(const lattice::Vec3& p, const lattice::Vec3& q, bool in_plane) const;

  // The position p (fractions of the cell) in fractions of the short basis.
  lattice::Vec3 short_fractions(const lattice::Vec3& p) const;

  const lattice::LatticeMatrix& cell() const { return cell_; }
  // The reduced basis: the two short in-plane vectors, then vector 3.
  const lattice::LatticeMatrix& short_basis() const { return short_; }

 private:
  lattice::LatticeMatrix cell_, short_, inv_{};
};

}  // namespace shiftscan
