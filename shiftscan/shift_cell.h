// The cell the grid covers: B's whole supercell, or, from the pair's
// matrices, the cell of distinct registries, checked against the layers.
#pragma once

#include <cstdint>  // int64_t

#include "layers.h"    // Layers
#include "options.h"   // Options
#include "registry.h"  // FracLattice
#include "tranfile.h"  // TransformationMatrix

namespace shiftscan {

struct ShiftCell {
  FracLattice cell;             // the grid's cell, in supercell fractions
  std::int64_t registries = 0;  // distinct registries per supercell; 0 without matrices
  bool exchanged = false;       // B's matrix fits with its axes exchanged
};

// Without matrices the supercell. With them: both matrices must fit their
// layers (the unit-cell vectors they stand for repeat the layer's atoms;
// B's may fit with its axes exchanged, a crossed match); the registry
// lattice is found, and with --over registry its reduced basis in the
// written cell is the grid's cell. Problems are FileErrors or InputErrors
// naming the matrix file.
ShiftCell shift_cell(const Options& o, const Layers& l);

// The same from the pair's matrices ma and mb in memory (o names them as
// o.tran_a and o.tran_b).
ShiftCell shift_cell_of(const Options& o, const Layers& l, const tranfile::TransformationMatrix& ma,
                        const tranfile::TransformationMatrix& mb);

}  // namespace shiftscan
