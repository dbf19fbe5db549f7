#include "zsl.h"

#include <cmath>  // atan2, fabs

#include "search.h"  // kLimitSlack

namespace latticefit {
namespace {

// Comparisons that decide a reduction treat values within this relative
// amount as equal: a tie in the geometry is a tie, whatever the rounding.
constexpr double kTie = 1e-12;

// Whether rows P over the cell's vectors L are a reduced basis in ZSL's
// sense: u . v >= 0, |u| <= |v|, |v| <= |v + u| and |v| <= |v - u|.
bool zur_reduced(const IMat2& p, const Mat2& L) {
  const Vec2 u = combine(p.a, p.b, L), v = combine(p.c, p.d, L);
  const double nu = norm(u), nv = norm(v);
  const Vec2 sum{v.x + u.x, v.y + u.y}, diff{v.x - u.x, v.y - u.y};
  return dot(u, v) >= -kTie * nu * nv && nu <= nv * (1.0 + kTie) && nv <= norm(sum) * (1.0 + kTie) &&
         nv <= norm(diff) * (1.0 + kTie);
}

// The unsigned angle between the two rows, as ZSL measures it.
double unsigned_angle(const Mat2& m) {
  return std::atan2(std::fabs(cross(row1(m), row2(m))), dot(row1(m), row2(m)));
}

// A ratio r with |r - 1| <= tol, to the limits' slack.
bool ratio_within(double r, double tol) {
  return r >= (1.0 - tol) * (1.0 - kLimitSlack) && r <= (1.0 + tol) * (1.0 + kLimitSlack);
}

}  // namespace

bool passes_zsl(const Layer& a, const Layer& b, const Correspondence& c, const ZslTolerances& t) {
  const double cells_a = static_cast<double>(det(c.pa)), cells_b = static_cast<double>(det(c.pb));
  if (!(std::fabs(b.area / a.area - cells_a / cells_b) < kZslAreaRatio ||
        std::fabs(a.area / b.area - cells_b / cells_a) < kZslAreaRatio))
    return false;
  // A reduced basis of B's supercell to start from: Lagrange's, its second
  // row turned to the side of the first (then it is ZSL's), the same rows
  // taken on A's side.
  IMat2 w;
  IMat2 rb = reduce(c.pb, b.basis, &w);
  IMat2 ra = mul(w, c.pa);
  if (dot(combine(rb.a, rb.b, b.basis), combine(rb.c, rb.d, b.basis)) < 0.0) {
    rb.c = -rb.c, rb.d = -rb.d;
    ra.c = -ra.c, ra.d = -ra.d;
  }
  for (const IMat2& v : kSmallUnimodular) {
    const IMat2 pb = mul(v, rb);
    if (!zur_reduced(pb, b.basis)) continue;
    const IMat2 pa = mul(v, ra);
    if (!zur_reduced(pa, a.basis)) continue;
    // Every such pair has the same lengths and angles: the first decides.
    const Mat2 f = apply(pb, b.basis), s = apply(pa, a.basis);
    return ratio_within(norm(row1(s)) / norm(row1(f)), t.length) &&
           ratio_within(norm(row2(s)) / norm(row2(f)), t.length) &&
           ratio_within(unsigned_angle(s) / unsigned_angle(f), t.angle);
  }
  return false;  // the correspondence pairs no reduced bases
}

}  // namespace latticefit
