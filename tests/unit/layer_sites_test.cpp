// Whether a translation repeats a layer's atoms: within the tolerance in
// Angstrom (in the plane, modulo the lattice, and in height), each atom onto
// one of its own species, across the cell's faces.
#include "layer_sites.h"

#include <gtest/gtest.h>

#include <cmath>    // sqrt, cos, sin, floor, fabs
#include <cstdint>  // the generator's state
#include <vector>  // sites

namespace {

using layer_sites::Site;

// A hexagonal cell of 4 Angstrom: a fraction d along vector 1 alone is 4 d
// Angstrom.
const layer_sites::Basis2 kHexagonal{{{4.0, 0.0}, {-2.0, 2.0 * std::sqrt(3.0)}}};
constexpr double kTolerance = 0.01;

// Two atoms of species 0 and two of species 1, each pair half a vector 1
// apart; the first species at height 0, the second at 1.5 Angstrom.
std::vector<Site> half_repeat(double x0) {
  return {{0, 0.0, {x0, 0.2}}, {0, 0.0, {x0 + 0.5, 0.2}}, {1, 1.5, {0.3, 0.7}}, {1, 1.5, {0.8, 0.7}}};
}

TEST(RepeatsAtoms, WithinTheToleranceOntoItsOwnSpecies) {
  const struct {
    const char* name;
    std::vector<Site> sites;
    layer_sites::Frac2 t;
    bool repeats;
  } rows[] = {
      {"half a vector 1 repeats", half_repeat(0.1), {0.5, 0.0}, true},
      {"a whole vector 1 always repeats", half_repeat(0.1), {1.0, 0.0}, true},
      {"a third misses", half_repeat(0.1), {1.0 / 3, 0.0}, false},
      {"off by 0.008 Angstrom: within", half_repeat(0.1), {0.502, 0.0}, true},
      {"off by 0.016 Angstrom: more than the tolerance", half_repeat(0.1), {0.504, 0.0}, false},
      // (0.002, 0.002) is 0.008 Angstrom in this cell, (0.002, -0.002) 0.0139:
      // the distance is Cartesian, not one fraction per vector
      {"the acute diagonal within", half_repeat(0.1), {0.502, 0.002}, true},
      {"the obtuse diagonal beyond", half_repeat(0.1), {0.502, -0.002}, false},
      // across a face: 0.9 + 0.5 lands on 0.4 of the next cell, and a
      // landing just past a face (0.0001 against 0.9999) is 0.0008 Angstrom off
      {"wrapped across the face of vector 1", half_repeat(0.4), {0.5, 0.0}, true},
      {"landing across the face from its atom", {{0, 0.0, {0.4999, 0.5}}, {0, 0.0, {0.9999, 0.5}}}, {0.5002, 0.0}, true},
      {"wrapped across the face of vector 2",
       {{0, 0.0, {0.25, 0.25}}, {0, 0.0, {0.25, 0.75}}},
       {0.0, 0.5},
       true},
      // species 0 would land on species 1
      {"onto another species", {{0, 0.0, {0.0, 0.0}}, {1, 0.0, {0.5, 0.0}}}, {0.5, 0.0}, false},
      {"onto its species at another height", {{0, 0.0, {0.0, 0.0}}, {0, 0.5, {0.5, 0.0}}}, {0.5, 0.0}, false},
      {"heights within the tolerance", {{0, 0.0, {0.0, 0.0}}, {0, 0.005, {0.5, 0.0}}}, {0.5, 0.0}, true},
      {"no atoms: nothing to miss", {}, {0.3, 0.1}, true},
  };
  for (const auto& r : rows) EXPECT_EQ(layer_sites::repeats_atoms(r.sites, r.t, kHexagonal, kTolerance), r.repeats) << r.name;
}

// The tolerance is the caller's: the same miss repeats under a looser one.
TEST(RepeatsAtoms, TheToleranceIsAParameter) {
  EXPECT_FALSE(layer_sites::repeats_atoms(half_repeat(0.1), {0.504, 0.0}, kHexagonal, 0.01));
  EXPECT_TRUE(layer_sites::repeats_atoms(half_repeat(0.1), {0.504, 0.0}, kHexagonal, 0.02));
}

// Many sites binned (SiteIndex, and lands_on_sites past a few sites) give
// the answers of the definition, one site after another: points placed at
// just under and just over the tolerance from sites, in every direction,
// across the faces, in a reduced cell, a long skewed one and a large one,
// with tolerances from far below a bin to beyond half the cell.
TEST(SiteIndex, AnswersAsTheSiteBySiteSearch) {
  // Sites from a fixed generator: two species, heights 0 and 0.004 Angstrom.
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  struct Row {
    const char* what;
    layer_sites::Basis2 basis;
    double tolerance;
    int sites;
  } rows[] = {
      {"hexagonal, 0.01", kHexagonal, 0.01, 300},
      {"hexagonal, 0.3", kHexagonal, 0.3, 300},
      {"hexagonal, beyond half the cell", kHexagonal, 2.5, 60},
      {"long and skewed", {{{1.0, 0.0}, {30.0, 0.2}}}, 0.05, 400},
      {"large", {{{73.8, 0.0}, {-36.9, 63.9}}}, 0.01, 900},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<Site> sites;
    for (int k = 0; k < r.sites; ++k)
      sites.push_back({k % 2, (k % 3 == 0) ? 0.004 : 0.0, {next() * 3.0 - 1.0, next() * 3.0 - 1.0}});
    const layer_sites::SiteIndex index(sites, r.basis, r.tolerance);
    const auto brute = [&](const Site& s, layer_sites::Frac2 t) {
      for (const Site& b : sites) {
        if (b.species != s.species || std::fabs(b.height - s.height) > r.tolerance) continue;
        if (layer_sites::distance_modulo({s.frac[0] + t[0] - b.frac[0], s.frac[1] + t[1] - b.frac[1]}, r.basis) <=
            r.tolerance)
          return true;
      }
      return false;
    };
    // Cartesian offsets of 0.999 and 1.001 times the tolerance, as fractions.
    const double det = r.basis[0][0] * r.basis[1][1] - r.basis[0][1] * r.basis[1][0];
    int hits = 0, misses = 0;
    for (int k = 0; k < 4000; ++k) {
      const Site& from = sites[static_cast<std::size_t>(k) % sites.size()];
      const double angle = 2.0 * 3.14159265358979 * next(), size = (k % 2 ? 0.999 : 1.001) * r.tolerance;
      const double x = size * std::cos(angle), y = size * std::sin(angle);
      const layer_sites::Frac2 t{(x * r.basis[1][1] - y * r.basis[1][0]) / det + std::floor(next() * 3.0) - 1.0,
                                 (y * r.basis[0][0] - x * r.basis[0][1]) / det + std::floor(next() * 3.0) - 1.0};
      const Site probe{from.species, from.height + (k % 5 == 0 ? 0.003 : 0.0), from.frac};
      const bool expected = brute(probe, t);
      EXPECT_EQ(index.has(probe, t), expected) << k;
      (expected ? hits : misses) += 1;
    }
    EXPECT_GT(hits, 0);
    if (r.tolerance < 1.0) {  // beyond half the cell every point is near a site
      EXPECT_GT(misses, 0);
    }
    // Whole translations: the sites moved by a fraction of the cell.
    for (const layer_sites::Frac2 t : {layer_sites::Frac2{0.0, 0.0}, layer_sites::Frac2{1.0, -2.0}, layer_sites::Frac2{0.5, 0.25}}) {
      bool all = true;
      for (const Site& s : sites) all = all && brute(s, t);
      EXPECT_EQ(index.lands(sites, t), all);
      EXPECT_EQ(layer_sites::lands_on_sites(sites, sites, t, r.basis, r.tolerance), all);
    }
  }
}

}  // namespace
