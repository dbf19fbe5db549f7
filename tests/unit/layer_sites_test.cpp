// Whether a translation repeats a layer's atoms: within the tolerance in
// Angstrom (in the plane, modulo the lattice, and in height), each atom onto
// one of its own species, across the cell's faces.
#include "layer_sites.h"

#include <gtest/gtest.h>

#include <cmath>   // sqrt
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

}  // namespace
