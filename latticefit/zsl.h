// The test of the Zur-McGill method as pymatgen's ZSLGenerator makes it,
// on one correspondence: ZSL reduces each supercell's basis (u . v >= 0,
// |u| <= |v|, |v| <= |v - u| and |v| <= |v + u|) and compares the reduced
// bases of the two layers row by row: the ratio of the lengths of A's and
// B's vectors within 1 +- LEN for both rows, the ratio of the angles
// between the two vectors (unsigned, as atan2(|u x v|, u . v)) within
// 1 +- ANG, after its test of the ratio of the two areas against the
// ratio of the cells' areas (within its default 0.09 either way).
//
// A pair of supercells has several reduced bases (the opposite pair, and
// where lengths tie, others); ZSL meets one of each, the one its reduction
// reaches from the Hermite basis, and where lengths tie which one that is
// depends on its rounding. The correspondence passes here when it pairs
// some reduced basis of B's supercell with a reduced basis of A's and those
// pass: every correspondence ZSL reports does (a pairing of a right-handed
// basis with a left-handed one through a mirror of B, as the same structure
// mirrored), and the others that do are pairings of the same two supercells
// in another of their reduced bases, which ZSL's single basis leaves out.
// The test gives the same answer for every variant of a structure (the
// lengths and angles of reduced bases do not depend on which is taken), so
// it may be asked of whichever variant the search meets.
#pragma once

#include "equivalence.h"  // Correspondence
#include "layer.h"        // Layer

namespace latticefit {

struct ZslTolerances {
  double length = 0.03;  // |u_k(A)| / |u_k(B)| - 1, in size
  double angle = 0.01;   // angle(A) / angle(B) - 1, in size
};

// ZSL's tolerance on the ratio of the areas (its default), compared as it
// does: |area(B) / area(A) - cells_a / cells_b| or |area(A) / area(B) -
// cells_b / cells_a| below it, areas of the cells.
inline constexpr double kZslAreaRatio = 0.09;

// Whether the correspondence (B the film, A the substrate) passes the test;
// the tolerances are inclusive, to the limits' relative slack.
bool passes_zsl(const Layer& a, const Layer& b, const Correspondence& c, const ZslTolerances& t);

}  // namespace latticefit
