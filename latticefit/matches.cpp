#include "matches.h"

#include <algorithm>  // sort, equal
#include <cmath>      // fabs, llround

#include "primitive.h"         // over_given: rows over the cell as given
#include "supercell_matrix.h"  // crossed_match: when cellgrow --pair exchanges B's axes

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

// Twists that differ by less than this (degrees) are the same twist: the
// polar decomposition of a twist and of its mirror image differ in the last
// bits. Mismatches are compared to 12 significant digits alike.
constexpr double kTwistGrain = 1e-9;

// |twist| and the mismatch counted in their grains, for exact comparison.
std::int64_t twist_grain(double t) { return std::llround(std::fabs(t) / kTwistGrain); }
std::int64_t strain_grain(double e) { return std::llround(e * 1e12); }

// Rows of a supercell as they are written, and the cell they are over.
struct Written {
  IMat2 p;
  const cell_file::Cell* cell;
  bool primitive;
};
Written written(const Layer& l, const IMat2& p) {
  if (!l.given) return {p, &l.cell, false};
  if (const auto g = over_given(*l.given, p)) return {*g, &l.given->cell, false};
  return {p, &l.cell, true};
}

// The basis of a layer as read (before it was made exact for its symmetry).
const Mat2& read_basis(const Layer& l) { return l.as_read ? *l.as_read : l.basis; }

// Whether both rows can be written over the cells as given.
bool fits_given(const Layer& a, const Layer& b, const Correspondence& c) {
  return !written(a, c.pa).primitive && !written(b, c.pb).primitive;
}

}  // namespace

Collector::Collector(const Layer& a, const Layer& b, const Limits& lim, std::vector<LayerOperation> group,
                     MergeRules rules, std::vector<IMat2> walked)
    : a_(a), b_(b), lim_(lim), group_(std::move(group)), rules_(rules), walked_(std::move(walked)) {}

double correspondence_twist(const Layer& a, const Layer& b, const Correspondence& c) {
  return twist_deg(deformation(apply(c.pa, a.basis), apply(c.pb, b.basis)));
}

void Collector::add(const Hit& h) {
  ++raw_;
  if (!rules_.multiples && is_multiple(h.c)) return;
  if (seen_.find(basis_key(h.c))) return;
  // A new structure: every variant of it, and the one to report.
  struct Variant {
    Key key;
    Correspondence c;
  };
  std::vector<Variant> variants;
  variants.reserve(group_.size());
  for (const LayerOperation& g : group_) {
    const Correspondence t = transformed(h.c, g);
    variants.push_back({basis_key(t), t});
  }
  std::sort(variants.begin(), variants.end(), [](const Variant& x, const Variant& y) { return x.key < y.key; });
  Class cls;
  cls.key = variants.front().key;
  const auto id = static_cast<std::uint32_t>(classes_.size());
  bool walked = true;  // for the sublattice of A of this run of keys (sorted, they come together)
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const Key& k = variants[v].key;
    if (v > 0 && k == variants[v - 1].key) continue;
    const bool same_a = v > 0 && std::equal(k.begin(), k.begin() + 4, variants[v - 1].key.begin());
    if (!same_a) walked = walked_.empty() || smallest_of_its_turns({k[0], k[1], k[2], k[3]}, walked_);
    if (walked) seen_.insert(k, id);  // remembered only where the search can meet it again
    const double tw = correspondence_twist(a_, b_, variants[v].c);
    if (!twist_allowed(lim_, tw)) continue;
    ++cls.variants;
    const std::int64_t q = twist_grain(tw), qb = twist_grain(cls.best_twist);
    const bool positive = tw > -kTwistGrain, best_positive = cls.best_twist > -kTwistGrain;
    // Among variants of one twist, one that fits in the cells as given.
    const bool fits = fits_given(a_, b_, variants[v].c);
    const bool better =
        cls.variants == 1 || q < qb ||
        (q == qb && (positive != best_positive ? positive : fits != cls.best_fits ? fits : k < cls.best_key));
    if (better) cls.best_twist = tw, cls.best_key = k, cls.best_fits = fits;
  }
  classes_.push_back(cls);
}

Match describe_match(const Layer& a, const Layer& b, const Correspondence& c) {
  Match m;
  // The numbers are those of the cells as read, which cellgrow builds from.
  const Mat2 &la = read_basis(a), &lb = read_basis(b);
  IMat2 w;
  m.c.pa = reduce(c.pa, la, &w);
  m.c.pb = mul(w, c.pb);
  Mat2 u = apply(m.c.pa, la), v = apply(m.c.pb, lb);
  Written wa = written(a, m.c.pa), wb = written(b, m.c.pb);
  if (supercell_matrix::crossed_match(*wa.cell, as_file(wa.p), *wb.cell, as_file(wb.p))) {
    const bool obtuse = dot(row1(u), row2(u)) < 0.0;
    m.c = {turned(m.c.pa, obtuse), turned(m.c.pb, obtuse)};
    u = apply(m.c.pa, la), v = apply(m.c.pb, lb);
    wa = written(a, m.c.pa), wb = written(b, m.c.pb);
    m.turned = true;
  }
  const std::int64_t na = det(m.c.pa), nb = det(m.c.pb);  // cells of the layers the search uses
  m.atoms_a = na * a.atoms, m.atoms_b = nb * b.atoms;
  m.area_a = static_cast<double>(na) * (la.a * la.d), m.area_b = static_cast<double>(nb) * (lb.a * lb.d);
  const lattice::Deformation2 f = deformation(u, v);
  m.strain = lattice::strain(f);
  m.strain_max = mismatch(m.strain);
  m.twist_deg = twist_deg(f);
  if (std::fabs(m.twist_deg) < kTwistGrain) m.twist_deg = 0.0;  // aligned, not -1e-15
  m.biot = biot_strain(f, row1(u));
  // Cell vector 1 over the supercell rows: row 1 of P^-1, here times det P.
  m.stacked = stacked_cell(u, v, {static_cast<double>(m.c.pa.d), static_cast<double>(-m.c.pa.b)},
                           {static_cast<double>(m.c.pb.d), static_cast<double>(-m.c.pb.b)});
  m.len_a1 = norm(row1(u)), m.len_a2 = norm(row2(u)), m.angle_a = angle_between_deg(u);
  m.len_b1 = norm(row1(v)), m.len_b2 = norm(row2(v)), m.angle_b = angle_between_deg(v);
  m.c = {wa.p, wb.p};
  m.primitive_a = wa.primitive, m.primitive_b = wb.primitive;
  m.cells_a = det(m.c.pa), m.cells_b = det(m.c.pb);
  return m;
}

bool ranks_before(const Match& x, const Match& y) {
  const std::int64_t ax = x.atoms_a + x.atoms_b, ay = y.atoms_a + y.atoms_b;
  if (ax != ay) return ax < ay;
  const std::int64_t ex = strain_grain(x.strain_max), ey = strain_grain(y.strain_max);
  if (ex != ey) return ex < ey;
  const std::int64_t tx = twist_grain(x.twist_deg), ty = twist_grain(y.twist_deg);
  if (tx != ty) return tx < ty;
  return x.key < y.key;
}

std::vector<Match> Collector::ranked() const {
  std::vector<Match> out;
  out.reserve(classes_.size());
  for (const Class& cls : classes_) {
    if (cls.variants == 0) continue;
    // From the key's own basis, so that the rows do not depend on which
    // variant the search met first.
    const Key& k = cls.best_key;
    Match m = describe_match(a_, b_, Correspondence{{k[0], k[1], k[2], k[3]}, {k[4], k[5], k[6], k[7]}});
    m.key = cls.key;
    m.variants = cls.variants;
    out.push_back(m);
  }
  std::sort(out.begin(), out.end(), ranks_before);
  return out;
}

}  // namespace latticefit
