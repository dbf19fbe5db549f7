// The strain of a pair: where each layer's in-plane cell goes once plystak
// stacks the two (the mean of the written cells), the written cells when one
// layer takes all the strain, and the report of both.
#pragma once

#include <string>  // the warning

#include "lattice.h"    // LatticeMatrix
#include "options.h"    // StrainOn
#include "supercell.h"  // Supercell

namespace cellgrow {

// The lattice of a supercell in lengths: its vectors times the length
// factor of its scale record.
lattice::LatticeMatrix in_lengths(const Supercell& s);

// Gives `strained` the in-plane vectors of `kept` (both in lengths): its
// lattice is written in lengths with the scale 1, vector 3 unchanged.
void take_in_plane(Supercell& strained, const lattice::LatticeMatrix& kept);

// Prints, for vectors 1 and 2, the length of each supercell (LA, LB: the
// supercells as built, in lengths) and the strain of each layer on the way
// to `target`, the angle between vectors 1 and 2 of each, and per layer the
// principal strains and the shear (the change of that angle) of its 2-D
// deformation to `target`. Warns on standard error when a principal strain
// exceeds 10 % in size, naming the cause the cells show.
void report_strain(const lattice::LatticeMatrix& LA, const lattice::LatticeMatrix& LB,
                   const lattice::LatticeMatrix& target);

// The warning of report_strain without "cellgrow: warning: ", empty when no
// principal strain of either layer on the way to `target` exceeds 10 % in
// size.
std::string strain_warning(const lattice::LatticeMatrix& LA, const lattice::LatticeMatrix& LB,
                           const lattice::LatticeMatrix& target);

}  // namespace cellgrow
