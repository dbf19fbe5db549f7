#include "symmetry.h"

#include <array>  // metrics
#include <cmath>  // fabs, round, sqrt, atan2, cos, sin

namespace latticefit {
namespace {

layer_sites::Frac2 times(layer_sites::Frac2 f, const IMat2& W) {
  return {f[0] * static_cast<double>(W.a) + f[1] * static_cast<double>(W.c),
          f[0] * static_cast<double>(W.b) + f[1] * static_cast<double>(W.d)};
}

// Whether some translation makes W a symmetry: every translation taking the
// first atom of the rarest species onto an atom of that species is tried.
bool is_symmetry(const Layer& layer, const IMat2& W, double tol) {
  if (layer.sites.empty()) return true;
  std::vector<int> count(layer.cell.species.size(), 0);
  for (const Atom& a : layer.sites) ++count[static_cast<std::size_t>(a.species)];
  int rare = 0;
  for (std::size_t s = 0; s < count.size(); ++s)
    if (count[s] > 0 && (count[static_cast<std::size_t>(rare)] == 0 || count[s] < count[static_cast<std::size_t>(rare)]))
      rare = static_cast<int>(s);
  const Atom* first = nullptr;
  for (const Atom& a : layer.sites)
    if (a.species == rare) {
      first = &a;
      break;
    }
  // Every atom moved by W; then whether a translation takes them onto atoms.
  std::vector<Atom> moved = layer.sites;
  for (Atom& a : moved) a.frac = times(a.frac, W);
  const layer_sites::Frac2 m = times(first->frac, W);
  const layer_sites::Basis2 basis = basis_rows(layer.basis);
  for (const Atom& b : layer.sites) {
    if (b.species != rare || std::fabs(b.height - first->height) > tol) continue;
    if (layer_sites::lands_on_sites(moved, layer.sites, {b.frac[0] - m[0], b.frac[1] - m[1]}, basis, tol)) return true;
  }
  return false;
}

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
  for (const Atom& b : layer.sites) {
    if (b.species != first.species || std::fabs(b.height - first.height) > symprec) continue;
    Vec2 t{b.frac[0] - first.frac[0], b.frac[1] - first.frac[1]};
    t = {t.x - std::floor(t.x), t.y - std::floor(t.y)};
    if (distance_modulo(t, layer.basis) <= symprec) continue;  // a lattice vector
    if (!layer_sites::repeats_atoms(layer.sites, {t.x, t.y}, basis_rows(layer.basis), symprec)) continue;
    bool seen = false;
    for (const Vec2& c : centrings)
      if (distance_modulo({c.x - t.x, c.y - t.y}, layer.basis) <= symprec) seen = true;
    if (!seen) centrings.push_back(t);
  }
  return centrings;
}

LayerSymmetry find_symmetry(const Layer& layer, double symprec, bool only_identity) {
  LayerSymmetry sym;
  const IMat2 identity{1, 0, 0, 1};
  sym.rotations.push_back(identity);
  if (only_identity) return sym;

  // Candidate rows: the lattice vectors as long as vector 1 and as vector 2,
  // within symprec.
  const Mat2& L = layer.basis;
  const double n1 = norm(row1(L)), n2 = norm(row2(L));
  std::vector<std::pair<std::int64_t, std::int64_t>> first_rows, second_rows;
  points_in_disc(L, {0.0, 0.0}, (n1 > n2 ? n1 : n2) + symprec, [&](std::int64_t i, std::int64_t j) {
    const double q = norm(combine(i, j, L));
    if (std::fabs(q - n1) <= symprec) first_rows.emplace_back(i, j);
    if (std::fabs(q - n2) <= symprec) second_rows.emplace_back(i, j);
  });
  for (const auto& r1 : first_rows)
    for (const auto& r2 : second_rows) {
      const IMat2 W{r1.first, r1.second, r2.first, r2.second};
      const std::int64_t d = det(W);
      if (d != 1 && d != -1) continue;
      if (W == identity || !maps_lattice(L, W, symprec) || !is_symmetry(layer, W, symprec)) continue;
      (d == 1 ? sym.rotations : sym.mirrors).push_back(W);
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
