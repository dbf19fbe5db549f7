/*
 * Compares each layer's own cell with the cell to be written and words the result as warning
 * lines. Strain and handedness are judged from the pair, the tilt out of the xy plane from each
 * layer alone. Nothing is printed or stopped here: the caller gets the lines, and an empty list or
 * string means there is nothing to report.
 */
#include "misfit.h"

#include <cmath>  // fabs

#include "textio.h"  // decimals_text

namespace misfit {
namespace {

// x1 y2 - y1 x2 of vectors 1 and 2: its sign is the in-plane handedness.
double in_plane_area(const lattice::LatticeMatrix& L) { return L.v[0][0] * L.v[1][1] - L.v[0][1] * L.v[1][0]; }

// The unsigned angle in degrees between the x, y parts of two vectors.
double in_plane_angle(const lattice::Vec3& p, const lattice::Vec3& q) {
  return lattice::angle_degrees({p[0], p[1], 0.0}, {q[0], q[1], 0.0});
}

// Gives a strain an explicit sign: 0.0123 becomes "+1.23 %", while a negative value keeps its own
// minus.
std::string percent(double strain) {
  double p = strain * 100.0;
  std::string t = textio::decimals_text(p, 2);
  return (t.front() == '-' ? t : "+" + t) + " %";
}

}  // namespace

bool beyond_misfit_limit(const lattice::Strain2& s) {
  // A strain of exactly the limit passes, and so does a NaN, because both comparisons are then
  // false.
  return std::fabs(s.e1) > kMisfitLimit || std::fabs(s.e2) > kMisfitLimit;
}

std::vector<std::string> misfit_warnings(std::string_view program, const LayerCell& a, const LayerCell& b, const lattice::LatticeMatrix& written) {
  // Signed areas of 9 and -9 multiply to a negative number, so the cells are opposite; a cell
  // without area gives 0 and does not count.
  const bool opposite = in_plane_area(a.cell) * in_plane_area(b.cell) < 0.0;
  const double apart = in_plane_angle(a.cell.v[0], b.cell.v[0]);
  std::vector<std::string> lines;
  for (const LayerCell* layer : {&a, &b}) {
    lattice::Strain2 s = lattice::strain(lattice::deformation(layer->cell, written));
    const bool strained = beyond_misfit_limit(s);
    // Handedness belongs to the pair, so when it differs both layers get a line even if their
    // strains are small.
    if (!strained && !opposite) continue;
    std::string line = std::string(program) + ": warning: layer " + std::string(layer->letter) + " (" + std::string(layer->file) +
                       ") has principal strains " + percent(s.e1) + " and " + percent(s.e2) +
                       " in the written cell, its vector 1 lies " + textio::decimals_text(apart, 2) +
                       " degrees from the other layer's";
    if (opposite) line += ", and the two in-plane cells have opposite handedness";
    line += "; supercells not built by cellgrow --pair, or cells of different shapes?";
    lines.push_back(line);
  }
  return lines;
}

std::string plane_warning(std::string_view program, const LayerCell& layer) {
  const lattice::Vec3 &v1 = layer.cell.v[0], &v2 = layer.cell.v[1];
  // The negated comparison also flags a NaN. A vector 20 long may have a z part of up to 0.02, and
  // one of zero length passes.
  const bool off1 = !(std::fabs(v1[2]) <= kPlaneLimit * lattice::length(v1));
  const bool off2 = !(std::fabs(v2[2]) <= kPlaneLimit * lattice::length(v2));
  if (!off1 && !off2) return std::string();
  return std::string(program) + ": warning: layer " + std::string(layer.letter) + " (" + std::string(layer.file) +
         "): vectors 1 and 2 have z parts " + textio::decimals_text(v1[2], 6) + " and " +
         textio::decimals_text(v2[2], 6) +
         " Ang, so the layer is not in the xy plane; the stack needs vectors 1 and 2 in the xy plane and "
         "vector 3 along z (turn the cell)";
}

std::vector<std::string> stack_warnings(std::string_view program, const LayerCell& a, const LayerCell& b,
                                        const lattice::LatticeMatrix& written) {
  std::vector<std::string> lines = misfit_warnings(program, a, b, written);
  // Plane warnings follow the misfit lines, A before B, and a layer lying in the plane adds no
  // blank line.
  for (const LayerCell* layer : {&a, &b})
    if (std::string line = plane_warning(program, *layer); !line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace misfit
