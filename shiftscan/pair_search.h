// The two searches over the atom pairs of a stacked image that its contact
// needs, each pair measured by Periodic::squared. Both give exactly the
// double the search over all pairs gives (all_pairs.h), in time linear in
// the atoms, on the process's crew and the same on any number of threads.
#pragma once

#include <cstddef>  // size_t
#include <limits>   // the mark of no atom
#include <span>     // position tables
#include <vector>   // one answer per atom

#include "periodic.h"

namespace shiftscan {

// No atom of b within the tolerance.
inline constexpr std::size_t kNoAtom = std::numeric_limits<std::size_t>::max();

// The smallest cell.squared(p, q, false) over the atoms p of a and q of b
// (fractions of the cell); infinity when a table is empty.
double least_squared(std::span<const lattice::Vec3> a, std::span<const lattice::Vec3> b, const Periodic& cell);

// For each atom of a, the atom of b nearest in the plane (the smallest
// cell.squared(p, q, true), the first in b's order among equals) when the
// square root of that square is below tolerance; else kNoAtom.
std::vector<std::size_t> nearest_within(std::span<const lattice::Vec3> a, std::span<const lattice::Vec3> b,
                                        const Periodic& cell, double tolerance);

}  // namespace shiftscan
