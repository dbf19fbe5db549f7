// A centring translation as the exact fraction it stands for. The
// translations that map a cell's atoms onto themselves form a finite group,
// so each is (p1/n, p2/n) over vectors 1 and 2 for its order n, which
// divides the number of atoms; the one found from the atoms carries their
// rounding (0.050000000000000044, or 1 for a 0 just below it).
#pragma once

#include <cstddef>  // size_t
#include <cstdint>  // int64_t
#include <string>   // the written fractions

#include "lattice2d.h"  // Vec2

namespace latticefit {

struct Centring {
  std::int64_t p1 = 0, p2 = 0, n = 1;  // (p1/n, p2/n), 0 <= p < n
};

// The fraction of the smallest denominator within `tolerance` (Angstrom,
// in the plane of the cell of rows `basis`) of the translation t of a cell
// of `atoms` atoms; past a denominator as large as the atoms' count, the
// nearest fraction with that denominator.
Centring exact_centring(const Mat2& basis, std::size_t atoms, Vec2 t, double tolerance);

// "1/2, 1/2", "0, 1/20": each part in lowest terms.
std::string centring_text(const Centring& c);

// The parts as the nearest doubles, for the machine-read outputs.
Vec2 centring_value(const Centring& c);

}  // namespace latticefit
