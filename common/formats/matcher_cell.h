// What the two matchers make of records 2 to 5 of an input cell before they
// print its lengths: the factor that turns the vectors as written into
// lengths, and the words they give about the cell.
#pragma once

#include <string_view>  // program and file names

#include "lattice.h"  // LatticeMatrix

namespace matcher_cell {

// The factor of the lengths: a negative scale is the cell volume, given
// by lattice::length_factor; a positive or zero scale is used as it is.
// A volume that L cannot have, its three vectors in one plane, is
// refused: one line "PROGRAM: FILE: ..." on standard error, exit status 1.
double length_factor(std::string_view program, std::string_view file, double scale, const lattice::LatticeMatrix& L);

// One line "PROGRAM: warning: FILE: ..." on standard error when L is
// left-handed (lattice::handedness negative); the run goes on.
void warn_if_left_handed(std::string_view program, std::string_view file, const lattice::LatticeMatrix& L);

}  // namespace matcher_cell
