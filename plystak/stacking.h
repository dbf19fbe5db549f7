// The stacking geometry: layers moved to their new origins, heights,
// thicknesses, the combined cell and the positions written.
#pragma once

#include <vector>  // position tables

#include "poscar.h"

namespace plystak {

// Subtracts the off-centre triple from every row, then turns column 3 into
// a height by multiplying it by height_z (the z of the scaled vector 3).
void process_layer(std::vector<poscar::Vec3>& pos, const poscar::Vec3& OFF_CEN, double height_z);

struct HeightRange {
  double lowest;
  double highest;
};

// The smallest and largest height (column 3) of a non-empty table.
HeightRange height_range(const std::vector<poscar::Vec3>& pos);

// The values of the combined cell.
struct Stack {
  double DELTA_A, DELTA_B, CELL_C, SHIFT_A;
};

Stack stack_layers(double VACUUM, double DIST, const HeightRange& a, const HeightRange& b);

// In place: column 3 of A becomes (height + SHIFT_A) / CELL_C, of B
// height / CELL_C. False when any value to be written is not finite.
bool to_stacked_fractions(std::vector<poscar::Vec3>& pos_a, std::vector<poscar::Vec3>& pos_b, const Stack& s);

}  // namespace plystak
