#include "matches.h"

#include <algorithm>  // sort, find
#include <array>      // the entries of a choice in order
#include <cmath>      // fabs, fmin
#include <limits>     // infinity
#include <optional>   // the best choice so far

#include "primitive.h"         // over_given: rows over the cell as given
#include "supercell_matrix.h"  // crossed_match: when cellgrow --pair exchanges B's axes

namespace latticefit {
namespace {

// Another basis of the same supercell that is not diagonal: the quarter
// turn (row 2, -row 1), or for an obtuse pair (a 120 degree cell) the turn
// (-row 2, row 1 + row 2) that keeps the angle.
IMat2 turned(const IMat2& m, bool obtuse) {
  return obtuse ? IMat2{-m.c, -m.d, m.a + m.c, m.b + m.d} : IMat2{m.c, m.d, -m.a, -m.b};
}

// Twists that differ by at most this (degrees) are the same twist: the
// polar decomposition of a twist and of its mirror image differ in the last
// bits. Mismatches agree to a relative kStrainTie (kStrainFloor near zero).
constexpr double kTwistTie = 1e-9;
constexpr double kStrainTie = 1e-9, kStrainFloor = 1e-12;

// For each value v[k], the number of its tie group, given to set(k,
// group): the values in ascending order, each group opened by the smallest
// value not yet in one and holding every value within rel * |that value| +
// floor of it. Groups are numbered in ascending order, so comparing numbers
// compares values with ties made equal (a strict weak order, unlike a
// comparison with slack). order: room for the values' order, kept by the
// caller between calls.
template <class Set>
void tie_groups(const std::vector<double>& v, double rel, double floor, std::vector<std::size_t>& order, Set&& set) {
  order.resize(v.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&v](std::size_t x, std::size_t y) { return v[x] < v[y]; });
  std::size_t g = 0;
  double first = 0.0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const double x = v[order[k]];
    if (k == 0 || x - first > rel * std::fabs(first) + floor) {
      if (k > 0) ++g;
      first = x;
    }
    set(order[k], g);
  }
}

// The matrices of kSmallUnimodular with det 1, in its order: the bases of
// a supercell that keep its handedness.
constexpr std::array<IMat2, 20> kSmallProper = [] {
  std::array<IMat2, 20> proper{};
  std::size_t n = 0;
  for (const IMat2& v : kSmallUnimodular)
    if (v.a * v.d - v.b * v.c == 1) proper.at(n++) = v;  // past 20: not a constant
  return proper;
}();
static_assert(kSmallProper.back().a * kSmallProper.back().d - kSmallProper.back().b * kSmallProper.back().c == 1,
              "every entry is one of them");

// Whether W R (W one of kSmallUnimodular) is a reduced basis like the
// reduced basis R: the same two lengths, |u1 . u2| <= |u1|^2 / 2, to a
// relative 1e-12.
bool same_reduced(const Mat2& r, const Mat2& w) {
  constexpr double kTie = 1e-12;
  const Vec2 r1 = row1(r), r2 = row2(r), w1 = row1(w), w2 = row2(w);
  const double n1 = dot(r1, r1), n2 = dot(r2, r2), m1 = dot(w1, w1), m2 = dot(w2, w2);
  return std::fabs(m1 - n1) <= kTie * n1 && std::fabs(m2 - n2) <= kTie * n2 &&
         std::fabs(dot(w1, w2)) <= 0.5 * m1 * (1.0 + kTie);
}

// The side of 90 degrees an angle lies on: -1 obtuse, +1 acute, 0 right
// (to a relative 1e-12).
int side_of_right_angle(const Mat2& m) {
  const double d = dot(row1(m), row2(m)), scale = norm(row1(m)) * norm(row2(m));
  return std::fabs(d) <= 1e-12 * scale ? 0 : (d > 0.0 ? 1 : -1);
}

std::int64_t distance_to_identity(const IMat2& p) {
  return (p.a - 1) * (p.a - 1) + p.b * p.b + p.c * p.c + (p.d - 1) * (p.d - 1);
}

// Rows of a supercell as they are written, and the cell they are over.
struct Written {
  IMat2 p;
  const poscar::Cell* cell;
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

// F' = A F B for the variant through one operation (W_A, W_B), F the
// correspondence's own: A = T_A^T, B = T_B^-T, T_X = L_X^-1 W_X L_X (the
// operation's matrix on the plane's row vectors, L_X the layer's basis).
using Real2x2 = std::array<std::array<double, 2>, 2>;
Real2x2 product(const Real2x2& x, const Real2x2& y) {
  return {{{x[0][0] * y[0][0] + x[0][1] * y[1][0], x[0][0] * y[0][1] + x[0][1] * y[1][1]},
           {x[1][0] * y[0][0] + x[1][1] * y[1][0], x[1][0] * y[0][1] + x[1][1] * y[1][1]}}};
}
Real2x2 real(const Mat2& m) { return {{{m.a, m.b}, {m.c, m.d}}}; }
Real2x2 real(const IMat2& m) {
  auto r = [](std::int64_t v) { return static_cast<double>(v); };
  return {{{r(m.a), r(m.b)}, {r(m.c), r(m.d)}}};
}
Real2x2 inverse(const Real2x2& m) {
  const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  return {{{m[1][1] / det, -m[0][1] / det}, {-m[1][0] / det, m[0][0] / det}}};
}
Real2x2 transposed(const Real2x2& m) { return {{{m[0][0], m[1][0]}, {m[0][1], m[1][1]}}}; }
Real2x2 on_plane(const IMat2& w, const Mat2& basis) {
  return product(inverse(real(basis)), product(real(w), real(basis)));
}

// The entries of a key as 16-bit fields of two words, first entry
// leading: the words compare as the keys do. False when an entry lies
// outside [-2^15, 2^15).
bool pack(const Key& k, std::array<std::uint64_t, 2>& out) {
  // Each entry plus 2^15 in unsigned arithmetic: below 2^16 exactly for the
  // entries in range, so the fields' union is below 2^16 when all are.
  std::array<std::uint64_t, 8> f;
  std::uint64_t all = 0;
  for (std::size_t i = 0; i < k.size(); ++i) all |= f[i] = static_cast<std::uint64_t>(k[i]) + (std::uint64_t{1} << 15);
  if (all >> 16 != 0) return false;
  out = {f[0] << 48 | f[1] << 32 | f[2] << 16 | f[3], f[4] << 48 | f[5] << 32 | f[6] << 16 | f[7]};
  return true;
}

}  // namespace

tranfile::TransformationMatrix as_file(const IMat2& p) {
  tranfile::TransformationMatrix m;
  m.m = {{{static_cast<std::int32_t>(p.a), static_cast<std::int32_t>(p.b), 0},
          {static_cast<std::int32_t>(p.c), static_cast<std::int32_t>(p.d), 0},
          {0, 0, 1}}};
  return m;
}


MergeTables::MergeTables(const Layer& a, const Layer& b, std::vector<LayerOperation> ops,
                         const std::vector<IMat2>& rotations)
    : group(std::move(ops)), walked(moving_turns(rotations)) {
  turns_a.reserve(group.size());
  turn_of_op.reserve(group.size());
  for (const LayerOperation& g : group) {
    auto it = std::find(turns_a.begin(), turns_a.end(), g.wa);
    if (it == turns_a.end()) it = turns_a.insert(turns_a.end(), g.wa);
    turn_of_op.push_back(static_cast<std::size_t>(it - turns_a.begin()));
  }
  // A's part of a frame is that of its W_A: worked out at the first
  // operation of each.
  frames.resize(group.size());
  for (std::size_t k = 0; k < group.size(); ++k) {
    const auto first = static_cast<std::size_t>(std::find(turn_of_op.begin(), turn_of_op.end(), turn_of_op[k]) - turn_of_op.begin());
    frames[k].a = first == k ? transposed(on_plane(group[k].wa, a.basis)) : frames[first].a;
    frames[k].b = transposed(inverse(on_plane(group[k].wb, b.basis)));
  }
  turned_closed = true;
  turned.reserve(turns_a.size() * walked.size());
  for (const IMat2& t : turns_a)
    for (const IMat2& w : walked) {
      const auto it = std::find(turns_a.begin(), turns_a.end(), mul(t, w));
      turned_closed = turned_closed && it != turns_a.end();
      turned.push_back(static_cast<std::size_t>(it - turns_a.begin()));
    }
}

Collector::Collector(const Layer& a, const Layer& b, const Limits& lim, std::shared_ptr<const MergeTables> tables,
                     MergeRules rules)
    : a_(a),
      b_(b),
      lim_(lim),
      tables_(std::move(tables)),
      rules_(rules),
      budget_(lim.max_memory - partner_list_bytes(a, b, lim)) {}

double Collector::kept_bytes(double classes, double keys) {
  // What the pages hold: the vectors' elements (half as many again while a
  // vector moves to a larger block), the key table's index at two slots a
  // key, and each ranked row with its rank, tie groups and place. Within a
  // fifth of the peak resident memory of graphene/MoS2 at 2000 Ang^2 and
  // 5 %, above it.
  constexpr double kGrowth = 1.5;
  const double per_class = kGrowth * sizeof(Class) + sizeof(Match) + 8.0 * sizeof(double);
  const double per_key = kGrowth * (sizeof(Key) + sizeof(std::uint32_t)) + 2.0 * 8.0;
  return classes * per_class + keys * per_key;
}

std::size_t Collector::rows() const {
  std::size_t n = 0;
  for (const Class& cls : classes_) n += cls.variants > 0 ? 1 : 0;
  return n;
}

bool Collector::surely_within(double hits, double extra) const {
  const double classes = static_cast<double>(classes_.size()) + hits;
  const double keys = static_cast<double>(seen_.size()) + hits * static_cast<double>(tables_->group.size());
  return kept_bytes(classes, keys) + extra <= budget_;
}

lattice::Deformation2 correspondence_deformation(const Layer& a, const Layer& b, const Correspondence& c) {
  return deformation(apply(c.pa, a.basis), apply(c.pb, b.basis));
}

double correspondence_twist(const Layer& a, const Layer& b, const Correspondence& c) {
  return twist_deg(correspondence_deformation(a, b, c));
}

bool Collector::walked(std::size_t t) const {
  const MergeTables& m = *tables_;
  if (m.walked.empty()) return true;
  if (!m.turned_closed) return smallest_of_its_turns(forms_[t], m.walked);
  for (std::size_t w = 0; w < m.walked.size(); ++w)
    if (turned_before(forms_[m.turned[t * m.walked.size() + w]], forms_[t])) return false;
  return true;
}

void Collector::add(const Hit& h) {
  ++raw_;
  if (!rules_.multiples && is_multiple(h.c)) return;
  if (seen_.find(basis_key(h.c))) return;
  // A new structure: every variant of it, and the one to report. The key
  // of the variant (P_A W_A, P_B W_B) (rows exchanged for a mirror, which
  // changes neither the form nor the rows of B under the same operations)
  // is the form H = W P_A W_A and W P_B W_B: one form for each W_A.
  const MergeTables& m = *tables_;
  const std::size_t turns = m.turns_a.size(), ops = m.group.size();
  forms_.resize(turns);
  rows_b_.resize(turns);
  for (std::size_t t = 0; t < turns; ++t) {
    IMat2 w;
    forms_[t] = hermite(mul(h.c.pa, m.turns_a[t]), &w);
    rows_b_[t] = mul(w, h.c.pb);
  }
  keys_.resize(ops);
  order_.resize(ops);
  for (std::size_t k = 0; k < ops; ++k) {
    const IMat2 &f = forms_[m.turn_of_op[k]], r = mul(rows_b_[m.turn_of_op[k]], m.group[k].wb);
    keys_[k] = {f.a, f.b, f.c, f.d, r.a, r.b, r.c, r.d};
    order_[k] = k;
  }
  // In order of key (std::sort, whose order among equal keys decides which
  // operation stands for a key: the comparisons alone decide it, so keys
  // packed in words that compare as they do give the same order).
  bool packed = true;
  packed_.resize(ops);
  for (std::size_t k = 0; k < ops; ++k) packed = pack(keys_[k], packed_[k]) && packed;
  if (packed)
    std::sort(order_.begin(), order_.end(), [p = packed_.data()](std::size_t x, std::size_t y) {
      return p[x][0] != p[y][0] ? p[x][0] < p[y][0] : p[x][1] < p[y][1];
    });
  else
    std::sort(order_.begin(), order_.end(), [k = keys_.data()](std::size_t x, std::size_t y) { return key_less(k[x], k[y]); });
  Class cls;
  cls.key = keys_[order_.front()];
  const auto id = static_cast<std::uint32_t>(classes_.size());
  // Each key once, the operation first in that order standing for it;
  // remembered only where the search can meet it again.
  walked_turns_.resize(turns);
  for (std::size_t t = 0; t < turns; ++t) walked_turns_[t] = walked(t);
  std::size_t distinct = 0;
  for (std::size_t v = 0; v < ops; ++v) {
    const std::size_t k = order_[v];
    if (v > 0 && !key_less(keys_[order_[v - 1]], keys_[k])) continue;  // the same key
    if (walked_turns_[m.turn_of_op[k]]) seen_.insert(keys_[k], id);
    order_[distinct++] = k;
  }
  order_.resize(distinct);
  // The variants inside the twist window. With every twist wanted, all of
  // them count and only those whose |twist| may lie within kTwistTie of
  // the least can be the representative: those whose twist's cosine lies
  // within kCosineSlack of the largest (far wider than the rounding of
  // either), the only ones whose twist is worked out.
  std::vector<Shown>& shown = shown_;
  shown.clear();
  // The twist of the variant's own correspondence (in its own basis: the
  // twists of one structure's variants differ in the last bits).
  auto show = [&](std::size_t k, bool window) {
    const Correspondence t = transformed(h.c, m.group[k]);
    const double tw = correspondence_twist(a_, b_, t);
    if (!window || twist_allowed(lim_, tw)) shown.push_back({tw, &keys_[k], fits_given(a_, b_, t)});
  };
  if (lim_.twist_window) {
    for (const std::size_t k : order_) show(k, true);
    cls.variants = static_cast<std::int64_t>(shown.size());
  } else {
    constexpr double kCosineSlack = 1e-9;
    const lattice::Deformation2 f = correspondence_deformation(a_, b_, h.c);
    cosines_.resize(distinct);
    double most = -std::numeric_limits<double>::infinity();
    for (std::size_t v = 0; v < distinct; ++v) {
      const MergeTables::Frame& frame = m.frames[order_[v]];
      lattice::Deformation2 turned;
      turned.f = product(product(frame.a, f.f), frame.b);
      cosines_[v] = twist_cosine(turned);
      if (cosines_[v] > most) most = cosines_[v];
    }
    for (std::size_t v = 0; v < distinct; ++v)
      if (!(cosines_[v] < most - kCosineSlack)) show(order_[v], false);
    cls.variants = static_cast<std::int64_t>(distinct);
  }
  // The representative: the smallest |twist|, then a twist >= 0, then one
  // whose rows fit in the cells as given, then the smallest key, twists
  // within kTwistTie of the smallest |twist| tied.
  if (!shown.empty()) {
    double least = std::fabs(shown.front().twist);
    for (const Shown& x : shown) least = std::fmin(least, std::fabs(x.twist));
    const Shown* best = nullptr;
    for (const Shown& x : shown) {
      if (std::fabs(x.twist) - least > kTwistTie) continue;
      const bool positive = x.twist >= -kTwistTie;
      const bool best_positive = best && best->twist >= -kTwistTie;
      if (!best || (positive != best_positive ? positive : x.fits != best->fits ? x.fits : *x.key < *best->key))
        best = &x;
    }
    cls.best_twist = best->twist, cls.best_key = *best->key;
  }
  classes_.push_back(cls);
  if (kept_bytes(static_cast<double>(classes_.size()), static_cast<double>(seen_.size())) > budget_)
    throw MemoryExceeded{};
}

Correspondence written_basis(const Mat2& basis_a, const Correspondence& c) {
  IMat2 w;
  const IMat2 r = reduce(c.pa, basis_a, &w);
  const Mat2 ur = apply(r, basis_a);
  const int cell_side = side_of_right_angle(basis_a);
  struct Choice {
    int off_side;  // 1 when the angle lies on the other side of 90 degrees than the cell's
    std::int64_t da, db;
    Correspondence c;
  };
  auto before = [](const Choice& x, const Choice& y) {
    if (x.off_side != y.off_side) return x.off_side < y.off_side;
    if (x.da != y.da) return x.da < y.da;
    if (x.db != y.db) return x.db < y.db;
    const std::array<std::int64_t, 8> kx{x.c.pa.a, x.c.pa.b, x.c.pa.c, x.c.pa.d, x.c.pb.a, x.c.pb.b, x.c.pb.c, x.c.pb.d},
        ky{y.c.pa.a, y.c.pa.b, y.c.pa.c, y.c.pa.d, y.c.pb.a, y.c.pb.b, y.c.pb.c, y.c.pb.d};
    return kx < ky;
  };
  const IMat2 rb = mul(w, c.pb);
  // The squared lengths of V R's rows from R's metric, to leave out at once
  // the V whose rows are surely not as long as R's: the exact test allows
  // a relative 1e-12, the metric's rounding a few units in the last place
  // of the terms' sizes.
  const double g11 = dot(row1(ur), row1(ur)), g12 = dot(row1(ur), row2(ur)), g22 = dot(row2(ur), row2(ur));
  auto surely_other = [&](std::int64_t x, std::int64_t y, double want) {
    const double fx = static_cast<double>(x), fy = static_cast<double>(y);
    const double t1 = fx * fx * g11, t2 = 2.0 * fx * fy * g12, t3 = fy * fy * g22;
    return std::fabs(t1 + t2 + t3 - want) > 1e-9 * (t1 + std::fabs(t2) + t3 + want);
  };
  std::optional<Choice> best;
  for (const IMat2& v : kSmallProper) {
    if (surely_other(v.a, v.b, g11) || surely_other(v.c, v.d, g22)) continue;
    const IMat2 pa = mul(v, r);
    const Mat2 u = apply(pa, basis_a);
    if (!same_reduced(ur, u)) continue;
    const int side = side_of_right_angle(u);
    const IMat2 pb = mul(v, rb);
    const Choice x{side != 0 && cell_side != 0 && side != cell_side ? 1 : 0, distance_to_identity(pa),
                   distance_to_identity(pb), {pa, pb}};
    if (!best || before(x, *best)) best = x;
  }
  return best->c;  // v = I is always one of them
}

Match describe_match(const Layer& a, const Layer& b, const Correspondence& c) {
  Match m;
  // The numbers are those of the cells as read, which cellgrow builds from.
  const Mat2 &la = read_basis(a), &lb = read_basis(b);
  m.c = written_basis(la, c);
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
  if (std::fabs(m.twist_deg) < kTwistTie) m.twist_deg = 0.0;  // aligned, not -1e-15
  m.biot = biot_strain(f, row1(u));
  m.stacked = stacked_cell(u, v);
  if (std::fabs(m.stacked.twist_deg) < kTwistTie) m.stacked.twist_deg = 0.0;
  m.len_a1 = norm(row1(u)), m.len_a2 = norm(row2(u)), m.angle_a = angle_between_deg(u);
  m.len_b1 = norm(row1(v)), m.len_b2 = norm(row2(v)), m.angle_b = angle_between_deg(v);
  m.c = {wa.p, wb.p};
  m.primitive_a = wa.primitive, m.primitive_b = wb.primitive;
  m.cells_a = det(m.c.pa), m.cells_b = det(m.c.pb);
  return m;
}

void rank_matches(std::vector<Match>& matches, RankOrder order) {
  const std::size_t n = matches.size();
  struct Rank {
    std::int64_t first, second;
    std::size_t twist;
    const Match* m;
  };
  std::vector<Rank> ranks(n);
  const bool atoms_first = order == RankOrder::atoms_first;
  for (std::size_t k = 0; k < n; ++k) {
    const std::int64_t atoms = matches[k].atoms_a + matches[k].atoms_b;
    ranks[k] = {atoms_first ? atoms : 0, atoms_first ? 0 : atoms, 0, &matches[k]};
  }
  std::vector<double> values(n);
  std::vector<std::size_t> places;  // the values' order, then the row that goes to each place
  for (std::size_t k = 0; k < n; ++k) values[k] = matches[k].strain_max;
  tie_groups(values, kStrainTie, kStrainFloor, places, [&](std::size_t k, std::size_t g) {
    (atoms_first ? ranks[k].second : ranks[k].first) = static_cast<std::int64_t>(g);
  });
  for (std::size_t k = 0; k < n; ++k) values[k] = std::fabs(matches[k].twist_deg);
  tie_groups(values, 0.0, kTwistTie, places, [&](std::size_t k, std::size_t g) { ranks[k].twist = g; });
  std::sort(ranks.begin(), ranks.end(), [](const Rank& x, const Rank& y) {
    if (x.first != y.first) return x.first < y.first;
    if (x.second != y.second) return x.second < y.second;
    if (x.twist != y.twist) return x.twist < y.twist;
    return x.m->key < y.m->key;
  });
  // Each row moved to its place along the cycles of the permutation, in
  // place: the rows are not held twice.
  std::vector<std::size_t>& from = places;  // the row that goes to place p
  for (std::size_t p = 0; p < n; ++p) from[p] = static_cast<std::size_t>(ranks[p].m - matches.data());
  for (std::size_t start = 0; start < n; ++start) {
    if (from[start] == start) continue;
    Match held = matches[start];
    for (std::size_t p = start;;) {
      const std::size_t q = from[p];
      from[p] = p;
      if (q == start) {
        matches[p] = held;
        break;
      }
      matches[p] = matches[q];
      p = q;
    }
  }
}

double settled_above(const std::vector<Match>& rows, std::size_t count) {
  std::vector<double> strain(rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) strain[k] = rows[k].strain_max;
  std::vector<std::size_t> order, sg(rows.size());
  tie_groups(strain, kStrainTie, kStrainFloor, order, [&sg](std::size_t k, std::size_t g) { sg[k] = g; });
  for (std::size_t f = 0; f < count; ++f)
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (k == f || sg[k] != sg[f] || rows[k].atoms_a + rows[k].atoms_b != rows[f].atoms_a + rows[f].atoms_b) continue;
      const double apart = std::fabs(std::fabs(rows[k].twist_deg) - std::fabs(rows[f].twist_deg));
      if (apart > 0.0 && apart <= kTwistTie) return std::numeric_limits<double>::infinity();
    }
  // The count-th row's group opens at or below its mismatch.
  const double last = rows[count - 1].strain_max;
  return last + kStrainTie * std::fabs(last) + kStrainFloor;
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
  rank_matches(out, RankOrder::atoms_first);
  return out;
}

}  // namespace latticefit
