// The cells on either side of the stacking code: a supercell as plystak
// and shiftscan take it from its file, and the structure they write as a
// cell.
#pragma once

#include "lattice.h"   // LatticeMatrix
#include "poscar.h"    // Cell
#include "stacking.h"  // Stack

namespace pyext {

// A supercell as the stacking reader gives it: the title cut or padded to 8
// characters, species names of 2.
poscar::Cell as_stacking_reads(poscar::Cell c);

// The structure written from two placed layers: vectors 1 and 2 of the mean
// in-plane cell, vector 3 (0, 0, CELL_C), A's species, counts and positions
// then B's (names without their padding), the scale 1.
poscar::Cell stacked_cell(const poscar::Cell& A, const poscar::Cell& B, const stacking::Stack& st,
                          const lattice::LatticeMatrix& mean);

}  // namespace pyext
