// What shiftscan prints when a scan is written: the registry cell (its size
// as a fraction of the supercell, its area, its vectors), the grid, and
// where the images went.
#pragma once

#include <cstddef>  // size_t
#include <string>   // lines
#include <vector>   // lines

#include "layers.h"      // Layers
#include "options.h"     // Options
#include "shift_cell.h"  // ShiftCell

namespace shiftscan {

// n / d in lowest terms: "0", "1", "-3/28".
std::string fraction(std::int64_t n, std::int64_t d);

// The report lines, in order.
std::vector<std::string> report(const Options& o, const Layers& l, const ShiftCell& sc, std::size_t images);

}  // namespace shiftscan
