// The alignment of the two supercells of one match: whether B's axes are to
// be exchanged so that vector k of A meets vector k of B.
#pragma once

#include "supercell.h"  // Cell, Matrix

namespace cellgrow {

// A diagonal matrix, as orthofit writes them.
bool diagonal(const Matrix& m);

// A crossed match of orthofit: both matrices diagonal, and A's supercell
// lengths agree better with B's crosswise than in order.
bool crossed_match(const Cell& A, const Matrix& MA, const Cell& B, const Matrix& MB);

}  // namespace cellgrow
