// Whether a pair's matrices describe the two supercells given: the
// unit-cell vectors that a matrix stands for must repeat the layer's atoms.
#pragma once

#include "poscar.h"    // Cell
#include "registry.h"  // FracLattice

namespace shiftscan {

// Largest difference of fractional coordinates between an atom moved by a
// unit-cell vector and the atom it lands on.
inline constexpr double kFitTolerance = 1e-5;

// True when every atom of s, moved by each basis row of l (fractions of s's
// supercell), lands on an atom of the same species modulo whole supercell
// vectors, within kFitTolerance along each vector.
bool repeats_atoms(const poscar::Cell& s, const FracLattice& l);

}  // namespace shiftscan
