// The shifts of layer B on an N x M grid over a cell of the supercell plane,
// and the off-centre triple that gives each one to plystak.
#pragma once

#include <optional>  // a grid that does not fit
#include <vector>    // the points

#include "poscar.h"    // Vec3
#include "registry.h"  // FracLattice

namespace shiftscan {

// One grid point: B moves by s1, s2 along the supercell vectors 1 and 2.
struct Shift {
  int i, j;
  double s1, s2;
};

// The points i/n r1 + j/m r2 of the cell's basis rows r1, r2, for i < n and
// j < m, i slower; each fraction is one division of two exact integers.
// Nothing when a numerator or denominator overflows 64 bits.
std::optional<std::vector<Shift>> grid(const FracLattice& cell, int n, int m);

// The same points, or the scan's refusal (a FileError) when they do not fit.
std::vector<Shift> grid_points(const FracLattice& cell, int n, int m);

// The triple plystak subtracts from B's positions to make the shift: 0 - s1,
// 0 - s2, 0 (a zero shift gives +0, as the answer "0 0 0" does).
poscar::Vec3 off_centre(const Shift& s);

}  // namespace shiftscan
