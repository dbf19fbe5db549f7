/*
 * Finds closest atoms by trying each pair, comparing squared distances from Periodic::squared.
 */
#include "all_pairs.h"

#include <cmath>   // sqrt
#include <limits>  // infinity

#include "pair_search.h"  // kNoAtom

namespace shiftscan {

double least_squared_all_pairs(std::span<const lattice::Vec3> a, std::span<const lattice::Vec3> b,
                               const Periodic& cell) {
  // Stays infinite if either table is empty.
  double best = std::numeric_limits<double>::infinity();
  for (const auto& p : a)
    for (const auto& q : b) {
      double sum = cell.squared(p, q, false);
      if (sum < best) best = sum;
    }
  return best;
}

std::vector<std::size_t> nearest_within_all_pairs(std::span<const lattice::Vec3> a,
                                                  std::span<const lattice::Vec3> b, const Periodic& cell,
                                                  double tolerance) {
  std::vector<std::size_t> found(a.size(), kNoAtom);
  for (std::size_t i = 0; i < a.size(); ++i) {
    double best = std::numeric_limits<double>::infinity();
    std::size_t nearest = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      double sum = cell.squared(a[i], b[j], true);
      // The strict comparison keeps the lowest index on a tie and never picks a NaN distance.
      if (sum < best) best = sum, nearest = j;
    }
    // The tolerance is a length, hence the root, and a distance equal to it does not count. With b
    // empty, best is infinite and the entry stays kNoAtom.
    if (std::sqrt(best) < tolerance) found[i] = nearest;
  }
  return found;
}

}  // namespace shiftscan
