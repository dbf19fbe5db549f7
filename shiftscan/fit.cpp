/*
 * Tests candidate repeat vectors against one supercell: the site table, in-plane basis and
 * tolerance are built once, then each basis row is tried as a shift until one fails.
 */
#include "fit.h"

#include <algorithm>  // max, min
#include <cmath>      // fabs
#include <cstddef>    // size_t
#include <vector>     // sites

#include "layer_sites.h"  // sites_of, repeats_atoms

namespace shiftscan {

double fit_tolerance(const lattice::LatticeMatrix& S) {
  const double area = std::fabs(S.v[0][0] * S.v[1][1] - S.v[0][1] * S.v[1][0]);
  const double longest = std::max(lattice::length(S.v[0]), lattice::length(S.v[1]));
  // Dividing the area by the longer vector gives the narrower in-plane width: a 3 by 4 rectangle
  // of height 20 has 12 / 4 = 3, so the tolerance is 3e-5.
  return kFitFraction * std::min(area / longest, std::fabs(S.v[2][2]));
}

bool repeats_atoms(const poscar::Cell& s, const FracLattice& l) {
  // As many rows as the counts in order add up to.
  std::size_t atoms = 0;
  for (std::int32_t c : s.counts) atoms += c > 0 ? static_cast<std::size_t>(c) : 0;
  // Negative counts add nothing to the sum. A table whose counts and rows disagree answers false
  // here, before the two are paired into sites.
  if (atoms != s.frac.size()) return false;
  const lattice::LatticeMatrix S = layer_sites::standard_cell(s.scale, s.L);
  const std::vector<layer_sites::Site> sites = layer_sites::sites_of(S, s.counts, s.frac);
  const layer_sites::Basis2 basis = layer_sites::in_plane_basis(S);
  const double tolerance = fit_tolerance(S);
  for (const auto& row : integer_lattice::rows_of(l.rows)) {
    const layer_sites::Frac2 t{static_cast<double>(row[0]) / static_cast<double>(l.denominator),
                               static_cast<double>(row[1]) / static_cast<double>(l.denominator)};
    if (!layer_sites::repeats_atoms(sites, t, basis, tolerance)) return false;
  }
  return true;
}

}  // namespace shiftscan
