#include "matches.h"

#include <algorithm>  // sort
#include <cmath>      // fabs

#include "pair_alignment.h"  // crossed_match: when cellgrow --pair exchanges B's axes

namespace latticefit {
namespace {

// The 3x3 matrix of a file: P with a 0 appended to its rows, row 3 0 0 1.
tranfile::TransformationMatrix as_file(const IMat2& p) {
  tranfile::TransformationMatrix m;
  m.m = {{{static_cast<std::int32_t>(p.a), static_cast<std::int32_t>(p.b), 0},
          {static_cast<std::int32_t>(p.c), static_cast<std::int32_t>(p.d), 0},
          {0, 0, 1}}};
  return m;
}

// Another basis of the same supercell that is not diagonal: the quarter
// turn (row 2, -row 1), or for an obtuse pair (a 120 degree cell) the turn
// (-row 2, row 1 + row 2) that keeps the angle.
IMat2 turned(const IMat2& m, bool obtuse) {
  return obtuse ? IMat2{-m.c, -m.d, m.a + m.c, m.b + m.d} : IMat2{m.c, m.d, -m.a, -m.b};
}

}  // namespace

std::size_t Collector::KeyHash::operator()(const Key& k) const {
  std::size_t h = 1469598103934665603ull;
  for (auto v : k) h = (h ^ static_cast<std::size_t>(v)) * 1099511628211ull;
  return h;
}

Collector::Collector(const Layer& a, const Layer& b, const Limits& lim, std::vector<LayerOperation> group,
                     MergeRules rules)
    : a_(a), b_(b), lim_(lim), group_(std::move(group)), rules_(rules) {}

double correspondence_twist(const Layer& a, const Layer& b, const Correspondence& c) {
  return twist_deg(deformation(apply(c.pa, a.basis), apply(c.pb, b.basis)));
}

void Collector::add(const Hit& h) {
  ++raw_;
  if (!rules_.multiples && is_multiple(h.c)) return;
  if (seen_.count(basis_key(h.c))) return;
  // A new structure: every variant of it, and the one to report.
  Class cls;
  bool first = true;
  const std::size_t id = classes_.size();
  for (const LayerOperation& g : group_) {
    const Correspondence t = transformed(h.c, g);
    const Key k = basis_key(t);
    if (!seen_.emplace(k, id).second) continue;
    if (first || k < cls.key) cls.key = k;
    first = false;
    const double tw = correspondence_twist(a_, b_, t);
    if (!twist_allowed(lim_, tw)) continue;
    ++cls.variants;
    // Twists equal to 1e-9 degrees count as equal: then the positive one,
    // then the smaller key.
    const double da = std::fabs(tw) - std::fabs(cls.best_twist);
    const bool better = cls.variants == 1 || da < -1e-9 ||
                        (da <= 1e-9 && ((tw >= 0.0) != (cls.best_twist >= 0.0) ? tw >= 0.0 : k < cls.best_key));
    if (better) cls.best = t, cls.best_twist = tw, cls.best_key = k;
  }
  classes_.push_back(cls);
}

Match describe_match(const Layer& a, const Layer& b, const Correspondence& c) {
  Match m;
  IMat2 w;
  m.c.pa = reduce(c.pa, a.basis, &w);
  m.c.pb = mul(w, c.pb);
  Mat2 u = apply(m.c.pa, a.basis), v = apply(m.c.pb, b.basis);
  if (cellgrow::crossed_match(a.cell, as_file(m.c.pa), b.cell, as_file(m.c.pb))) {
    const bool obtuse = dot(row1(u), row2(u)) < 0.0;
    m.c = {turned(m.c.pa, obtuse), turned(m.c.pb, obtuse)};
    u = apply(m.c.pa, a.basis), v = apply(m.c.pb, b.basis);
    m.turned = true;
  }
  m.cells_a = det(m.c.pa), m.cells_b = det(m.c.pb);
  m.atoms_a = m.cells_a * a.atoms, m.atoms_b = m.cells_b * b.atoms;
  m.area_a = static_cast<double>(m.cells_a) * a.area, m.area_b = static_cast<double>(m.cells_b) * b.area;
  const lattice::Deformation2 f = deformation(u, v);
  m.strain = lattice::strain(f);
  m.strain_max = mismatch(m.strain);
  m.twist_deg = twist_deg(f);
  m.biot = biot_strain(f, row1(u));
  // Cell vector 1 over the supercell rows: row 1 of P^-1, here times det P.
  m.stacked = stacked_cell(u, v, {static_cast<double>(m.c.pa.d), static_cast<double>(-m.c.pa.b)},
                           {static_cast<double>(m.c.pb.d), static_cast<double>(-m.c.pb.b)});
  m.len_a1 = norm(row1(u)), m.len_a2 = norm(row2(u)), m.angle_a = angle_between_deg(u);
  m.len_b1 = norm(row1(v)), m.len_b2 = norm(row2(v)), m.angle_b = angle_between_deg(v);
  return m;
}

bool ranks_before(const Match& x, const Match& y) {
  const std::int64_t ax = x.atoms_a + x.atoms_b, ay = y.atoms_a + y.atoms_b;
  if (ax != ay) return ax < ay;
  if (x.strain_max != y.strain_max) return x.strain_max < y.strain_max;
  if (std::fabs(x.twist_deg) != std::fabs(y.twist_deg)) return std::fabs(x.twist_deg) < std::fabs(y.twist_deg);
  return x.key < y.key;
}

std::vector<Match> Collector::ranked() const {
  std::vector<Match> out;
  out.reserve(classes_.size());
  for (const Class& cls : classes_) {
    if (cls.variants == 0) continue;
    Match m = describe_match(a_, b_, cls.best);
    m.key = cls.key;
    m.variants = cls.variants;
    out.push_back(m);
  }
  std::sort(out.begin(), out.end(), ranks_before);
  return out;
}

}  // namespace latticefit
