/*
 * Builds a scatter plot of the matches as one SVG string: atom count across, mismatch in percent
 * upward, and the size of the twist as colour. A first pass over the rows finds the ranges, the
 * three axes are made from them, and the ticks, colour bar, markers and labels are then placed
 * through those axes. The string is appended in painting order, so what is added later lies on
 * top. Nothing is kept between calls.
 */
#include "plot.h"

#include <algorithm>  // min, max
#include <cmath>      // log10, pow, floor, ceil, fabs
#include <cstdlib>    // llabs

#include "svg.h"

namespace latticefit {
namespace {

using svg::Axis;
using svg::fixed;
using svg::line;
using svg::linear_axis;
using svg::text;

constexpr double kWidth = 820, kHeight = 520;
// The frame spans 560 by 370 pixels; the 170 pixels to its right hold the colour bar and its text.
constexpr double kLeft = 90, kRight = 650, kTop = 70, kBottom = 440;
constexpr double kBarLeft = 700, kBarWidth = 20;

// The axis is logarithmic only when the counts span more than a factor of ten, and then it is
// widened to whole decades. Counts from 8 to 300 (ratio 37.5) give an axis from 1 to 1000. The
// negated test also sends a NaN ratio to the linear axis.
Axis atoms_axis(double lo, double hi) {
  if (!(hi / lo > 10.0)) return linear_axis(lo, hi, false);
  Axis a;
  a.log = true;
  a.lo = std::pow(10.0, std::floor(std::log10(lo)));
  a.hi = std::pow(10.0, std::ceil(std::log10(hi)));
  // The small tolerance keeps the last decade's tick despite rounding. With a.hi at 1000 the tick
  // 1000 stays, while 2000 and 5000 are dropped.
  for (double d = a.lo; d <= a.hi * (1 + 1e-9); d *= 10.0)
    for (double m : {1.0, 2.0, 5.0})
      if (d * m <= a.hi * (1 + 1e-9)) a.ticks.push_back(d * m);
  return a;
}

std::string limits_text(const Limits& l) {
  std::string t = "strain up to " + fixed(l.max_strain * 100.0) + " %, area up to " + fixed(l.max_area) + " A^2";
  // A negative max_atoms means no limit, so a limit of 0 is still printed.
  if (l.max_atoms >= 0) t += ", atoms up to " + std::to_string(l.max_atoms);
  if (l.max_length > 0) t += ", vectors up to " + fixed(l.max_length) + " A";
  if (l.twist_window) t += ", twist " + fixed(l.twist_lo) + " to " + fixed(l.twist_hi) + " deg";
  return t;
}

}  // namespace

// Row k is drawn as match k + 1, so the rows must arrive already ranked. With no rows the atom
// range stays 1 to 1 and the plot is drawn without markers.
std::string plot_svg(const Inputs& in, const std::vector<Match>& rows, std::size_t show, bool misses) {
  double amin = 1, amax = 1, smax = 0, tmax = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const double atoms = static_cast<double>(rows[k].atoms_a + rows[k].atoms_b);
    amin = k == 0 ? atoms : std::min(amin, atoms);
    amax = k == 0 ? atoms : std::max(amax, atoms);
    smax = std::max(smax, rows[k].strain_max * 100.0);
    tmax = std::max(tmax, std::fabs(rows[k].twist_deg));
  }
  const Axis x = atoms_axis(amin, amax);
  // When every mismatch is zero, or there are no rows, the strain limit sets the height of the
  // axis instead.
  const Axis y = linear_axis(0.0, smax > 0 ? smax : in.limits.max_strain * 100.0, true);
  const Axis c = linear_axis(0.0, tmax, true);

  // The data attributes record the axis ranges and the frame's pixel edges, from which a reader of
  // the SVG can turn a marker's position back into values.
  std::string s = svg::open(kWidth, kHeight,
                            " data-x-scale=\"" + std::string(x.log ? "log" : "linear") + "\" data-x-lo=\"" +
                                fixed(x.lo) + "\" data-x-hi=\"" + fixed(x.hi) + "\" data-y-lo=\"" + fixed(y.lo) +
                                "\" data-y-hi=\"" + fixed(y.hi) + "\" data-left=\"" + fixed(kLeft) +
                                "\" data-right=\"" + fixed(kRight) + "\" data-top=\"" + fixed(kTop) +
                                "\" data-bottom=\"" + fixed(kBottom) + "\" data-twist-hi=\"" + fixed(c.hi) +
                                "\" data-legend=\"" + fixed(kBarLeft - 30) + " " + fixed(kTop - 25) + " 120.00 " +
                                fixed(kBottom - kTop + 30) + "\"");
  const std::string title = "latticefit: " + in.a.formula + " (" + in.a.path + ") on " + in.b.formula + " (" +
                            in.b.path + ")" + (misses ? ", nearest misses: nothing within the limits" : "");
  s += "<title>" + svg::escape(title) + "</title>\n";
  s += text(kWidth / 2, 26, title, " font-size=\"15\" text-anchor=\"middle\"");
  s += text(kWidth / 2, 46, limits_text(in.limits) + ", " + std::to_string(rows.size()) +
                                (misses ? " nearest misses" : " matches"),
            " font-size=\"12\" text-anchor=\"middle\"");

  // Frame, ticks and units.
  s += "<rect x=\"" + fixed(kLeft) + "\" y=\"" + fixed(kTop) + "\" width=\"" + fixed(kRight - kLeft) +
       "\" height=\"" + fixed(kBottom - kTop) + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
  for (double t : x.ticks) {
    const double px = x.position(t, kLeft, kRight);
    s += line(px, kBottom, px, kBottom + 6);
    s += text(px, kBottom + 20, fixed(t, 0), " font-size=\"11\" text-anchor=\"middle\"");
  }
  s += text((kLeft + kRight) / 2, kBottom + 42,
            std::string("atoms (A + B)") + (x.log ? ", log scale" : ""), " font-size=\"13\" text-anchor=\"middle\"");
  for (double t : y.ticks) {
    // SVG's y grows downward, so the bottom edge is passed first to put zero there.
    const double py = y.position(t, kBottom, kTop);
    s += line(kLeft - 6, py, kLeft, py);
    s += line(kLeft, py, kRight, py, "#e0e0e0");
    s += text(kLeft - 9, py + 4, fixed(t), " font-size=\"11\" text-anchor=\"end\"");
  }
  s += text(24, (kTop + kBottom) / 2, "mismatch (strain_max) / %",
            " font-size=\"13\" text-anchor=\"middle\" transform=\"rotate(-90 24 " + fixed((kTop + kBottom) / 2) + ")\"");

  // The colour bar.
  s += svg::colour_bar("twist-ramp", kBarLeft, kBarWidth, kTop, kBottom, c, "|twist| / deg");

  // The markers, match 1 last so that it lies on top.
  s += "<g id=\"markers\" stroke=\"#000000\" stroke-width=\"0.5\">\n";
  // The index is tested before it is decremented, so the unsigned k ends at 0 without wrapping,
  // and an empty list skips the loop.
  for (std::size_t k = rows.size(); k-- > 0;) {
    const Match& m = rows[k];
    const std::int64_t atoms = m.atoms_a + m.atoms_b;
    const double px = x.position(static_cast<double>(atoms), kLeft, kRight);
    const double py = y.position(m.strain_max * 100.0, kBottom, kTop);
    const std::string n = std::to_string(k + 1);
    s += "<circle id=\"m" + n + "\" cx=\"" + fixed(px) + "\" cy=\"" + fixed(py) + "\" r=\"5\" fill=\"" +
         svg::ramp(std::fabs(m.twist_deg) / c.hi) + "\"><title>" + (misses ? "miss " : "match ") + n + ": " +
         std::to_string(atoms) + " atoms, mismatch " + fixed(m.strain_max * 100.0) + " %, twist " +
         fixed(m.twist_deg) + " deg</title></circle>\n";
  }
  s += "</g>\n<g id=\"labels\" font-size=\"10\">\n";
  // A show of 0 labels every row; otherwise only the first ones get a number, though all have
  // markers.
  for (std::size_t k = 0; k < rows.size() && (show == 0 || k < show); ++k) {
    const Match& m = rows[k];
    const double px = x.position(static_cast<double>(m.atoms_a + m.atoms_b), kLeft, kRight);
    const double py = y.position(m.strain_max * 100.0, kBottom, kTop);
    // The offset clears the marker's radius of 5.
    s += text(px + 7, py - 6, std::to_string(k + 1));
  }
  s += "</g>\n";
  return s + svg::close();
}

}  // namespace latticefit
