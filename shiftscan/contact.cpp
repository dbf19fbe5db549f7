#include "contact.h"

#include <algorithm>  // max
#include <cmath>   // floor, sqrt, llround
#include <limits>  // infinity
#include <utility> // swap
#include <vector>  // species of rows

#include "lattice.h"  // dot, inverse, to_fractional
#include "textio.h"   // trim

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

// Distances between fractional positions of one cell over its periodic
// images. The in-plane vectors are first reduced to the shortest basis of
// their lattice, so the nearest image and its neighbours along that basis
// hold the answer even in a long, thin cell.
class Periodic {
 public:
  Periodic(const Vec3& v1, const Vec3& v2, const Vec3& v3) : cell_{{v1, v2, v3}}, short_(cell_) {
    reduce(short_.v[0], short_.v[1]);
    inv_ = lattice::inverse(short_);
  }

  // The squared distance from q to p over the images; in_plane drops the
  // part along vector 3 (the normal to the layers).
  double squared(const Vec3& p, const Vec3& q, bool in_plane) const {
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

 private:
  lattice::LatticeMatrix cell_, short_, inv_{};
};

}  // namespace

double closest_distance(std::span<const poscar::Vec3> a, std::span<const poscar::Vec3> b,
                        const poscar::Vec3& v1, const poscar::Vec3& v2, const poscar::Vec3& v3) {
  const Periodic cell(v1, v2, v3);
  double best = std::numeric_limits<double>::infinity();
  for (const auto& p : a)
    for (const auto& q : b) {
      double sum = cell.squared(p, q, false);
      if (sum < best) best = sum;
    }
  return std::sqrt(best);
}

std::string registry_label(const poscar::Cell& a, const poscar::Cell& b, const poscar::Vec3& v1,
                           const poscar::Vec3& v2, const poscar::Vec3& v3, double tolerance) {
  const Periodic cell(v1, v2, v3);
  // The species of each row of a table, in the order of the file; a name
  // without the blanks of its record.
  auto species_of_rows = [](const poscar::Cell& c) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < c.species.size() && k < c.counts.size(); ++k) {
      names.insert(names.end(), static_cast<std::size_t>(std::max(c.counts[k], 0)), textio::trim(c.species[k]));
    }
    names.resize(c.frac.size());
    return names;
  };
  const std::vector<std::string> rows_a = species_of_rows(a), rows_b = species_of_rows(b);
  auto add_once = [](std::vector<std::string>& list, const std::string& name) {
    for (const auto& n : list)
      if (n == name) return;
    list.push_back(name);
  };
  std::vector<std::string> order;  // A's species, each once, in the order of the file
  for (const auto& name : rows_a) add_once(order, name);
  std::string label;
  for (const auto& species : order) {
    std::vector<std::string> below;  // the distinct answers of this species' atoms
    for (std::size_t i = 0; i < a.frac.size(); ++i) {
      if (rows_a[i] != species) continue;
      double best = std::numeric_limits<double>::infinity();
      std::size_t nearest = 0;
      for (std::size_t j = 0; j < b.frac.size(); ++j) {
        double sum = cell.squared(a.frac[i], b.frac[j], true);
        if (sum < best) best = sum, nearest = j;
      }
      add_once(below, std::sqrt(best) < tolerance ? rows_b[nearest] : std::string(kHollow));
    }
    if (!label.empty()) label += ' ';
    label += species + ':';
    for (std::size_t k = 0; k < below.size(); ++k) label += (k ? "/" : "") + below[k];
  }
  return label;
}

}  // namespace shiftscan
