/*
 * Settles which factor turns a cell's vectors into lengths, ending the run when a requested volume
 * has none, and reports left-handed cells without stopping.
 */
#include "matcher_cell.h"

#include <cmath>   // isfinite
#include <string>  // message lines

#include "textio.h"  // refuse, warn, shortest_text

namespace matcher_cell {

double length_factor(std::string_view program, std::string_view file, double scale, const lattice::LatticeMatrix& L) {
  // The negated test also sends a NaN scale back unchanged; only a value strictly below zero is
  // taken as a volume.
  if (!(scale < 0.0)) return scale;
  const double factor = lattice::length_factor(scale, L);
  // Only the volume path is tested: an infinite positive scale has already been returned above.
  if (!std::isfinite(factor))
    textio::refuse(std::string(program) + ": " + std::string(file) + ": the scale factor " +
                   textio::shortest_text(scale) +
                   " is the cell volume, but the three lattice vectors lie in one plane and enclose none, so no "
                   "length factor gives it; put vector 3 out of the plane of vectors 1 and 2");
  return factor;
}

void warn_if_left_handed(std::string_view program, std::string_view file, const lattice::LatticeMatrix& L) {
  // Zero, the result for vectors in one plane, passes without a warning.
  if (lattice::handedness(L) >= 0) return;
  textio::warn(std::string(program) + ": warning: " + std::string(file) +
               ": the cell is left-handed (vector 3 lies below the plane of vectors 1 and 2): cellgrow, latticefit "
               "and shiftscan refuse it; exchange vectors 1 and 2 (and, in Direct mode, the first two coordinates "
               "of every position)");
}

}  // namespace matcher_cell
