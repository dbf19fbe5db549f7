// Writing a scan: DIR/shift_<i>_<j>/POSCAR per grid point, DIR/shifts.csv
// and optionally every image as one frame of a multi-frame file, all built
// under temporary names and renamed into place once complete.
#pragma once

#include <vector>  // the grid

#include "grid.h"     // Shift
#include "layers.h"   // Layers
#include "options.h"  // Options

namespace shiftscan {

// The header of the table, in the order of its columns.
inline constexpr const char* kTableHeader = "i,j,shift_1,shift_2,dx,dy,b_off_centre,closest_ab,registry";

// Writes every output of the scan; on any problem removes what it began
// and throws FileError (a failed write named by the file's place).
void write_scan(const Options& o, const Layers& l, const std::vector<Shift>& points);

}  // namespace shiftscan
