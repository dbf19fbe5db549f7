// The misfit check of the combined cell: how much each layer is deformed on
// the way from its own in-plane cell to the one written, as warning lines.
#pragma once

#include <string>       // warning lines
#include <string_view>  // layer names
#include <vector>       // the lines

#include "lattice.h"  // LatticeMatrix, deformation, strain

namespace plystak {

// One layer: its letter, its file and its lattice in lengths (the scale
// factor applied).
struct LayerCell {
  std::string_view letter;
  std::string_view file;
  lattice::LatticeMatrix cell;
};

// The largest principal strain, in size, that passes without a warning.
inline constexpr double kMisfitLimit = 0.10;

// One line "plystak: warning: ..." per layer whose deformation to the
// written in-plane cell (x, y of vectors 1 and 2) has a principal strain
// beyond kMisfitLimit in size, and for both layers when their in-plane
// cells have opposite handedness. Each names the layer, its principal
// strains, the angle between the two vectors 1 and the usual cause.
std::vector<std::string> misfit_warnings(const LayerCell& a, const LayerCell& b, const lattice::LatticeMatrix& written);

// The largest z part of vector 1 or 2, over the vector's length, that
// still counts as lying in the xy plane.
inline constexpr double kPlaneLimit = 1e-3;

// A line "plystak: warning: ..." when vector 1 or 2 of the layer leaves the
// xy plane by more than kPlaneLimit (a cell turned with its vacuum along x
// or y): the stack is built on the xy plane with vector 3 along z, so the
// layer comes out sheared or flat. Names the layer and both z parts; empty
// for a layer in the plane.
std::string plane_warning(const LayerCell& layer);

}  // namespace plystak
