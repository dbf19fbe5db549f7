#include "symmetry.h"

#include <algorithm>  // sort, unique
#include <array>      // metrics, the order of candidates
#include <cmath>      // fabs, round, sqrt, atan2, cos, sin, ceil, floor, fmax
#include <numeric>    // gcd
#include <optional>   // the index of the translations known

namespace latticefit {
namespace {

layer_sites::Frac2 times(layer_sites::Frac2 f, const IMat2& W) {
  return {f[0] * static_cast<double>(W.a) + f[1] * static_cast<double>(W.c),
          f[0] * static_cast<double>(W.b) + f[1] * static_cast<double>(W.d)};
}

// Whether some translation makes an operation W a symmetry of a layer: every
// translation taking the first atom of the rarest species onto an atom of
// that species is tried. The atoms moved are kept between the tests of one
// layer's candidates.
class SymmetryTest {
 public:
  SymmetryTest(const Layer& layer, double tol)
      : layer_(layer), index_(layer.sites, basis_rows(layer.basis), tol), tol_(tol) {
    if (layer.sites.empty()) return;
    std::vector<int> count(layer.cell.species.size(), 0);
    for (const Atom& a : layer.sites) ++count[static_cast<std::size_t>(a.species)];
    for (std::size_t s = 0; s < count.size(); ++s)
      if (count[s] > 0 && (count[static_cast<std::size_t>(rare_)] == 0 || count[s] < count[static_cast<std::size_t>(rare_)]))
        rare_ = static_cast<int>(s);
    for (const Atom& a : layer.sites)
      if (a.species == rare_) {
        first_ = &a;
        break;
      }
    moved_ = layer.sites;
  }

  bool holds(const IMat2& W) {
    if (layer_.sites.empty()) return true;
    // Every atom moved by W; then whether a translation takes them onto atoms.
    for (std::size_t k = 0; k < moved_.size(); ++k) moved_[k].frac = times(layer_.sites[k].frac, W);
    const layer_sites::Frac2 m = times(first_->frac, W);
    for (const Atom& b : layer_.sites) {
      if (b.species != rare_ || std::fabs(b.height - first_->height) > tol_) continue;
      if (index_.lands(moved_, {b.frac[0] - m[0], b.frac[1] - m[1]})) return true;
    }
    return false;
  }

 private:
  const Layer& layer_;
  layer_sites::SiteIndex index_;
  double tol_;
  int rare_ = 0;
  const Atom* first_ = nullptr;
  std::vector<Atom> moved_;
};

// Whether the rotation (det W = 1) or reflection (det W = -1) of the plane
// that fits vectors 1 and 2 onto the rows of W L best (least squares) takes
// each within tol of its row.
bool maps_lattice(const Mat2& L, const IMat2& W, double tol) {
  const Mat2 image = apply(W, L);
  const Vec2 b1 = row1(image), b2 = row2(image);
  const double s = det(W) < 0 ? -1.0 : 1.0;  // a reflection: mirror in x first, then turn
  const Vec2 a1{L.a, s * L.b}, a2{L.c, s * L.d};
  const double angle = std::atan2(cross(a1, b1) + cross(a2, b2), dot(a1, b1) + dot(a2, b2));
  const double c = std::cos(angle), sn = std::sin(angle);
  auto off = [&](Vec2 a, Vec2 b) { return norm({c * a.x - sn * a.y - b.x, sn * a.x + c * a.y - b.y}); };
  return off(a1, b1) <= tol && off(a2, b2) <= tol;
}

}  // namespace

std::vector<Vec2> find_centrings(const Layer& layer, double symprec) {
  std::vector<Vec2> centrings;
  if (layer.sites.empty()) return centrings;
  // Translations between two atoms of one species and height that move every
  // atom onto an atom.
  const Atom& first = layer.sites.front();
  const layer_sites::Basis2 basis = basis_rows(layer.basis);
  const layer_sites::SiteIndex atoms(layer.sites, basis, symprec);
  std::size_t candidates = 0;
  for (const Atom& b : layer.sites) candidates += b.species == first.species ? 1 : 0;
  // The translations known to repeat the atoms, each once: the group that
  // those found so far generate (0 the lattice's own). A translation within
  // symprec of one of them is that one, without a test of every atom: a
  // test for each generator only, not one for each of the cell's repeats.
  const auto wrapped = [](double x, double y) { return layer_sites::Frac2{x - std::floor(x), y - std::floor(y)}; };
  std::vector<Atom> group{Atom{0, 0.0, {0.0, 0.0}}};
  group.reserve(candidates + 1);  // never moved: the index looks at it
  std::vector<bool> listed{true};
  std::optional<layer_sites::SiteIndex> known(std::in_place, group, basis, symprec);
  const auto element = [&](layer_sites::Frac2 f) -> std::optional<std::size_t> {
    const Atom* e = known->find(Atom{0, 0.0, f}, {0.0, 0.0});
    return e ? std::optional<std::size_t>(static_cast<std::size_t>(e - group.data())) : std::nullopt;
  };
  for (const Atom& b : layer.sites) {
    if (b.species != first.species || std::fabs(b.height - first.height) > symprec) continue;
    const layer_sites::Frac2 f = wrapped(b.frac[0] - first.frac[0], b.frac[1] - first.frac[1]);
    const Vec2 t{f[0], f[1]};
    if (distance_modulo(t, layer.basis) <= symprec) continue;  // a lattice vector
    if (const std::optional<std::size_t> e = element(f)) {
      if (!listed[*e]) listed[*e] = true, centrings.push_back(t);
      continue;
    }
    if (!atoms.lands(layer.sites, f)) continue;
    centrings.push_back(t);
    // The group with t: g + j t for g of the group so far and j below the
    // order of t over it (as many elements as the candidates at most).
    const std::size_t before = group.size();
    for (double j = 1.0; group.size() + before <= candidates; ++j) {
      const layer_sites::Frac2 jt = wrapped(j * t.x, j * t.y);
      if (j > 1.0 && element(jt)) break;
      for (std::size_t g = 0; g < before; ++g) {
        group.push_back(Atom{0, 0.0, wrapped(group[g].frac[0] + jt[0], group[g].frac[1] + jt[1])});
        listed.push_back(false);
      }
    }
    if (group.size() > before) listed[before] = true;  // t itself
    known.emplace(group, basis, symprec);
  }
  return centrings;
}

LayerSymmetry find_symmetry(const Layer& layer, double symprec, bool only_identity) {
  LayerSymmetry sym;
  const IMat2 identity{1, 0, 0, 1};
  sym.rotations.push_back(identity);
  if (only_identity) return sym;

  // Candidate rows: the lattice vectors as long as vector 1 and as vector 2,
  // within symprec. Row 1 among the points of an annulus, found over the
  // reduced basis (so that a basis of long, nearly parallel vectors takes
  // no longer than its reduced form); row 2 among those that make a
  // unimodular matrix with it, on a line of points beside row 1.
  const Mat2& L = layer.basis;
  const double n1 = norm(row1(L)), n2 = norm(row2(L));
  const auto of_length = [&](std::int64_t i, std::int64_t j, double n) {
    return std::fabs(norm(combine(i, j, L)) - n) <= symprec;
  };
  struct Candidate {
    IMat2 w;
    std::array<std::int64_t, 4> order;  // (j, i) of row 1, then of row 2: the order of the operations found
  };
  std::vector<Candidate> found;
  found.reserve(16);  // a lattice of the plane keeps 12 operations at most
  const double lo = n1 - symprec > 0.0 ? n1 - symprec : 0.0;
  Walk(L).annulus(lo, n1 + symprec, [&](std::int64_t i1, std::int64_t j1) {
    if (!of_length(i1, j1, n1) || std::gcd(i1, j1) != 1) return;
    // Row 2: (i, j) with i1 j - j1 i = +-1, that is +-c + k (i1, j1).
    const IMat2 completed = completed_basis(i1, j1);
    const Vec2 v = combine(i1, j1, L);
    for (const std::int64_t sign : {1, -1}) {
      const std::int64_t ci = sign * completed.c, cj = sign * completed.d;
      const Vec2 c = combine(ci, cj, L);
      const double vv = dot(v, v), k0 = -dot(c, v) / vv;
      const double perp = std::fabs(cross(v, c)) / std::sqrt(vv);
      const double hi = (n2 + symprec) * (1.0 + 1e-15), lo2 = (n2 - symprec) * (1.0 - 1e-15);
      if (hi < perp) continue;
      const double out = std::sqrt(hi * hi - perp * perp) / std::sqrt(vv);
      const double in = lo2 > perp ? std::sqrt(lo2 * lo2 - perp * perp) / std::sqrt(vv) : 0.0;
      const auto visit_range = [&](double from, double to) {
        for (double kf = std::ceil(from); kf <= std::floor(to); ++kf) {
          const auto k = static_cast<std::int64_t>(kf);
          const std::int64_t i2 = ci + k * i1, j2 = cj + k * j1;
          if (!of_length(i2, j2, n2)) continue;
          const IMat2 W{i1, j1, i2, j2};
          if (W == identity || !maps_lattice(L, W, symprec)) continue;
          found.push_back({W, {j1, i1, j2, i2}});
        }
      };
      // k - k0 within [in, out] in size, a point more at each end.
      const double slack = 1.0;
      if (in - slack <= 0.0) {
        visit_range(k0 - out - slack, k0 + out + slack);
      } else {
        visit_range(k0 - out - slack, k0 - in + slack);
        visit_range(std::fmax(k0 + in - slack, std::floor(k0 - in + slack) + 1.0), k0 + out + slack);
      }
    }
  });
  // In the order of a walk over rows 1 and then rows 2, each by (j, i).
  std::sort(found.begin(), found.end(), [](const Candidate& x, const Candidate& y) { return x.order < y.order; });
  found.erase(std::unique(found.begin(), found.end(), [](const Candidate& x, const Candidate& y) { return x.order == y.order; }),
              found.end());
  SymmetryTest test(layer, symprec);
  sym.rotations.reserve(found.size() + 1), sym.mirrors.reserve(found.size());
  for (const Candidate& c : found) {
    if (!test.holds(c.w)) continue;
    (det(c.w) == 1 ? sym.rotations : sym.mirrors).push_back(c.w);
  }
  return sym;
}

std::optional<Mat2> exact_basis(const Mat2& basis, const LayerSymmetry& s) {
  // The metric of rows P L: (g11, g12, g22).
  auto metric = [&](const IMat2& w) {
    const Mat2 m = apply(w, basis);
    return std::array<double, 3>{dot(row1(m), row1(m)), dot(row1(m), row2(m)), dot(row2(m), row2(m))};
  };
  const std::array<double, 3> g = metric({1, 0, 0, 1});
  // Rounding of the products of a metric that an operation keeps exactly.
  constexpr double kRounding = 1e-12;
  const double scale = g[0] > g[2] ? g[0] : g[2];
  std::array<double, 3> mean{0.0, 0.0, 0.0};
  bool exact = true;
  std::size_t n = 0;
  for (const auto* ops : {&s.rotations, &s.mirrors})
    for (const IMat2& w : *ops) {
      const std::array<double, 3> m = metric(w);
      for (int k = 0; k < 3; ++k) {
        mean[static_cast<std::size_t>(k)] += m[static_cast<std::size_t>(k)];
        if (std::fabs(m[static_cast<std::size_t>(k)] - g[static_cast<std::size_t>(k)]) > kRounding * scale) exact = false;
      }
      ++n;
    }
  if (exact) return std::nullopt;
  for (double& v : mean) v /= static_cast<double>(n);
  const double l1 = std::sqrt(mean[0]), x2 = mean[1] / l1;
  return Mat2{l1, 0.0, x2, std::sqrt(mean[2] - x2 * x2)};
}

std::string describe(const LayerSymmetry& s) {
  auto plural = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return plural(s.rotations.size(), "rotation", "rotations") + ", " +
         plural(s.mirrors.size(), "mirror line", "mirror lines");
}

}  // namespace latticefit
