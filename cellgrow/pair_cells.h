// The supercells of cellgrow from cells and matrices in memory: a matrix
// checked against its cell, and both supercells of a pair built, aligned and
// with the strain where it is asked.
#pragma once

#include <cstdint>  // int64_t
#include <string>   // file names in refusals

#include "lattice.h"    // LatticeMatrix
#include "options.h"    // Options, Orientation, StrainOn
#include "supercell.h"  // Cell, Matrix, Supercell

namespace cellgrow {

// The largest supercell built, in cells and in atoms.
inline constexpr std::int64_t kAtomsMax = 1000000;

// The matrix read from tran_path for the cell of cell_path, refused (a
// cell_file::InputError) when it spans no supercell, one too large, or one
// that would be written turned over: a left-handed supercell (from a
// left-handed cell, or from a matrix with a negative determinant on a
// right-handed one).
const Matrix& check_matrix(const Matrix& m, const Cell& cell, const std::string& cell_path,
                           const std::string& tran_path);

// Both supercells of a pair (files: CELL_A TRAN_A CELL_B TRAN_B, named in
// refusals), B's axes exchanged where the pair is crossed, the strain taken
// as o.strain_on says; la and lb are the supercells as built, in lengths.
struct PairCells {
  Supercell a, b;
  bool crossed = false;
  lattice::LatticeMatrix la, lb;
};
PairCells build_pair(const Options& o, const Cell& A, const Matrix& MA, const Cell& B, Matrix MB);

}  // namespace cellgrow
