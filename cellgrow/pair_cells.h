// The supercells of cellgrow from cells and matrices in memory: a matrix
// checked against its cell, and both supercells of a pair built, aligned and
// with the strain where it is asked.
#pragma once

#include <string>   // file names in refusals

#include "lattice.h"    // LatticeMatrix
#include "options.h"    // Options, Orientation, StrainOn
#include "supercell.h"  // Cell, Matrix, Supercell

namespace cellgrow {

// The matrix m (of the file tran_path) for the cell of cell_path, refused
// (a cell_file::InputError) when it spans no supercell, one too large, or one
// that would be written turned over: a left-handed supercell (from a
// left-handed cell, or from a matrix with a negative determinant on a
// right-handed one).
Matrix check_matrix(const Matrix& m, const Cell& cell, const std::string& cell_path, const std::string& tran_path);

// Both supercells of a pair (files: CELL_A TRAN_A CELL_B TRAN_B, named in
// refusals), B's axes exchanged where the pair is crossed, the strain taken
// as o.strain_on says; la and lb are the supercells as built, in lengths,
// and target the cell plystak stacks them in (the strain's reference).
struct PairCells {
  Supercell a, b;
  bool crossed = false;
  lattice::LatticeMatrix la, lb, target;
};
PairCells build_pair(const Options& o, const Cell& A, const Matrix& MA, const Cell& B, Matrix MB);

}  // namespace cellgrow
