// Writing a scan: DIR/shift_<i>_<j>/POSCAR per grid point, DIR/shifts.csv,
// optionally every image as one frame of a multi-frame file and the
// registry map, all built under temporary names and renamed into place once
// complete.
#pragma once

#include <string>  // the table's numbers
#include <vector>  // the grid

#include "grid.h"        // Shift
#include "layers.h"      // Layers
#include "options.h"     // Options
#include "shift_cell.h"  // ShiftCell

namespace shiftscan {

// The header of the table, in the order of its columns.
inline constexpr const char* kTableHeader = "i,j,shift_1,shift_2,dx,dy,b_off_centre,closest_ab,registry";

// What the table says of one image: its shift, where B moved (dx, dy in
// Angstrom), the closest A-B distance and the registry label.
struct ImageRow {
  Shift shift;
  double dx = 0, dy = 0, closest = 0;
  std::string registry;
};

// The row of the image im of shift s.
ImageRow image_row(const Shift& s, const Layers& l, const Image& im);

// The table's numbers: the fewest digits that read back exactly, and a
// distance in Angstrom to 1e-6 (F20.6) without its padding.
std::string shortest_text(double v);
std::string distance_text(double v);

// Writes every output of the scan over the cell sc; on any problem removes
// what it began and throws FileError (a failed write named by the file's
// place).
void write_scan(const Options& o, const Layers& l, const ShiftCell& sc, const std::vector<Shift>& points);

}  // namespace shiftscan
