// The misfit check of the combined cell: how much each layer is deformed on
// the way from its own in-plane cell to the one written, and whether its
// vectors 1 and 2 lie in the xy plane, as warning lines of the program that
// stacks the layers.
#pragma once

#include <string>       // warning lines
#include <string_view>  // layer names
#include <vector>       // the lines

#include "lattice.h"  // LatticeMatrix, deformation, strain

namespace misfit {

// One layer: its letter, its file and its lattice in lengths (the scale
// factor applied).
struct LayerCell {
  std::string_view letter;
  std::string_view file;
  lattice::LatticeMatrix cell;
};

// The largest principal strain, in size, that passes without a warning.
inline constexpr double kMisfitLimit = 0.10;

// True when a principal strain of s is beyond kMisfitLimit in size: the
// layer is most likely mismatched, not strained.
bool beyond_misfit_limit(const lattice::Strain2& s);

// One line "PROGRAM: warning: ..." per layer whose deformation to the
// written in-plane cell (x, y of vectors 1 and 2) has a principal strain
// beyond kMisfitLimit in size, and for both layers when their in-plane
// cells have opposite handedness. Each names the layer, its principal
// strains, the angle between the two vectors 1 and the usual cause.
std::vector<std::string> misfit_warnings(std::string_view program, const LayerCell& a, const LayerCell& b, const lattice::LatticeMatrix& written);

// The largest z part of vector 1 or 2, over the vector's length, that
// still counts as lying in the xy plane.
inline constexpr double kPlaneLimit = 1e-3;

// A line "PROGRAM: warning: ..." when vector 1 or 2 of the layer leaves the
// xy plane by more than kPlaneLimit (a cell turned with its vacuum along x
// or y): the stack is built on the xy plane with vector 3 along z, so the
// layer comes out sheared or flat. Names the layer and both z parts; empty
// for a layer in the plane.
std::string plane_warning(std::string_view program, const LayerCell& layer);

// Every warning on the pair, in the order given out: misfit_warnings, then
// plane_warning of A and of B where they have one.
std::vector<std::string> stack_warnings(std::string_view program, const LayerCell& a, const LayerCell& b,
                                        const lattice::LatticeMatrix& written);

}  // namespace misfit
