// The stacking geometry: layers moved to their new origins, heights,
// thicknesses, the combined cell and the positions written.
#pragma once

#include <array>   // the lean of vector 3
#include <span>    // position tables

#include "lattice.h"  // LatticeMatrix
#include "poscar.h"

namespace stacking {

// The lattice in lengths: every vector times the length factor.
lattice::LatticeMatrix in_lengths(const lattice::LatticeMatrix& AL, double factor);

// The in-plane cell of the stack: vectors 1 and 2 the component-wise mean
// (a + b) * 0.5 of the two layers' vectors; vector 3 left zero.
lattice::LatticeMatrix mean_cell(const lattice::LatticeMatrix& a, const lattice::LatticeMatrix& b);

// Makes a layer contiguous along vector 3, in place on the fractional z of
// every row (column 3): with the values sorted, the largest gap between
// neighbours counted around the period is found. When the gap across the
// cell face (highest to lowest + 1) is at least as large as every other,
// nothing changes; otherwise 1 is added to every z at or below the largest
// gap (the lowest such gap when several are equal). A table with a value
// that is not finite is left as it is.
void make_contiguous(std::span<poscar::Vec3> pos);

// How far vector 3 leans over the plane, in fractions of vectors 1 and 2:
// (x, y of vector 3) = lean[0] * (x, y of vector 1) + lean[1] * (x, y of
// vector 2). Zero when vector 3 has x = y = 0 or when vectors 1 and 2 span
// no area in the plane.
std::array<double, 2> lean_of_vector3(const lattice::LatticeMatrix& AL);

// Adds each row's fraction along vector 3 times the lean to its fractions
// along vectors 1 and 2, and the same to the off-centre triple: in a cell
// whose vector 3 stands along z the rows then lie over the same points of
// the plane as in the leaning cell. Nothing changes for a zero lean.
void stand_upright(std::span<poscar::Vec3> pos, poscar::Vec3& OFF_CEN, const std::array<double, 2>& lean);

// Subtracts the off-centre triple from every row, then turns column 3 into
// a height by multiplying it by height_z (the z of the scaled vector 3).
void process_layer(std::span<poscar::Vec3> pos, const poscar::Vec3& OFF_CEN, double height_z);

struct HeightRange {
  double lowest;
  double highest;
};

// The smallest and largest height (column 3) of a non-empty table.
HeightRange height_range(std::span<const poscar::Vec3> pos);

// The values of the combined cell.
struct Stack {
  double DELTA_A, DELTA_B, CELL_C, SHIFT_A;
};

Stack stack_layers(double VACUUM, double DIST, const HeightRange& a, const HeightRange& b);

// In place: column 3 of A becomes (height + SHIFT_A) / CELL_C, of B
// height / CELL_C. False when any value to be written is not finite.
bool to_stacked_fractions(std::span<poscar::Vec3> pos_a, std::span<poscar::Vec3> pos_b, const Stack& s);

}  // namespace stacking
