// shiftscan --plot: the registry map, an SVG picture of the cell the grid
// covers (the registry cell, or B's supercell) seen from above, one tile per
// image: the part of the cell from the image's shift of B (the tile's corner
// nearest the origin) to the next grid points along the cell's vectors,
// coloured by the image's closest A-B distance on the colour bar, labelled
// at its centre with its registry, its name, shift, distance and registry
// shown on hover; the cell's vectors (r1 and r2, or s1 and s2 for the
// supercell) drawn from the origin as arrows named with their fractions of
// the supercell.
//
// The root element carries the mapping from Angstrom in the plane of the
// written cell (x, y of its vectors 1 and 2) to pixels: data-scale (pixels
// per Angstrom), data-origin-x and data-origin-y; a point (x, y) is drawn at
// (origin-x + scale x, origin-y - scale y). A tile's colour is
// svg::ramp((closest - data-distance-lo) / (data-distance-hi -
// data-distance-lo)); data-legend is the box (x y width height, pixels) of
// the colour bar with its numbers.
#pragma once

#include <string>  // the document
#include <vector>  // the images

#include "layers.h"      // Layers
#include "options.h"     // Options
#include "scan_files.h"  // ImageRow
#include "shift_cell.h"  // ShiftCell

namespace shiftscan {

// The map of the scan's images rows over the cell sc.
std::string map_svg(const Options& o, const Layers& l, const ShiftCell& sc, const std::vector<ImageRow>& rows);

}  // namespace shiftscan
