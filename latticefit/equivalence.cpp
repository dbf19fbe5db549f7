/*
 * Compares matches in integers alone: structure_group lists the operations, transformed applies
 * one, and basis_key gives results that differ only in basis the same key.
 */
#include "equivalence.h"

#include <numeric>  // gcd

namespace latticefit {

Key basis_key(const Correspondence& c) {
  IMat2 w;
  const IMat2 h = hermite(c.pa, &w);
  // The same W acts on both, so their rows stay paired.
  const IMat2 b = mul(w, c.pb);
  return {h.a, h.b, h.c, h.d, b.a, b.b, b.c, b.d};
}

bool is_multiple(const Correspondence& c) {
  const std::int64_t r1[4] = {c.pa.a, c.pa.b, c.pb.a, c.pb.b}, r2[4] = {c.pa.c, c.pa.d, c.pb.c, c.pb.d};
  // det P_A and det P_B first: most often coprime already.
  constexpr int kColumns[6][2] = {{0, 1}, {2, 3}, {0, 2}, {0, 3}, {1, 2}, {1, 3}};
  // gcd(0, x) is |x|, so 0 is a neutral start: P_A = P_B = 2I has minors 4, 4, 0, 4, -4, 0 and
  // ends at 4, a multiple.
  std::int64_t g = 0;
  for (const auto& [i, j] : kColumns) {
    g = std::gcd(g, det(IMat2{r1[i], r1[j], r2[i], r2[j]}));
    if (g == 1) return false;  // no further minor brings it above 1
  }
  return g > 1;
}

std::vector<LayerOperation> structure_group(const LayerSymmetry& a, const LayerSymmetry& b, bool keep_mirrors) {
  std::vector<LayerOperation> g;
  g.reserve(a.rotations.size() * b.rotations.size() + (keep_mirrors ? 0 : a.mirrors.size() * b.mirrors.size()));
  for (const IMat2& wa : a.rotations)
    for (const IMat2& wb : b.rotations) g.push_back({wa, wb});
  if (!keep_mirrors)
    for (const IMat2& wa : a.mirrors)
      for (const IMat2& wb : b.mirrors) g.push_back({wa, wb});
  return g;
}

Correspondence transformed(const Correspondence& c, const LayerOperation& g) {
  Correspondence t{mul(c.pa, g.wa), mul(c.pb, g.wb)};
  // structure_group pairs mirrors only with mirrors, so the sign of wa speaks for wb too.
  if (det(g.wa) < 0) {
    t.pa = IMat2{t.pa.c, t.pa.d, t.pa.a, t.pa.b};
    t.pb = IMat2{t.pb.c, t.pb.d, t.pb.a, t.pb.b};
  }
  return t;
}

}  // namespace latticefit
