// shiftscan's contact searches over every pair of atoms, in place of its
// cell lists: linked with the rest of shiftscan, the program as it was
// before them, for bench/run to time beside it (the same bytes).
#include "all_pairs.h"
#include "pair_search.h"

namespace shiftscan {

double least_squared(std::span<const lattice::Vec3> a, std::span<const lattice::Vec3> b, const Periodic& cell) {
  return least_squared_all_pairs(a, b, cell);
}

std::vector<std::size_t> nearest_within(std::span<const lattice::Vec3> a, std::span<const lattice::Vec3> b,
                                        const Periodic& cell, double tolerance) {
  return nearest_within_all_pairs(a, b, cell, tolerance);
}

}  // namespace shiftscan
