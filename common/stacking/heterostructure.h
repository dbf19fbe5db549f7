// Two layers read for stacking made into one structure: each layer moved to
// its origin with its heights, the combined cell (the mean in-plane cell and
// vector 3 along z), the positions placed in it and the POSCAR records. The
// one code by which plystak and shiftscan stack.
#pragma once

#include <string>       // the reason a stack cannot be written
#include <string_view>  // what a height is

#include "lattice.h"   // LatticeMatrix
#include "poscar.h"    // Cell
#include "stacking.h"  // Stack

namespace stacking {

// Why a vacuum height or interlayer distance cannot be stacked: a negative
// one makes the layers overlap ("the vacuum height -1 is negative, the
// layers would overlap; nothing written"); empty when it is not negative.
std::string negative_height(double value, std::string_view what);

// A layer read for stacking turned, in place, into the table the stack is
// made of: contiguous along vector 3, over the same points of the plane
// when vector 3 leans, moved by minus OFF_CEN, column 3 a height. Returns the layer's length factor (the scale, or the one a
// volume gives).
double prepare_layer(poscar::Cell& s, const poscar::Vec3& OFF_CEN);

// The heights of the stack of two prepared layers, A above B.
Stack stack_of(double VACUUM, double DIST, const poscar::Cell& A, const poscar::Cell& B);

// The in-plane cell written: the mean of the two lattices in lengths.
lattice::LatticeMatrix written_cell(const poscar::Cell& A, double FACTOR_A, const poscar::Cell& B,
                                    double FACTOR_B);

// Turns the prepared tables, in place, into fractions of the combined cell.
// Returns why the stack cannot be written ("the combined cell height is not
// positive ...", "a coordinate of the stacked structure is not finite"),
// leaving the tables as they were for the first; empty when it can.
std::string place_layers(poscar::Cell& A, poscar::Cell& B, const Stack& st,
                         const lattice::LatticeMatrix& mean);

// The records before the positions on a connected channel: the title of
// both names cut to 6, the scale 1, vectors 1 and 2 of mean, (0, 0, CELL_C),
// A's species and counts then B's.
void write_header(int unit, const poscar::Cell& A, const poscar::Cell& B, const Stack& st,
                  const lattice::LatticeMatrix& mean);

// One record per atom, A's then B's.
void write_positions(int unit, const poscar::Cell& A, const poscar::Cell& B);

// The whole structure: header, the mode "Direct", the positions.
void write_heterostructure(int unit, const poscar::Cell& A, const poscar::Cell& B, const Stack& st,
                           const lattice::LatticeMatrix& mean);

}  // namespace stacking
