// The integer rules of a supercell matrix (row k: supercell vector k over the
// cell's vectors) and of the two matrices of a match.
#pragma once

#include <cstdint>  // int64_t

#include "poscar.h"     // Cell, LatticeMatrix
#include "tranfile.h"   // TransformationMatrix

namespace supercell_matrix {

using Matrix = tranfile::TransformationMatrix;

// The determinant, exactly.
std::int64_t determinant(const Matrix& m);

// The number of cells in the supercell: |determinant|.
std::int64_t cell_count(const Matrix& m);

// Row k of the result: row k of m over the vectors of L.
poscar::LatticeMatrix multiply(const Matrix& m, const poscar::LatticeMatrix& L);

// Rows m with vectors 1 and 2 exchanged by a quarter turn: new row 1 = row 2,
// new row 2 = minus row 1; the determinant is kept.
Matrix exchange_axes(const Matrix& m);

// A diagonal matrix, as orthofit writes them.
bool diagonal(const Matrix& m);

// A crossed match of orthofit: both matrices diagonal, and A's supercell
// lengths agree better with B's crosswise than in order (B's matrix is then
// taken through exchange_axes).
bool crossed_match(const poscar::Cell& A, const Matrix& MA, const poscar::Cell& B, const Matrix& MB);

}  // namespace supercell_matrix
