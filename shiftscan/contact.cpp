#include "contact.h"

#include <cmath>   // floor, sqrt, llround
#include <limits>  // infinity
#include <utility> // swap

#include "lattice.h"  // dot, inverse, to_fractional

namespace shiftscan {
namespace {

using lattice::Vec3;

Vec3 plus(const Vec3& x, double f, const Vec3& y) { return {x[0] + f * y[0], x[1] + f * y[1], x[2] + f * y[2]}; }

// The Lagrange-reduced basis of the lattice of u and v.
void reduce(Vec3& u, Vec3& v) {
  for (int step = 0; step < 200; ++step) {
    if (lattice::dot(u, u) > lattice::dot(v, v)) std::swap(u, v);
    double q = lattice::dot(u, v) / lattice::dot(u, u);
    if (!(std::fabs(q) > 0.5)) return;  // also stops on values that are not numbers
    v = plus(v, -static_cast<double>(std::llround(q)), u);
  }
}

}  // namespace

double closest_distance(std::span<const poscar::Vec3> a, std::span<const poscar::Vec3> b,
                        const poscar::Vec3& v1, const poscar::Vec3& v2, const poscar::Vec3& v3) {
  lattice::LatticeMatrix cell{{v1, v2, v3}};
  lattice::LatticeMatrix short_cell = cell;
  reduce(short_cell.v[0], short_cell.v[1]);
  const lattice::LatticeMatrix inv = lattice::inverse(short_cell);
  double best = std::numeric_limits<double>::infinity();
  for (const auto& p : a)
    for (const auto& q : b) {
      Vec3 r{};
      for (int k = 0; k < 3; ++k) r = plus(r, p[k] - q[k], cell.v[k]);
      Vec3 d = lattice::to_fractional(r, inv);  // over the short basis
      for (auto& x : d) x -= std::floor(x + 0.5);  // the nearest image, in [-0.5, 0.5)
      for (int s = -1; s <= 1; ++s)
        for (int t = -1; t <= 1; ++t) {
          Vec3 x = plus(plus(plus(Vec3{}, d[0] + s, short_cell.v[0]), d[1] + t, short_cell.v[1]), d[2], short_cell.v[2]);
          double sum = lattice::dot(x, x);
          if (sum < best) best = sum;
        }
    }
  return std::sqrt(best);
}

}  // namespace shiftscan
