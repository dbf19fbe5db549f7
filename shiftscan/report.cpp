/*
 * Builds the lines of text that summarise a scan: the registry cell's share of the supercell, the
 * grid, and where the images went. It only formats values computed elsewhere and returns the lines
 * without printing them.
 */
#include "report.h"

#include <cmath>    // fabs
#include <numeric>  // gcd

#include "outputs.h"  // kTableName
#include "textio.h"

namespace shiftscan {
namespace {

// An area in F30.4, without its padding.
std::string area_text(double v) {
  // Static, so the format is constructed once and reused by later calls.
  static const textio::Format f("(F30.4)");
  std::string s(30, ' ');
  textio::write_formatted(s, f, {v});
  return s.substr(s.find_first_not_of(' '));
}

}  // namespace

std::string fraction(std::int64_t n, std::int64_t d) {
  std::int64_t g = std::gcd(n, d);
  // The gcd is 0 only when both numbers are 0, and dividing by it would trap.
  if (g == 0) return "0";
  n /= g, d /= g;
  // The sign is carried by the numerator: 3 over -6 becomes -1/2. A zero numerator over 12 reduces
  // to 0/1 and prints as 0.
  if (d < 0) n = -n, d = -d;
  return d == 1 ? std::to_string(n) : std::to_string(n) + "/" + std::to_string(d);
}

std::vector<std::string> report(const Options& o, const Layers& l, const ShiftCell& sc, std::size_t images) {
  std::vector<std::string> lines;
  const auto &v1 = l.mean.v[0], &v2 = l.mean.v[1];
  // Only the x and y components enter, so this is the cell's area projected on the xy plane; fabs
  // makes the order of the vectors irrelevant.
  const double area = std::fabs(v1[0] * v2[1] - v1[1] * v2[0]);
  const bool registry = o.over == Options::Over::Registry;
  // A count of 0 selects the message for a run without matrices. With 4 registries and an area of
  // 100, the line reads 1/4 of the supercell (25.0000 of 100.0000 Ang^2).
  if (sc.registries > 0) {
    const auto& r = sc.cell.rows;
    const std::int64_t d = sc.cell.denominator;
    std::string line = "registry cell: 1/" + std::to_string(sc.registries) + " of the supercell (" +
                       area_text(area / static_cast<double>(sc.registries)) + " of " + area_text(area) + " Ang^2)";
    // The vectors are listed only when the grid spans the registry cell; with the supercell
    // chosen, the line gives just the share and the areas.
    if (registry)
      line += ", vectors (" + fraction(r.a, d) + ", " + fraction(r.b, d) + ") and (" + fraction(r.c, d) +
              ", " + fraction(r.d, d) + ") of the supercell";
    lines.push_back(line);
    if (sc.exchanged)
      lines.push_back("crossed match: B's matrix taken with its axes exchanged, as cellgrow --pair builds it");
  } else {
    lines.push_back("no --tran: the grid covers B's whole supercell, where registries repeat");
  }
  lines.push_back("grid: " + std::to_string(o.n) + " x " + std::to_string(o.m) + " over the " +
                  (registry ? "registry cell" : "supercell"));
  lines.push_back(o.out + ": " + std::to_string(images) + " images in shift_<i>_<j>/POSCAR, the table in " + kTableName);
  if (!o.images.empty()) lines.push_back(o.images + ": " + std::to_string(images) + " frames");
  return lines;
}

}  // namespace shiftscan
