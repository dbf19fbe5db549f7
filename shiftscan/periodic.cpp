#include "periodic.h"

#include <cmath>    // floor, fabs, llround
#include <limits>   // infinity
#include <utility>  // swap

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

Periodic::Periodic(const Vec3& v1, const Vec3& v2, const Vec3& v3) : cell_{{v1, v2, v3}}, short_(cell_) {
  reduce(short_.v[0], short_.v[1]);
  inv_ = lattice::inverse(short_);
}

Vec3 Periodic::short_fractions(const Vec3& p) const {
  Vec3 r{};
  for (int k = 0; k < 3; ++k) r = plus(r, p[k], cell_.v[k]);
  return lattice::to_fractional(r, inv_);
}

double Periodic::squared(const Vec3& p, const Vec3& q, bool in_plane) const {
  Vec3 r{};
  for (int k = 0; k < 3; ++k) r = plus(r, p[k] - q[k], cell_.v[k]);
  Vec3 d = lattice::to_fractional(r, inv_);      // over the short basis
  for (auto& x : d) x -= std::floor(x + 0.5);  // the nearest image, in [-0.5, 0.5)
  if (in_plane) d[2] = 0.0;
  double best = std::numeric_limits<double>::infinity();
  for (int s = -1; s <= 1; ++s)
    for (int t = -1; t <= 1; ++t) {
      Vec3 x = plus(plus(plus(Vec3{}, d[0] + s, short_.v[0]), d[1] + t, short_.v[1]), d[2], short_.v[2]);
      double sum = lattice::dot(x, x);
      if (sum < best) best = sum;
    }
  return best;
}

}  // namespace shiftscan
