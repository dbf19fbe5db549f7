// Whether a pair's matrices describe the two supercells given: the
// unit-cell vectors that a matrix stands for must repeat the layer's atoms.
#pragma once

#include "lattice.h"   // LatticeMatrix
#include "poscar.h"    // Cell
#include "registry.h"  // FracLattice

namespace shiftscan {

// How far an atom moved by a unit-cell vector may land from the atom it
// lands on, as a fraction of the supercell's narrowest width.
inline constexpr double kFitFraction = 1e-5;

// The distance (Angstrom) of kFitFraction for the supercell S in the
// standard orientation: kFitFraction times the least of its widths in the
// plane (area / |vector 1|, area / |vector 2|) and the height of vector 3,
// so that a site within it is never more than kFitFraction away along any
// vector in fractions.
double fit_tolerance(const lattice::LatticeMatrix& S);

// True when every atom of s, moved by each basis row of l (fractions of s's
// supercell), lands on an atom of the same species modulo whole supercell
// vectors (layer_sites::repeats_atoms), within fit_tolerance of s.
bool repeats_atoms(const poscar::Cell& s, const FracLattice& l);

}  // namespace shiftscan
