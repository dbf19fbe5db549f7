// latticefit --plot: every match of a run (or, when nothing matched, the
// nearest misses) as one marker of an SVG picture, total atoms on x (a log
// scale when the largest is more than ten times the smallest), the mismatch
// in % on y, the colour by |twist| with its bar, the rows the table shows
// labelled with their numbers.
//
// The axis mapping is written on the root element for readers of the
// picture: data-x-scale ("log" or "linear"), data-x-lo and data-x-hi (atoms
// at the plot's left and right edges), data-y-lo and data-y-hi (mismatch in
// % at its bottom and top), data-left, data-right, data-top and data-bottom
// (those edges in pixels). A marker's centre is at
//   x = left + (f(atoms) - f(x-lo)) / (f(x-hi) - f(x-lo)) * (right - left)
//   y = bottom - (mismatch - y-lo) / (y-hi - y-lo) * (bottom - top)
// with f = log10 on a log scale and the identity otherwise. The colour of a
// marker is svg::ramp(|twist| / data-twist-hi); data-legend is the box
// (x y width height, pixels) of the colour bar with its numbers.
#pragma once

#include <cstddef>  // counts
#include <string>   // the document
#include <vector>   // rows

#include "matches.h"  // Match
#include "report.h"   // Inputs

namespace latticefit {

// The picture of rows (matches, or the nearest misses when `misses`), the
// first `show` of them labelled (0: all).
std::string plot_svg(const Inputs& in, const std::vector<Match>& rows, std::size_t show, bool misses);

}  // namespace latticefit
