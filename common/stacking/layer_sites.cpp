#include "layer_sites.h"

#include <cmath>  // round, fabs, sqrt

#include "stacking.h"  // in_lengths

namespace layer_sites {

lattice::LatticeMatrix standard_cell(double scale, const lattice::LatticeMatrix& L) {
  return lattice::standard_orientation(stacking::in_lengths(L, lattice::length_factor(scale, L)));
}

Basis2 in_plane_basis(const lattice::LatticeMatrix& S) { return {{{S.v[0][0], S.v[0][1]}, {S.v[1][0], S.v[1][1]}}}; }

std::vector<Site> sites_of(const lattice::LatticeMatrix& S, std::span<const std::int32_t> counts,
                           const poscar::Table& frac) {
  const Basis2 B = in_plane_basis(S);
  const double det2 = B[0][0] * B[1][1] - B[0][1] * B[1][0];
  std::vector<Site> sites;
  std::size_t i = 0;
  for (std::size_t s = 0; s < counts.size(); ++s)
    for (std::int32_t k = 0; k < counts[s]; ++k, ++i) {
      const auto& r = frac[i];
      double x = 0.0, y = 0.0, z = 0.0;
      for (int c = 0; c < 3; ++c) x += r[c] * S.v[c][0], y += r[c] * S.v[c][1], z += r[c] * S.v[c][2];
      // (x, y) = frac . basis (rows)
      sites.push_back({static_cast<int>(s), z, {(x * B[1][1] - y * B[1][0]) / det2, (y * B[0][0] - x * B[0][1]) / det2}});
    }
  return sites;
}

double distance_modulo(Frac2 d, const Basis2& basis) {
  const double x = d[0] - std::round(d[0]), y = d[1] - std::round(d[1]);
  const double cx = x * basis[0][0] + y * basis[1][0], cy = x * basis[0][1] + y * basis[1][1];
  return std::sqrt(cx * cx + cy * cy);
}

bool lands_on_sites(std::span<const Site> moved, std::span<const Site> sites, Frac2 translation, const Basis2& basis,
                    double tolerance) {
  for (const Site& a : moved) {
    bool found = false;
    for (const Site& b : sites) {
      if (b.species != a.species || std::fabs(b.height - a.height) > tolerance) continue;
      const Frac2 d{a.frac[0] + translation[0] - b.frac[0], a.frac[1] + translation[1] - b.frac[1]};
      if (distance_modulo(d, basis) <= tolerance) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

bool repeats_atoms(std::span<const Site> sites, Frac2 translation, const Basis2& basis, double tolerance) {
  return lands_on_sites(sites, sites, translation, basis, tolerance);
}

}  // namespace layer_sites
