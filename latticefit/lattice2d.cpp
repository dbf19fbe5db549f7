#include "lattice2d.h"

#include <cmath>      // sqrt, fabs, round
#include <stdexcept>  // overflow_error
#include <string>     // the overflow message
#include <utility>    // swap

#include "integer_lattice.h"  // lagrange_reduce: in checked integers

namespace latticefit {

double distance_modulo(Vec2 f, const Mat2& L) { return layer_sites::distance_modulo({f.x, f.y}, basis_rows(L)); }
layer_sites::Basis2 basis_rows(const Mat2& L) { return {{{L.a, L.b}, {L.c, L.d}}}; }

void overflowed(const char* what) {
  throw std::overflow_error(std::string("latticefit: a supercell matrix whose ") + what +
                            " does not fit in 64-bit integers");
}

IMat2 completed_basis(std::int64_t e1, std::int64_t e2) {
  // Extended Euclid: s e1 + t e2 = gcd = 1.
  std::int64_t r0 = e1, r1 = e2, s0 = 1, s1 = 0, t0 = 0, t1 = 1;
  while (r1 != 0) {
    const std::int64_t q = r0 / r1;
    std::int64_t r = r0 - q * r1, s = s0 - q * s1, t = t0 - q * t1;
    r0 = r1, r1 = r, s0 = s1, s1 = s, t0 = t1, t1 = t;
  }
  if (r0 < 0) s0 = -s0, t0 = -t0;
  return {e1, e2, -t0, s0};
}

IMat2 reduce(const IMat2& P, const Mat2& L, IMat2* w) {
  // Lengths and angles of the rows as vectors of the plane, over L.
  auto in_plane = [&L](const integer_lattice::IVec2& x) { return combine(x[0], x[1], L); };
  auto vdot = [](Vec2 u, Vec2 v) { return dot(u, v); };
  const auto red = integer_lattice::lagrange_reduce(P, in_plane, vdot);
  IMat2 R = red.rows, W = red.W;
  const Vec2 u1 = combine(R.a, R.b, L);
  Vec2 u2 = combine(R.c, R.d, L);
  if (det(R) < 0) {
    R.c = -R.c, R.d = -R.d;
    W.c = -W.c, W.d = -W.d;
    u2 = Vec2{-u2.x, -u2.y};
  }
  const double n1 = dot(u1, u1), n2 = dot(u2, u2);
  if (std::fabs(n2 - n1) <= 1e-12 * n1 && dot(u1, u2) > 0.0) {  // (u2, -u1): same lengths, obtuse
    R = IMat2{R.c, R.d, -R.a, -R.b};
    W = IMat2{W.c, W.d, -W.a, -W.b};
  }
  if (w) *w = W;
  return R;
}

}  // namespace latticefit
