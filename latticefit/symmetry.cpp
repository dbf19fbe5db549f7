#include "symmetry.h"

#include <cmath>  // fabs, round

namespace latticefit {
namespace {

// The Cartesian in-plane vector of a fractional difference.
Vec2 cartesian(Vec2 f, const Mat2& L) { return {f.x * L.a + f.y * L.c, f.x * L.b + f.y * L.d}; }

// The fractional difference brought to its nearest lattice image.
Vec2 nearest_image(Vec2 f) { return {f.x - std::round(f.x), f.y - std::round(f.y)}; }

Vec2 times(Vec2 f, const IMat2& W) {
  return {f.x * static_cast<double>(W.a) + f.y * static_cast<double>(W.c),
          f.x * static_cast<double>(W.b) + f.y * static_cast<double>(W.d)};
}

// Whether every atom, moved by W and then by t, lands on an atom of its
// species at its height.
bool maps_atoms(const Layer& layer, const IMat2& W, Vec2 t) {
  for (const Atom& a : layer.sites) {
    const Vec2 moved = times(a.frac, W);
    bool found = false;
    for (const Atom& b : layer.sites) {
      if (b.species != a.species || std::fabs(b.height - a.height) > kPositionTolerance) continue;
      const Vec2 d = nearest_image({moved.x + t.x - b.frac.x, moved.y + t.y - b.frac.y});
      if (norm(cartesian(d, layer.basis)) <= kPositionTolerance) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Whether some translation makes W a symmetry: every translation taking the
// first atom of the rarest species onto an atom of that species is tried.
bool is_symmetry(const Layer& layer, const IMat2& W) {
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
  const Vec2 moved = times(first->frac, W);
  for (const Atom& b : layer.sites) {
    if (b.species != rare || std::fabs(b.height - first->height) > kPositionTolerance) continue;
    if (maps_atoms(layer, W, {b.frac.x - moved.x, b.frac.y - moved.y})) return true;
  }
  return false;
}

}  // namespace

LayerSymmetry find_symmetry(const Layer& layer, bool only_identity) {
  LayerSymmetry sym;
  const IMat2 identity{1, 0, 0, 1};
  // Centrings: translations between two atoms of one species and height that
  // map every atom onto an atom.
  if (!layer.sites.empty()) {
    const Atom& first = layer.sites.front();
    for (const Atom& b : layer.sites) {
      if (b.species != first.species || std::fabs(b.height - first.height) > kPositionTolerance) continue;
      Vec2 t{b.frac.x - first.frac.x, b.frac.y - first.frac.y};
      t = {t.x - std::floor(t.x), t.y - std::floor(t.y)};
      const Vec2 d = nearest_image(t);
      if (norm(cartesian(d, layer.basis)) <= kPositionTolerance) continue;  // a lattice vector
      if (!maps_atoms(layer, identity, t)) continue;
      bool seen = false;
      for (const Vec2& c : sym.centrings)
        if (norm(cartesian(nearest_image({c.x - t.x, c.y - t.y}), layer.basis)) <= kPositionTolerance) seen = true;
      if (!seen) sym.centrings.push_back(t);
    }
  }
  sym.rotations.push_back(identity);
  if (only_identity) return sym;

  // Candidate rows: the lattice vectors as long as vector 1 and as vector 2.
  const Mat2& L = layer.basis;
  const Vec2 l1 = row1(L), l2 = row2(L);
  const double n1 = dot(l1, l1), n2 = dot(l2, l2), m12 = dot(l1, l2);
  const double scale = n1 > n2 ? n1 : n2;
  std::vector<std::pair<std::int64_t, std::int64_t>> first_rows, second_rows;
  points_in_disc(L, {0.0, 0.0}, std::sqrt(scale) * (1.0 + kMetricTolerance), [&](std::int64_t i, std::int64_t j) {
    const Vec2 v = combine(i, j, L);
    const double q = dot(v, v);
    if (std::fabs(q - n1) <= kMetricTolerance * scale) first_rows.emplace_back(i, j);
    if (std::fabs(q - n2) <= kMetricTolerance * scale) second_rows.emplace_back(i, j);
  });
  for (const auto& r1 : first_rows)
    for (const auto& r2 : second_rows) {
      const IMat2 W{r1.first, r1.second, r2.first, r2.second};
      const std::int64_t d = det(W);
      if (d != 1 && d != -1) continue;
      if (std::fabs(dot(combine(W.a, W.b, L), combine(W.c, W.d, L)) - m12) > kMetricTolerance * scale) continue;
      if (W == identity || !is_symmetry(layer, W)) continue;
      (d == 1 ? sym.rotations : sym.mirrors).push_back(W);
    }
  return sym;
}

std::string describe(const LayerSymmetry& s) {
  auto plural = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return plural(s.rotations.size(), "rotation", "rotations") + ", " +
         plural(s.mirrors.size(), "mirror line", "mirror lines");
}

}  // namespace latticefit
