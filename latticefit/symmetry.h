// The symmetry of one layer read from its atoms: the integer matrices W
// (rows over the cell's vectors 1 and 2) with W G W^T = G that map the
// atoms onto atoms of the same species at the same height after some
// in-plane translation, and the centring translations of a cell that is
// not primitive.
#pragma once

#include <string>  // description
#include <vector>  // operations

#include "layer.h"      // Layer
#include "lattice2d.h"  // IMat2, Vec2

namespace latticefit {

struct LayerSymmetry {
  std::vector<IMat2> rotations;  // det W = 1, the identity first
  std::vector<IMat2> mirrors;    // det W = -1
  std::vector<Vec2> centrings;   // translations in (0, 1)^2 mapping the atoms onto themselves
};

// Positions agree within this distance, Angstrom; lengths and angles of the
// lattice within this relative amount.
inline constexpr double kPositionTolerance = 1e-3;
inline constexpr double kMetricTolerance = 1e-6;

// The operations of the layer; with only_identity, none but the identity
// (the centrings are still found).
LayerSymmetry find_symmetry(const Layer& layer, bool only_identity);

// "6 rotations, 6 mirror lines".
std::string describe(const LayerSymmetry& s);

}  // namespace latticefit
