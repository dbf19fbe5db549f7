/*
 * Places two layers, one above the other, in a common cell. Positions change in place, so order
 * matters: make_contiguous and then stand_upright need heights still counted in periods of 1,
 * before process_layer centres and scales them. The height ranges of both layers then give
 * stack_layers the cell height and shift that to_stacked_fractions applies.
 */
#include "stacking.h"

#include <algorithm>  // sort, find
#include <cmath>      // isfinite

namespace stacking {

lattice::LatticeMatrix in_lengths(const lattice::LatticeMatrix& AL, double factor) {
  lattice::LatticeMatrix r;
  for (int k = 0; k < 3; ++k) r.v[k] = lattice::scaled(AL.v[k], factor);
  return r;
}

lattice::LatticeMatrix mean_cell(const lattice::LatticeMatrix& a, const lattice::LatticeMatrix& b) {
  lattice::LatticeMatrix m;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j) m.v[k][j] = (a.v[k][j] + b.v[k][j]) * 0.5;
  return m;
}

namespace {

// The heights of column 3 in increasing order, into z, each distinct value
// once when there are a few (a layer grown from a unit cell), all of them
// otherwise; false when one is not finite. Equal values leave gaps of zero,
// which never decide the widest gap, so either list decides it as all the
// heights would.
bool distinct_heights(const std::vector<poscar::Vec3>& pos, std::vector<double>& z) {
  constexpr std::size_t kFew = 8;
  bool few = true;
  for (const auto& p : pos) {
    if (!std::isfinite(p[2])) return false;
    if (few && std::find(z.begin(), z.end(), p[2]) == z.end()) {
      z.push_back(p[2]);
      few = z.size() <= kFew;
    }
  }
  if (!few) {
    z.clear();
    z.reserve(pos.size());
    for (const auto& p : pos) z.push_back(p[2]);
  }
  std::sort(z.begin(), z.end());
  return true;
}

}  // namespace

void make_contiguous(std::vector<poscar::Vec3>& pos) {
  std::vector<double> z;
  if (!distinct_heights(pos, z) || z.size() < 2) return;
  const double across = (z.front() + 1.0) - z.back();
  std::size_t widest = 0;
  for (std::size_t i = 1; i + 1 < z.size(); ++i)
    if (z[i + 1] - z[i] > z[widest + 1] - z[widest]) widest = i;
  if (across >= z[widest + 1] - z[widest]) return;
  const double below = z[widest];
  for (auto& p : pos)
    if (p[2] <= below) p[2] = p[2] + 1.0;
}

std::array<double, 2> lean_of_vector3(const lattice::LatticeMatrix& AL) {
  const auto &a = AL.v[0], &b = AL.v[1], &c = AL.v[2];
  if (c[0] == 0.0 && c[1] == 0.0) return {0.0, 0.0};
  const double area = a[0] * b[1] - a[1] * b[0];
  if (!(area != 0.0) || !std::isfinite(area)) return {0.0, 0.0};
  // Cramer's rule for c = s*a + t*b in x and y: a = (2, 0), b = (0, 4), c = (1, 1) give 0.5 and
  // 0.25.
  return {(c[0] * b[1] - c[1] * b[0]) / area, (a[0] * c[1] - a[1] * c[0]) / area};
}

void stand_upright(std::vector<poscar::Vec3>& pos, poscar::Vec3& OFF_CEN, const std::array<double, 2>& lean) {
  if (lean[0] == 0.0 && lean[1] == 0.0) return;
  for (auto& p : pos) {
    p[0] = p[0] + p[2] * lean[0];
    p[1] = p[1] + p[2] * lean[1];
  }
  // The centre shears with the atoms, or process_layer would subtract a displaced origin.
  OFF_CEN[0] = OFF_CEN[0] + OFF_CEN[2] * lean[0];
  OFF_CEN[1] = OFF_CEN[1] + OFF_CEN[2] * lean[1];
}

void process_layer(std::vector<poscar::Vec3>& pos, const poscar::Vec3& OFF_CEN, double height_z) {
  for (auto& p : pos) {
    p[0] = p[0] - OFF_CEN[0];
    p[1] = p[1] - OFF_CEN[1];
    p[2] = (p[2] - OFF_CEN[2]) * height_z;
  }
}

HeightRange height_range(const std::vector<poscar::Vec3>& pos) {
  // pos must not be empty.
  HeightRange r{pos.front()[2], pos.front()[2]};
  for (const auto& p : pos) {
    if (p[2] < r.lowest) r.lowest = p[2];
    if (p[2] > r.highest) r.highest = p[2];
  }
  return r;
}

Stack stack_layers(double VACUUM, double DIST, const HeightRange& a, const HeightRange& b) {
  Stack s{};
  s.DELTA_A = a.highest - a.lowest;
  s.DELTA_B = b.highest - b.lowest;
  s.CELL_C = ((VACUUM + DIST) + s.DELTA_A) + s.DELTA_B;
  // Puts A's lowest atom DIST above B's highest: A from -1 to 1, B from -2 to 2 and DIST 3 shift A
  // by 6, to 5 to 7.
  s.SHIFT_A = (DIST - a.lowest) + b.highest;
  return s;
}

bool to_stacked_fractions(std::vector<poscar::Vec3>& pos_a, std::vector<poscar::Vec3>& pos_b, const Stack& s) {
  // Every position is converted even after a bad one; a zero CELL_C ends in false too.
  bool finite = true;
  for (auto& p : pos_a) {
    p[2] = (p[2] + s.SHIFT_A) / s.CELL_C;
    finite = finite && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
  }
  for (auto& p : pos_b) {
    p[2] = p[2] / s.CELL_C;
    finite = finite && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
  }
  return finite;
}

}  // namespace stacking
