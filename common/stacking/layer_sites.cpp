#include "layer_sites.h"

#include <cmath>    // round, fabs, sqrt, floor, ceil, hypot
#include <numeric>  // gcd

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

namespace {

// Sites up to this many are searched one by one.
constexpr std::size_t kFewSites = 16;

bool near(const Site& a, Frac2 translation, const Site& b, const Basis2& basis, double tolerance) {
  if (b.species != a.species || std::fabs(b.height - a.height) > tolerance) return false;
  const Frac2 d{a.frac[0] + translation[0] - b.frac[0], a.frac[1] + translation[1] - b.frac[1]};
  return distance_modulo(d, basis) <= tolerance;
}

}  // namespace

SiteIndex::SiteIndex(std::span<const Site> sites, const Basis2& basis, double tolerance)
    : sites_(sites), basis_(basis), tolerance_(tolerance) {
  // A fraction along vector k moves by at most tolerance / (the height of
  // the cell over the other vector) when its point moves by tolerance: the
  // reach of a question, widened against rounding. Bins no narrower than
  // it, and about as many as there are sites.
  const double area = std::fabs(basis[0][0] * basis[1][1] - basis[0][1] * basis[1][0]);
  const double len[2] = {std::hypot(basis[0][0], basis[0][1]), std::hypot(basis[1][0], basis[1][1])};
  const double side = std::ceil(std::sqrt(static_cast<double>(sites.size())));
  for (int k = 0; k < 2; ++k) {
    const double reach = tolerance * len[1 - k] / area * (1.0 + 1e-6) + 1e-9;
    const double most = std::floor(1.0 / reach);
    const double n = most < side ? most : side;
    bins_[static_cast<std::size_t>(k)] = n >= 3.0 ? static_cast<std::size_t>(n) : 1;
  }
  const std::size_t total = bins_[0] * bins_[1];
  start_.assign(total + 1, 0);
  std::vector<std::size_t> bin(sites.size());
  for (std::size_t i = 0; i < sites.size(); ++i) {
    bin[i] = bin_of(sites[i].frac[0], 0) * bins_[1] + bin_of(sites[i].frac[1], 1);
    ++start_[bin[i] + 1];
  }
  for (std::size_t k = 0; k < total; ++k) start_[k + 1] += start_[k];
  order_.resize(sites.size());
  std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
  for (std::size_t i = 0; i < sites.size(); ++i) order_[next[bin[i]]++] = static_cast<std::uint32_t>(i);
}

std::size_t SiteIndex::bin_of(double f, int axis) const {
  const std::size_t n = bins_[static_cast<std::size_t>(axis)];
  if (n == 1) return 0;
  const double w = f - std::floor(f);
  const auto b = static_cast<std::size_t>(w * static_cast<double>(n));
  return b < n ? b : n - 1;
}

const Site* SiteIndex::find(const Site& s, Frac2 translation) const {
  const Frac2 f{s.frac[0] + translation[0], s.frac[1] + translation[1]};
  // The bin of the point, then its neighbours (with one bin along an axis,
  // that one), the fractions taken modulo 1.
  auto around = [this](double x, int axis, std::size_t (&out)[3]) {
    const std::size_t n = bins_[static_cast<std::size_t>(axis)], b = bin_of(x, axis);
    out[0] = b;
    if (n == 1) return std::size_t{1};
    out[1] = (b + n - 1) % n, out[2] = (b + 1) % n;
    return std::size_t{3};
  };
  std::size_t rows[3], cols[3];
  const std::size_t nr = around(f[0], 0, rows), nc = around(f[1], 1, cols);
  for (std::size_t r = 0; r < nr; ++r)
    for (std::size_t c = 0; c < nc; ++c) {
      const std::size_t k = rows[r] * bins_[1] + cols[c];
      for (std::uint32_t p = start_[k]; p < start_[k + 1]; ++p)
        if (near(s, translation, sites_[order_[p]], basis_, tolerance_)) return &sites_[order_[p]];
    }
  return nullptr;
}

bool SiteIndex::lands(std::span<const Site> moved, Frac2 translation) const {
  // The sites in a scattered order (a stride coprime to their count, near
  // its golden section): a translation that fails for half of a cell's
  // sites, all of them after the other half in the file, fails at once.
  const std::size_t n = moved.size();
  std::size_t stride = n > 2 ? static_cast<std::size_t>(0.6180339887 * static_cast<double>(n)) : 1;
  while (std::gcd(stride, n) != 1) ++stride;
  for (std::size_t k = 0, i = 0; k < n; ++k, i = (i + stride) % n)
    if (!has(moved[i], translation)) return false;
  return true;
}

bool lands_on_sites(std::span<const Site> moved, std::span<const Site> sites, Frac2 translation, const Basis2& basis,
                    double tolerance) {
  if (sites.size() > kFewSites) return SiteIndex(sites, basis, tolerance).lands(moved, translation);
  for (const Site& a : moved) {
    bool found = false;
    for (const Site& b : sites)
      if (near(a, translation, b, basis, tolerance)) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

bool repeats_atoms(std::span<const Site> sites, Frac2 translation, const Basis2& basis, double tolerance) {
  return lands_on_sites(sites, sites, translation, basis, tolerance);
}

}  // namespace layer_sites
