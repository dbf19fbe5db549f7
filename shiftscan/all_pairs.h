// The searches of pair_search.h over every pair of atoms, in time a.size()
// times b.size(): the reference the cell lists are held to, and their path
// for inputs that cannot be binned (a flat cell, a coordinate that is not
// finite).
#pragma once

#include <cstddef>  // size_t
#include <span>     // position tables
#include <vector>   // one answer per atom

#include "periodic.h"

namespace shiftscan {

// least_squared over all pairs.
double least_squared_all_pairs(std::span<const lattice::Vec3> a, std::span<const lattice::Vec3> b,
                               const Periodic& cell);

// nearest_within over all pairs.
std::vector<std::size_t> nearest_within_all_pairs(std::span<const lattice::Vec3> a,
                                                  std::span<const lattice::Vec3> b, const Periodic& cell,
                                                  double tolerance);

}  // namespace shiftscan
