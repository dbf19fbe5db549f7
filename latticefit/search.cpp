#include "search.h"

#include <algorithm>  // sort, lower_bound, find
#include <cmath>      // sqrt, floor, asin, fabs, fmin, cos, sin
#include <numeric>    // gcd
#include <optional>   // sublattices listed or not
#include <vector>     // the partner list, the sublattices listed

namespace latticefit {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Partner {
  double length;
  double angle_deg;  // where the search has a twist window
  std::int64_t i, j;
  Vec2 v;
};

bool unlimited(double v) { return v < 0.0; }

thread_local SearchTally* tally_of_thread = nullptr;

// The longest first vector of a reduced basis of area s: |u1|^2 sin 60 <= s.
double longest_first(double s) { return std::sqrt(2.0 * s / std::sqrt(3.0)); }

double first_bound(const Layer& a, const Limits& lim, std::int64_t n) {
  double r = longest_first(static_cast<double>(n) * a.area) * (1.0 + kLimitSlack);
  if (!unlimited(lim.max_length) && lim.max_length * (1.0 + kLimitSlack) < r) r = lim.max_length * (1.0 + kLimitSlack);
  return r;
}

double partner_bound(const Layer& a, const Limits& lim, std::int64_t n) {
  double r = first_bound(a, lim, n) / (1.0 - lim.max_strain) * (1.0 + kLimitSlack);
  if (!unlimited(lim.max_length) && lim.max_length * (1.0 + kLimitSlack) < r) r = lim.max_length * (1.0 + kLimitSlack);
  return r;
}

// Whether a vector's angle lies in [0, sector] (degrees, with a slack of
// 1e-7 either side). Of a sector up to a half turn, a vector more than 1e-6
// radians from both edges is told by the side of each edge it lies on; its
// angle is worked out only nearer an edge.
class Sector {
 public:
  explicit Sector(double sector)
      : sector_(sector), edge_{std::cos(sector * kPi / 180.0), std::sin(sector * kPi / 180.0)} {}
  bool holds(Vec2 v, double len) const {
    if (sector_ >= 360.0) return true;
    if (sector_ <= 180.0) {
      const double margin = 1e-6 * len, past = cross(edge_, v);  // past > 0: beyond the far edge
      if (v.y > margin && past < -margin) return true;
      if (v.y < -margin || past > margin) return false;
    }
    const double angle = angle_deg(v), turn = angle < 0.0 ? angle + 360.0 : angle;
    return !(turn > sector_ + 1e-7 && turn < 360.0 - 1e-7);
  }

 private:
  double sector_;
  Vec2 edge_;  // the far edge's direction
};

// The B vectors up to radius whose angle lies in the sector, sorted by
// length; their angles only where with_angles asks for them (else 0).
std::vector<Partner> partners(const Layer& b, const Walk& walk, double radius, const Sector& sector, bool with_angles) {
  std::vector<Partner> list;
  walk.disc({0.0, 0.0}, radius, [&](std::int64_t i, std::int64_t j) {
    if (i == 0 && j == 0) return;
    const Vec2 v = combine(i, j, b.basis);
    const double len = norm(v);
    if (!(len <= radius) || !sector.holds(v, len)) return;
    list.push_back({len, with_angles ? angle_deg(v) : 0.0, i, j, v});
  });
  std::sort(list.begin(), list.end(), [](const Partner& x, const Partner& y) { return x.length < y.length; });
  return list;
}

// The most sublattices of A whose walk listed_sublattices keeps (96 bytes
// each at most).
constexpr std::int64_t kMostListed = 1024;

// Walks the sublattices of A of index 1 to nmax (each as the Hermite normal
// form [[n / d, off], [0, d]], then reduced), in order of n, d and off,
// those that one of turns makes smaller left out where shortcut is set;
// each to visit.
template <class Visit>
void walk_sublattices(const Layer& a, std::int64_t nmax, bool shortcut, const std::vector<IMat2>& turns, Visit&& visit) {
  std::int64_t counted = 0;
  for (std::int64_t n = 1; n <= nmax; ++n)
    for (std::int64_t d = 1; d <= n; ++d) {
      if (n % d != 0) continue;
      counted += d;
      const std::int64_t first = n / d;
      for (std::int64_t off = 0; off < d; ++off) {
        if (shortcut && !smallest_of_its_turns(IMat2{first, off, 0, d}, turns)) continue;
        SublatticeOfA s;
        s.n = n, s.counted = counted;
        s.pa = reduce(IMat2{first, off, 0, d}, a.basis);
        s.u1 = combine(s.pa.a, s.pa.b, a.basis), s.u2 = combine(s.pa.c, s.pa.d, a.basis);
        s.len1 = norm(s.u1), s.len2 = norm(s.u2);
        visit(s);
      }
    }
}

}  // namespace

std::vector<IMat2> moving_turns(const std::vector<IMat2>& rotations) {
  std::vector<IMat2> out;
  for (const IMat2& w : rotations) {
    const IMat2 minus{-w.a, -w.b, -w.c, -w.d};
    if (w == IMat2{1, 0, 0, 1} || minus == IMat2{1, 0, 0, 1}) continue;
    if (std::find(out.begin(), out.end(), minus) == out.end()) out.push_back(w);
  }
  return out;
}

void tally_searches(SearchTally* tally) { tally_of_thread = tally; }

bool twist_allowed(const Limits& lim, double t) {
  return !lim.twist_window || (t >= lim.twist_lo - 1e-9 && t <= lim.twist_hi + 1e-9);
}

std::int64_t max_index(const Layer& a, const Layer& b, const Limits& lim) {
  double n = std::floor(lim.max_area / a.area * (1.0 + kLimitSlack));
  if (lim.max_atoms >= 0) {
    const double by_atoms = std::floor(static_cast<double>(lim.max_atoms - b.atoms) / static_cast<double>(a.atoms));
    if (by_atoms < n) n = by_atoms;
  }
  if (!(n >= 0.0)) return 0;
  return n > 4e18 ? static_cast<std::int64_t>(4e18) : static_cast<std::int64_t>(n);
}

std::int64_t sublattice_count(std::int64_t n) {
  // sigma(k) summed over k <= n is the sum over d of d floor(n / d): taken
  // in blocks of d with equal quotients
  std::int64_t total = 0;
  for (std::int64_t d = 1; d <= n;) {
    const std::int64_t q = n / d, last = n / q;
    total += q * ((d + last) * (last - d + 1) / 2);
    d = last + 1;
  }
  return total;
}

double partner_estimate(const Layer& a, const Layer& b, const Limits& lim) {
  const double r = partner_bound(a, lim, max_index(a, b, lim));
  return kPi * r * r / b.area;
}

double partner_list_bytes(const Layer& a, const Layer& b, const Limits& lim) {
  return partner_estimate(a, b, lim) * static_cast<double>(sizeof(Partner));
}

double correspondence_estimate(const Layer& a, const Layer& b, const Limits& lim) {
  double n = static_cast<double>(max_index(a, b, lim));
  if (!unlimited(lim.max_length)) {
    // A reduced basis no longer than L spans at most L^2.
    const double by_length = lim.max_length * lim.max_length / a.area;
    if (by_length < n) n = by_length;
  }
  if (n < 1.0) return 0.0;
  // F^-1 = C + D (conformal and anticonformal parts, |z| and |w| their
  // sizes) has singular values |z| + |w| and |z| - |w|: within [1/(1+e),
  // 1/(1-e)] they fill a volume of 4 pi^2 w^3 / 6 (w the width of that
  // range) of 2x2 matrices; V = F^-1 U then ranges over that volume times
  // det(U)^2, in which B's lattice has (area_B^2)^-1 bases per unit volume.
  // Sum over n <= N of sigma(n) n^2 ~ zeta(2) N^4 / 4.
  const double eps = lim.max_strain;
  const double width = 1.0 / (1.0 - eps) - 1.0 / (1.0 + eps);
  const double volume = 4.0 * kPi * kPi * width * width * width / 6.0;
  const double ratio = a.area / b.area;
  const double n2 = n * n;
  double count = volume * ratio * ratio * (kPi * kPi / 6.0) * n2 * n2 / 4.0;
  if (lim.twist_window) count *= std::fmin(1.0, (lim.twist_hi - lim.twist_lo) / 360.0);
  return count;
}

bool smallest_of_its_turns(const IMat2& h, const std::vector<IMat2>& rotations) {
  for (const IMat2& w : rotations) {
    // The form's first entry is the gcd of the first column: only a tie
    // there needs the rest of the form.
    const IMat2 t = mul(h, w);
    const std::int64_t first = std::gcd(t.a, t.c);
    if (first > h.a) continue;
    if (first < h.a || turned_before(hermite(t), h)) return false;
  }
  return true;
}

bool shortcuts_apply(const Limits& lim) { return !lim.twist_window; }

double candidate_estimate(const Layer& a, const Layer& b, const Limits& lim) {
  const std::int64_t n = max_index(a, b, lim);
  if (n < 1) return 0.0;
  const double sublattices = 0.83 * static_cast<double>(n) * static_cast<double>(n) + 1.0;
  const double r = first_bound(a, lim, n), eps = lim.max_strain;
  const double annulus = kPi * r * r * (1.0 / ((1.0 - eps) * (1.0 - eps)) - 1.0 / ((1.0 + eps) * (1.0 + eps)));
  return sublattices * (annulus / b.area + 1.0);
}

std::optional<std::vector<SublatticeOfA>> listed_sublattices(const Layer& a, const Layer& b, const Limits& lim,
                                                             const Shortcuts& shortcuts) {
  const std::int64_t nmax = max_index(a, b, lim);
  if (sublattice_count(nmax) > kMostListed) return std::nullopt;
  std::vector<SublatticeOfA> listed;
  listed.reserve(static_cast<std::size_t>(sublattice_count(nmax)));  // those walked at most
  walk_sublattices(a, nmax, shortcuts_apply(lim), moving_turns(shortcuts.a_rotations),
                   [&listed](const SublatticeOfA& s) { listed.push_back(s); });
  return listed;
}

void search(const Layer& a, const Layer& b, const Limits& lim, const std::function<void(const Hit&)>& found,
            const Shortcuts& shortcuts, const std::vector<SublatticeOfA>* listed) {
  const std::int64_t nmax = max_index(a, b, lim);
  if (nmax < 1) return;
  const double eps = lim.max_strain;
  const double lo_factor = (1.0 - kLimitSlack) / (1.0 + eps), hi_factor = (1.0 + kLimitSlack) / (1.0 - eps);
  // Singular values within [1 - eps, 1 + eps], the slack applied to them.
  const double e_hi = (1.0 + eps) * (1.0 + kLimitSlack) - 1.0, e_lo = (1.0 - eps) * (1.0 - kLimitSlack) - 1.0;
  const double lo2 = (1.0 - eps) * (1.0 - 2.0 * kLimitSlack), hi2 = (1.0 + eps) * (1.0 + 2.0 * kLimitSlack);
  const double disc_factor = 1.0 / (1.0 - eps) - 1.0 / (1.0 + eps) + 1e-9;
  const double area_cap = lim.max_area * (1.0 + kLimitSlack);
  const double length_cap = unlimited(lim.max_length) ? -1.0 : lim.max_length * (1.0 + kLimitSlack);
  // The angle between v and S v for singular values within the strain limit.
  const double lean_deg = std::asin(eps < 1.0 ? eps : 1.0) * 180.0 / kPi + 1e-7;
  const bool window = lim.twist_window && lim.twist_hi - lim.twist_lo + 2.0 * lean_deg < 360.0;
  const double mid = (lim.twist_lo + lim.twist_hi) * 0.5, half = (lim.twist_hi - lim.twist_lo) * 0.5 + lean_deg;

  const bool shortcut = shortcuts_apply(lim);
  const double sector =
      shortcut && shortcuts.b_turns > 1 ? 360.0 / static_cast<double>(shortcuts.b_turns) : 360.0;

  const Walk walk_b(b.basis);
  const std::vector<Partner> list = partners(b, walk_b, partner_bound(a, lim, nmax), Sector(sector), window);
  if (static_cast<double>(list.capacity() * sizeof(Partner)) > lim.max_memory) throw MemoryExceeded{};
  SearchTally* const tally = tally_of_thread;
  if (tally) tally->done = 0, tally->total = sublattice_count(nmax);
  // The last block walked (d = n = nmax) counts every sublattice, and its
  // [[1, 0], [0, nmax]] is always walked: the tally ends at the total.
  auto pair_up = [&](const SublatticeOfA& s) {
    if (tally) tally->done.store(s.counted, std::memory_order_relaxed);
    const IMat2& pa = s.pa;
    const Vec2 u1 = s.u1, u2 = s.u2;
    const double len1 = s.len1, len_u2 = s.len2;
    if (length_cap >= 0.0 && len_u2 > length_cap) return;
    const double alpha = dot(u1, u2) / (len1 * len1), beta = cross(u1, u2) / (len1 * len1);
    const double radius = disc_factor * (static_cast<double>(s.n) * a.area) / len1;
    const double angle_u = window ? angle_deg(u1) : 0.0;
    auto it = std::lower_bound(list.begin(), list.end(), len1 * lo_factor,
                               [](const Partner& p, double x) { return p.length < x; });
    for (; it != list.end() && it->length <= len1 * hi_factor; ++it) {
      if (window && std::fabs(wrap_deg(angle_u - it->angle_deg - mid)) > half) continue;
      const Vec2 v1 = it->v;
      const Vec2 centre{alpha * v1.x - beta * v1.y, alpha * v1.y + beta * v1.x};
      walk_b.disc(centre, radius, [&](std::int64_t i, std::int64_t j) {
        const IMat2 pb{it->i, it->j, i, j};
        const std::int64_t db = det(pb);
        if (db <= 0 || static_cast<double>(db) * b.area > area_cap) return;
        if (lim.max_atoms >= 0 && a.atoms * s.n + b.atoms * db > lim.max_atoms) return;
        const Vec2 v2 = combine(i, j, b.basis);
        // F stretches every vector by a factor within its singular values.
        const double len2 = norm(v2);
        if (!(len2 * lo2 <= len_u2 && len_u2 <= len2 * hi2)) return;
        if (length_cap >= 0.0 && (it->length > length_cap || len2 > length_cap)) return;
        const Mat2 u{u1.x, u1.y, u2.x, u2.y}, v{v1.x, v1.y, v2.x, v2.y};
        const lattice::Deformation2 f = deformation(u, v);
        lattice::Strain2 strain = lattice::principal_strains(f);
        if (!(strain.e1 <= e_hi && strain.e2 >= e_lo)) return;
        if (lim.twist_window) {  // else no one asks for the twist
          strain.rotation_degrees = twist_deg(f);
          if (!twist_allowed(lim, strain.rotation_degrees)) return;
        }
        found(Hit{{pa, pb}, u, v, strain});
      });
    }
  };
  if (listed)
    for (const SublatticeOfA& s : *listed) pair_up(s);
  else
    walk_sublattices(a, nmax, shortcut, moving_turns(shortcuts.a_rotations), pair_up);
}

}  // namespace latticefit
