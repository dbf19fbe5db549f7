// Layers for latticefit's tests, built in memory: hexagonal bases as the
// suite's cells have them (120 degrees) and layers from in-plane fractions.
#pragma once

#include <cmath>   // sqrt
#include <string>
#include <vector>

#include "layer.h"

namespace latticefit_fixtures {

inline latticefit::Mat2 hexagonal(double a) { return {a, 0.0, -0.5 * a, 0.5 * std::sqrt(3.0) * a}; }

// A layer of the given basis, species and atoms (species index, height,
// in-plane fractions), without a file.
inline latticefit::Layer layer(const latticefit::Mat2& basis, const std::vector<std::string>& species,
                               const std::vector<latticefit::Atom>& atoms) {
  latticefit::Layer l;
  l.basis = basis;
  l.area = basis.a * basis.d - basis.b * basis.c;
  l.cell.species = species;
  l.sites = atoms;
  l.atoms = static_cast<std::int64_t>(atoms.size());
  return l;
}

}  // namespace latticefit_fixtures
