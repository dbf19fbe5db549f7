#include "map.h"

#include <algorithm>  // min, max
#include <cmath>      // hypot, fabs, isfinite, floor, log10
#include <cstddef>    // size_t
#include <limits>     // infinity

#include "report.h"  // fraction
#include "svg.h"
#include "view.h"  // the written cell's plane on the picture

namespace shiftscan {
namespace {

using svg::fixed;
using svg::text;

constexpr double kWidth = 900, kHeight = 660;
constexpr double kLeft = 30, kRight = 720, kTop = 80, kBottom = 640;
// Room inside the area for the vectors' names: a name may run 110 pixels
// beside its arrow's tip, and sits a line above or below it.
constexpr double kPadX = 120, kPadY = 40;
constexpr double kBarLeft = 780, kBarWidth = 20, kBarTop = 110, kBarBottom = 600;

// A point or vector of the plane, Angstrom or pixels.
struct P {
  double x, y;
};

P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(double f, P a) { return {f * a.x, f * a.y}; }

P pixel(const svg::View& v, P a) { return {v.px(a.x), v.py(a.y)}; }
std::string point(const svg::View& v, P a) { return v.point(a.x, a.y); }

// The digits after the point that tell an axis' ticks apart (at least 2).
int tick_decimals(const svg::Axis& a) {
  if (a.ticks.size() < 2) return 2;
  const double step = a.ticks[1] - a.ticks[0];
  return std::max(2, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
}

// The colour bar's scale: the range of the finite distances.
svg::Axis distance_axis(const std::vector<ImageRow>& rows) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const ImageRow& r : rows)
    if (std::isfinite(r.closest)) lo = std::min(lo, r.closest), hi = std::max(hi, r.closest);
  if (!(hi >= lo)) lo = 0, hi = 1;
  return svg::linear_axis(lo, hi, false);
}

// An arrow from the origin to tip with its name, a white halo under the
// shaft so that it shows on every colour.
std::string arrow(const svg::View& v, P tip, const std::string& id, const std::string& name) {
  const P from = pixel(v, {0, 0}), to = pixel(v, tip);
  const double length = std::hypot(to.x - from.x, to.y - from.y);
  const P u = (1.0 / length) * (to - from), n{-u.y, u.x};
  const P base = to - 12.0 * u;
  auto pt = [](P a) { return fixed(a.x) + "," + fixed(a.y); };
  std::string s = "<g id=\"" + id + "\">";
  s += "<line x1=\"" + fixed(from.x) + "\" y1=\"" + fixed(from.y) + "\" x2=\"" + fixed(base.x) + "\" y2=\"" +
       fixed(base.y) + "\" stroke=\"#ffffff\" stroke-width=\"5\"/>";
  s += "<line x1=\"" + fixed(from.x) + "\" y1=\"" + fixed(from.y) + "\" x2=\"" + fixed(base.x) + "\" y2=\"" +
       fixed(base.y) + "\" stroke=\"#000000\" stroke-width=\"2\"/>";
  s += "<polygon points=\"" + pt(to) + " " + pt(base + 5.0 * n) + " " + pt(base - 5.0 * n) + "\" fill=\"#000000\"/>";
  // The name beyond the tip, on the side the arrow points to.
  const P label = to + 8.0 * u;
  const char* anchor = u.x > 0.3 ? "start" : u.x < -0.3 ? "end" : "middle";
  s += "</g>\n" + text(label.x, label.y + 4 + 8 * u.y, name, " font-size=\"13\" text-anchor=\"" + std::string(anchor) + "\"");
  return s;
}

// The words of a registry label, one line each ("Mo:S", "S:Mo").
std::vector<std::string> lines_of(const std::string& label) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= label.size()) {
    std::size_t end = label.find(' ', start);
    if (end == std::string::npos) end = label.size();
    if (end > start) lines.push_back(label.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string map_svg(const Options& o, const Layers& l, const ShiftCell& sc, const std::vector<ImageRow>& rows) {
  const auto &v1 = l.mean.v[0], &v2 = l.mean.v[1];
  auto plane = [&](double f1, double f2) { return P{f1 * v1[0] + f2 * v2[0], f1 * v1[1] + f2 * v2[1]}; };
  const auto& r = sc.cell.rows;
  const std::int64_t den = sc.cell.denominator;
  const double d = static_cast<double>(den);
  const P r1 = plane(static_cast<double>(r.a) / d, static_cast<double>(r.b) / d);
  const P r2 = plane(static_cast<double>(r.c) / d, static_cast<double>(r.d) / d);
  const P t1 = (1.0 / o.n) * r1, t2 = (1.0 / o.m) * r2;  // one tile's edges

  // The box of the cell.
  double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
  for (P c : {r1, r2, r1 + r2})
    xlo = std::min(xlo, c.x), xhi = std::max(xhi, c.x), ylo = std::min(ylo, c.y), yhi = std::max(yhi, c.y);
  const svg::View v = svg::fitted(xlo, xhi, ylo, yhi, kLeft + kPadX, kRight - kPadX, kTop + kPadY, kBottom - kPadY);
  const double scale = v.scale;

  const svg::Axis c = distance_axis(rows);
  std::string s = svg::open(kWidth, kHeight,
                            " data-scale=\"" + fixed(v.scale, 4) + "\" data-origin-x=\"" + fixed(v.ox, 4) +
                                "\" data-origin-y=\"" + fixed(v.oy, 4) + "\" data-distance-lo=\"" + fixed(c.lo, 6) +
                                "\" data-distance-hi=\"" + fixed(c.hi, 6) + "\" data-legend=\"" +
                                fixed(kBarLeft - 50) + " " + fixed(kBarTop - 25) + " " + fixed(kWidth - kBarLeft + 50) +
                                " " + fixed(kBarBottom - kBarTop + 35) + "\"");
  const bool registry = sc.registries > 0 && o.over == Options::Over::Registry;
  const std::string cell = registry ? "the registry cell (1/" + std::to_string(sc.registries) + " of the supercell)"
                                    : "B's supercell";
  const std::string layers = "shiftscan: " + o.supercell_a + " (A, upper) on " + o.supercell_b + " (B, lower)";
  const std::string grid = std::to_string(o.n) + " x " + std::to_string(o.m) + " grid over " + cell;
  s += "<title>" + svg::escape(layers + ", " + grid) + "</title>\n";
  s += text(kWidth / 2, 24, layers, " font-size=\"14\" text-anchor=\"middle\"");
  s += text(kWidth / 2, 44, grid, " font-size=\"13\" text-anchor=\"middle\"");
  s += text(kWidth / 2, 62,
            "a tile per image, from its shift of B to the next points: the closest A-B distance and the registry",
            " font-size=\"12\" text-anchor=\"middle\"");

  // The tiles, each with its hover text.
  s += "<g id=\"tiles\" stroke=\"#ffffff\" stroke-width=\"0.5\">\n";
  for (const ImageRow& row : rows) {
    const P corner{row.dx, row.dy};
    const std::string name = "shift_" + std::to_string(row.shift.i) + "_" + std::to_string(row.shift.j);
    const std::string fill = std::isfinite(row.closest) ? svg::ramp(c.fraction(row.closest)) : "#c0c0c0";
    s += "<polygon id=\"" + name + "\" points=\"" + point(v, corner) + " " + point(v, corner + t1) + " " +
         point(v, corner + t1 + t2) + " " + point(v, corner + t2) + "\" fill=\"" + fill + "\"><title>" +
         svg::escape(name + ": shift " + shortest_text(row.shift.s1) + ", " + shortest_text(row.shift.s2) +
                     " of the supercell; closest A-B " + distance_text(row.closest) + " Angstrom; registry " +
                     row.registry) +
         "</title></polygon>\n";
  }
  s += "</g>\n";

  // The labels at the tiles' centres, sized to the tile's narrower width.
  const double area = std::fabs(t1.x * t2.y - t1.y * t2.x) * scale * scale;
  const double inner = std::min(area / (std::hypot(t1.x, t1.y) * scale), area / (std::hypot(t2.x, t2.y) * scale));
  std::size_t longest = 1, most = 1;  // characters of a line, lines of a label
  for (const ImageRow& row : rows) {
    const std::vector<std::string> lines = lines_of(row.registry);
    most = std::max(most, lines.size());
    for (const auto& line : lines) longest = std::max(longest, line.size());
  }
  const double font = std::min({12.0, 0.6 * inner / (1.2 * static_cast<double>(most)),
                                0.7 * inner / (0.55 * static_cast<double>(longest))});
  s += "<g id=\"labels\" text-anchor=\"middle\" pointer-events=\"none\" font-size=\"" + fixed(font) + "\">\n";
  for (const ImageRow& row : rows) {
    const std::vector<std::string> lines = lines_of(row.registry);
    const double n = static_cast<double>(lines.size());
    const P at = pixel(v, P{row.dx, row.dy} + 0.5 * t1 + 0.5 * t2);
    const bool dark = !std::isfinite(row.closest) || c.fraction(row.closest) < 0.5;
    for (std::size_t k = 0; k < lines.size(); ++k)
      s += text(at.x, at.y + (static_cast<double>(k) - (n - 1) / 2) * 1.2 * font + 0.35 * font, lines[k],
                std::string(" fill=\"") + (dark ? "#ffffff" : "#000000") + "\"");
  }
  s += "</g>\n";

  // The cell's vectors.
  const std::string prefix = registry ? "r" : "s";
  s += arrow(v, r1, "vector-1", prefix + "1 (" + fraction(r.a, den) + ", " + fraction(r.b, den) + ")");
  s += arrow(v, r2, "vector-2", prefix + "2 (" + fraction(r.c, den) + ", " + fraction(r.d, den) + ")");

  s += svg::colour_bar("distance-ramp", kBarLeft, kBarWidth, kBarTop, kBarBottom, c, "closest A-B / Angstrom",
                       tick_decimals(c));
  s += text(kLeft, kBottom + 12,
            prefix + "1, " + prefix + "2: the vectors of " + (registry ? "the registry cell" : "the supercell") +
                " in fractions of the supercell vectors",
            " font-size=\"12\"");
  return s + svg::close();
}

}  // namespace shiftscan
