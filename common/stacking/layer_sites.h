// The atoms of a layer as sites of the plane (species, height along the
// normal, fractions of vectors 1 and 2), and whether a translation repeats
// them: the one test of "the same atom" that latticefit's symmetry and
// shiftscan's matrix check share, the tolerance (Angstrom) the caller's.
#pragma once

#include <array>    // fractions, basis rows
#include <cstdint>  // int32_t counts
#include <span>     // sites, counts
#include <vector>   // the sites of a cell

#include "lattice.h"  // LatticeMatrix
#include "poscar.h"   // Table

namespace layer_sites {

// Fractions of vectors 1 and 2.
using Frac2 = std::array<double, 2>;

// Rows: vectors 1 and 2 in the plane, Angstrom.
using Basis2 = std::array<std::array<double, 2>, 2>;

struct Site {
  int species = 0;      // index into the cell's species
  double height = 0.0;  // along the normal of the plane, Angstrom
  Frac2 frac{};         // over vectors 1 and 2
};

// Lattice L with its scale record (a volume when negative) in Angstrom, in
// the standard orientation (lattice::standard_orientation).
lattice::LatticeMatrix standard_cell(double scale, const lattice::LatticeMatrix& L);

// Vectors 1 and 2 of a lattice in the standard orientation (Angstrom,
// vector 1 along +x, vector 2 in the xy plane): its in-plane basis.
Basis2 in_plane_basis(const lattice::LatticeMatrix& S);

// The sites of a cell's atoms in the standard orientation S: atom i (frac[i]
// over S's three vectors, species by `counts` in order, as many rows as the
// counts add up to) at the height of its Cartesian z and at its Cartesian
// (x, y) over vectors 1 and 2 (vector 3 may lean out of the normal).
std::vector<Site> sites_of(const lattice::LatticeMatrix& S, std::span<const std::int32_t> counts,
                           const poscar::Table& frac);

// The Cartesian length of the fractional difference d over basis brought
// to its nearest lattice image (componentwise: exact for the short
// differences it is used on).
double distance_modulo(Frac2 d, const Basis2& basis);

// Whether every site of `moved`, shifted by `translation`, lands on a site
// of `sites` of its species: heights within `tolerance`, and in the plane
// within `tolerance` modulo the lattice. `moved` is `sites` after a point
// operation (the same sites in the same order for a translation alone).
bool lands_on_sites(std::span<const Site> moved, std::span<const Site> sites, Frac2 translation, const Basis2& basis,
                    double tolerance);

// The sites of a layer in bins of their fractions, for many questions
// about one set of sites: the answers of lands_on_sites, each found among
// the sites of the bins next to the point asked (a bin is at least as wide
// as the tolerance reaches), not among all of them.
class SiteIndex {
 public:
  SiteIndex(std::span<const Site> sites, const Basis2& basis, double tolerance);

  // A site of s's species within the tolerance of s shifted by
  // translation (heights within it, and distance_modulo within it), or
  // nullptr; the one in s's own bin first.
  const Site* find(const Site& s, Frac2 translation) const;
  bool has(const Site& s, Frac2 translation) const { return find(s, translation) != nullptr; }

  // lands_on_sites of these sites.
  bool lands(std::span<const Site> moved, Frac2 translation) const;

 private:
  std::span<const Site> sites_;
  Basis2 basis_;
  double tolerance_;
  std::array<std::size_t, 2> bins_{1, 1};  // along vectors 1 and 2
  std::vector<std::uint32_t> start_;       // sites of bin k: order_[start_[k] .. start_[k + 1])
  std::vector<std::uint32_t> order_;
  std::size_t bin_of(double f, int axis) const;
};

// Whether the translation (fractions of vectors 1 and 2) repeats the atoms:
// every site moved by it lands on one of its species within tolerance
// (Angstrom), across the cell's faces too.
bool repeats_atoms(std::span<const Site> sites, Frac2 translation, const Basis2& basis, double tolerance);

}  // namespace layer_sites
