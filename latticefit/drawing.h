// latticefit --draw N: match N as cellgrow --pair and plystak build it, seen
// from above in the stacked cell: every atom of both supercells (fractions
// of its supercell put on the mean cell, as the stacked cell carries them),
// A's layer over B's, told apart by colour, species by radius, the
// supercell outlined and each layer's unit cell outlined at the origin, a
// scale bar and a caption with the twist and each layer's principal strains.
//
// The root element carries the mapping from Angstrom in the stacked cell to
// pixels: data-scale (pixels per Angstrom), data-origin-x and
// data-origin-y (the pixel of the origin); a point (x, y) is drawn at
// (origin-x + scale x, origin-y - scale y). data-legend is the box (x y
// width height, pixels) of the legend.
#pragma once

#include <cstddef>  // the row's number
#include <string>   // the document

#include "matches.h"  // Match
#include "report.h"   // Inputs

namespace latticefit {

// The picture of match m, row n (1-based) of the table.
std::string drawing_svg(const Inputs& in, const Match& m, std::size_t n);

}  // namespace latticefit
