#include "drawing.h"

#include <algorithm>  // min, max
#include <cmath>      // floor, ceil, pow, log10
#include <cstdint>    // int64_t
#include <tuple>      // the outlines of the legend
#include <utility>    // pair
#include <vector>     // atoms

#include "svg.h"
#include "view.h"  // the stacked cell's plane on the picture

namespace latticefit {
namespace {

using svg::fixed;
using svg::text;
using svg::View;

constexpr double kWidth = 760, kHeight = 640;
constexpr double kLeft = 30, kRight = 560, kTop = 60, kBottom = 560;

// An atom of a supercell in the plane of the stacked cell, Angstrom.
struct Dot {
  double x, y;
  int species;
};

// The sites of the cell a match's rows are over: the primitive cell the
// search used, or the cell as given.
const Layer cell_of_rows(const Layer& l, bool primitive) {
  if (primitive || !l.given) return l;
  return layer_of(l.path, l.given->cell);
}

// Every atom of the supercell P of cell l, at its fractions of the
// supercell put on the mean cell M: the lattice points t + f of the cell
// inside the supercell, found in the box of its corners.
std::vector<Dot> supercell_atoms(const Layer& l, const IMat2& P, const Mat2& M) {
  const double det = static_cast<double>(latticefit::det(P));
  const std::int64_t lo1 = std::min({std::int64_t{0}, P.a, P.c, P.a + P.c}) - 1,
                     hi1 = std::max({std::int64_t{0}, P.a, P.c, P.a + P.c}) + 1,
                     lo2 = std::min({std::int64_t{0}, P.b, P.d, P.b + P.d}) - 1,
                     hi2 = std::max({std::int64_t{0}, P.b, P.d, P.b + P.d}) + 1;
  constexpr double kEdge = 1e-9;
  std::vector<Dot> dots;
  for (const Atom& atom : l.sites) {
    const double f1 = atom.frac[0] - std::floor(atom.frac[0]), f2 = atom.frac[1] - std::floor(atom.frac[1]);
    for (std::int64_t i = lo1; i <= hi1; ++i)
      for (std::int64_t j = lo2; j <= hi2; ++j) {
        const double g1 = f1 + static_cast<double>(i), g2 = f2 + static_cast<double>(j);
        const double s1 = (g1 * static_cast<double>(P.d) - g2 * static_cast<double>(P.c)) / det;
        const double s2 = (-g1 * static_cast<double>(P.b) + g2 * static_cast<double>(P.a)) / det;
        if (s1 < -kEdge || s1 >= 1 - kEdge || s2 < -kEdge || s2 >= 1 - kEdge) continue;
        dots.push_back({s1 * M.a + s2 * M.c, s1 * M.b + s2 * M.d, atom.species});
      }
  }
  return dots;
}

// The unit cell's vectors in the stacked cell: the rows of P^-1 M.
Mat2 unit_cell(const IMat2& P, const Mat2& M) {
  const double det = static_cast<double>(latticefit::det(P));
  const double i11 = static_cast<double>(P.d) / det, i12 = -static_cast<double>(P.b) / det,
               i21 = -static_cast<double>(P.c) / det, i22 = static_cast<double>(P.a) / det;
  return {i11 * M.a + i12 * M.c, i11 * M.b + i12 * M.d, i21 * M.a + i22 * M.c, i21 * M.b + i22 * M.d};
}

std::string parallelogram(const View& v, const Mat2& m, const std::string& attributes) {
  return "<polygon points=\"" + v.point(0, 0) + " " + v.point(m.a, m.b) + " " + v.point(m.a + m.c, m.b + m.d) + " " +
         v.point(m.c, m.d) + "\" fill=\"none\"" + attributes + "/>\n";
}

// The colours of a layer's species: A in reds, B in blues, lighter for later species.
std::string shade(bool upper, int species) {
  static const char* reds[] = {"#b2182b", "#ef8a62", "#fddbc7"};
  static const char* blues[] = {"#2166ac", "#67a9cf", "#d1e5f0"};
  return (upper ? reds : blues)[species < 2 ? species : 2];
}

double radius(int species) { return 7.0 - 2.0 * (species < 2 ? species : 2); }

std::string strains(const lattice::Strain2& s) {
  return fixed(s.e1 * 100.0, 3) + " % and " + fixed(s.e2 * 100.0, 3) + " %";
}

}  // namespace

std::string drawing_svg(const Inputs& in, const Match& m, std::size_t n) {
  const Layer a = cell_of_rows(in.a, m.primitive_a), b = cell_of_rows(in.b, m.primitive_b);
  const Mat2& M = m.stacked.mean;
  const Mat2 ua = unit_cell(m.c.pa, M), ub = unit_cell(m.c.pb, M);
  // The box of the outlines.
  double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
  for (const Mat2* c : {&M, &ua, &ub})
    for (const auto& [x, y] : {std::pair{c->a, c->b}, std::pair{c->c, c->d}, std::pair{c->a + c->c, c->b + c->d}}) {
      xlo = std::min(xlo, x), xhi = std::max(xhi, x), ylo = std::min(ylo, y), yhi = std::max(yhi, y);
    }
  const View v = svg::fitted(xlo, xhi, ylo, yhi, kLeft, kRight, kTop, kBottom);

  std::string s = svg::open(kWidth, kHeight,
                            " data-scale=\"" + fixed(v.scale, 4) + "\" data-origin-x=\"" + fixed(v.ox, 4) +
                                "\" data-origin-y=\"" + fixed(v.oy, 4) + "\" data-legend=\"" + fixed(kRight + 15) + " " +
                                fixed(kTop - 5) + " " + fixed(kWidth - kRight - 15) + " 200.00\"");
  const std::string layers = in.a.formula + " (" + in.a.path + ", A, upper) on " + in.b.formula + " (" + in.b.path +
                             ", B, lower)";
  const std::string heading = "latticefit: match " + std::to_string(n) + ", seen from above";
  s += "<title>" + svg::escape(heading + ": " + layers) + "</title>\n";
  s += text(kWidth / 2, 20, heading, " font-size=\"14\" text-anchor=\"middle\"");
  s += text(kWidth / 2, 37, layers, " font-size=\"12\" text-anchor=\"middle\"");
  s += text(kWidth / 2, 53,
            std::to_string(m.atoms_a + m.atoms_b) + " atoms (" + std::to_string(m.atoms_a) + " A + " +
                std::to_string(m.atoms_b) + " B), twist " + fixed(m.stacked.twist_deg) + " deg",
            " font-size=\"12\" text-anchor=\"middle\"");

  s += "<g id=\"layer-b\" stroke=\"#000000\" stroke-width=\"0.4\">\n";
  for (const Dot& d : supercell_atoms(b, m.c.pb, M))
    s += "<circle cx=\"" + fixed(v.px(d.x)) + "\" cy=\"" + fixed(v.py(d.y)) + "\" r=\"" +
         fixed(radius(d.species)) + "\" fill=\"" + shade(false, d.species) + "\"/>\n";
  s += "</g>\n<g id=\"layer-a\" stroke=\"#000000\" stroke-width=\"0.4\" fill-opacity=\"0.8\">\n";
  for (const Dot& d : supercell_atoms(a, m.c.pa, M))
    s += "<circle cx=\"" + fixed(v.px(d.x)) + "\" cy=\"" + fixed(v.py(d.y)) + "\" r=\"" +
         fixed(radius(d.species)) + "\" fill=\"" + shade(true, d.species) + "\"/>\n";
  s += "</g>\n";
  s += parallelogram(v, ub, " id=\"cell-b\" stroke=\"#2166ac\" stroke-width=\"2\" stroke-dasharray=\"5,3\"");
  s += parallelogram(v, ua, " id=\"cell-a\" stroke=\"#b2182b\" stroke-width=\"2\" stroke-dasharray=\"5,3\"");
  s += parallelogram(v, M, " id=\"supercell\" stroke=\"#000000\" stroke-width=\"2\"");

  // The legend: each layer's species, the outlines and the scale bar.
  s += "<g id=\"legend\" font-size=\"12\">\n";
  double y = kTop + 10;
  for (const auto& [layer, upper] : {std::pair{&a, true}, std::pair{&b, false}}) {
    s += text(kRight + 20, y, std::string(upper ? "A (upper): " : "B (lower): ") + layer->formula);
    y += 20;
    for (std::size_t k = 0; k < layer->cell.species.size(); ++k) {
      const int sp = static_cast<int>(k);
      s += "<circle cx=\"" + fixed(kRight + 32) + "\" cy=\"" + fixed(y - 4) + "\" r=\"" + fixed(radius(sp)) +
           "\" fill=\"" + shade(upper, sp) + "\" stroke=\"#000000\" stroke-width=\"0.4\"/>\n";
      s += text(kRight + 46, y, layer->cell.species[k]);
      y += 20;
    }
    y += 10;
  }
  for (const auto& [stroke, dash, name] : {std::tuple{"#000000", "", "supercell"},
                                            std::tuple{"#b2182b", "5,3", "unit cell of A"},
                                            std::tuple{"#2166ac", "5,3", "unit cell of B"}}) {
    s += "<line x1=\"" + fixed(kRight + 20) + "\" y1=\"" + fixed(y - 4) + "\" x2=\"" + fixed(kRight + 44) +
         "\" y2=\"" + fixed(y - 4) + "\" stroke=\"" + stroke + "\" stroke-width=\"2\"" +
         (*dash ? std::string(" stroke-dasharray=\"") + dash + "\"" : std::string()) + "/>\n";
    s += text(kRight + 50, y, name);
    y += 20;
  }
  // A bar of a round length near a quarter of the picture's width.
  const double raw = 0.25 * (kRight - kLeft) / v.scale;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double bar = (raw / p >= 5 ? 5 : raw / p >= 2 ? 2 : 1) * p;
  s += "<g id=\"scale-bar\"><rect x=\"" + fixed(kLeft) + "\" y=\"" + fixed(kBottom + 22) + "\" width=\"" +
       fixed(bar * v.scale) + "\" height=\"5\" fill=\"#000000\"/>" +
       text(kLeft + bar * v.scale + 8, kBottom + 28, fixed(bar) + " Angstrom") + "</g>\n";
  s += "</g>\n";
  s += text(kLeft, kBottom + 55,
            "twist " + fixed(m.stacked.twist_deg) + " deg; principal strains in the stack: A " +
                strains(m.stacked.layer_a) + ", B " + strains(m.stacked.layer_b),
            " id=\"caption\" font-size=\"12\"");
  return s + svg::close();
}

}  // namespace latticefit
