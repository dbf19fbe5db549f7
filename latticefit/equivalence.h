// When two matches are the same structure: exact integer keys of a
// correspondence (P_A, P_B) under a change of supercell basis, the layers'
// symmetry operations and the mirror of the whole bilayer, and the test for
// a supercell that repeats a smaller match.
#pragma once

#include <array>    // keys
#include <cstdint>  // int64_t
#include <vector>   // the group

#include "lattice2d.h"  // IMat2
#include "symmetry.h"   // LayerSymmetry

namespace latticefit {

// Rows of A's and B's supercells, row k of one paired with row k of the other.
struct Correspondence {
  IMat2 pa, pb;
};

// The eight integers of P_A in Hermite normal form and P_B under the same
// row operations: equal exactly when the correspondences differ only in
// their basis.
using Key = std::array<std::int64_t, 8>;
Key basis_key(const Correspondence& c);

// x < y, entry by entry (as the array's own order), inline for the many
// comparisons of merging.
inline bool key_less(const Key& x, const Key& y) {
  for (std::size_t k = 0; k < x.size(); ++k)
    if (x[k] != y[k]) return x[k] < y[k];
  return false;
}

// Whether [P_A | P_B] = K [P_A' | P_B'] with |det K| > 1: the gcd of the
// six 2x2 minors of the 2x4 matrix exceeds 1.
bool is_multiple(const Correspondence& c);

// The pairs (W_A, W_B) that leave the structure alone: a rotation of either
// layer, and (unless mirrors are kept apart) a mirror of both at once.
struct LayerOperation {
  IMat2 wa, wb;
};
std::vector<LayerOperation> structure_group(const LayerSymmetry& a, const LayerSymmetry& b, bool keep_mirrors);

// The correspondence seen through one operation: (P_A W_A, P_B W_B), the
// rows exchanged for a mirror so that both determinants stay positive.
Correspondence transformed(const Correspondence& c, const LayerOperation& g);

}  // namespace latticefit
