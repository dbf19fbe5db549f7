#include "primitive.h"

#include <cmath>    // llround, floor, fabs
#include <numeric>  // gcd
#include <string>   // the title
#include <utility>  // move

#include "integer_lattice.h"  // hermite_basis
#include "poscar.h"           // the records
#include "textio.h"           // write_formatted

namespace latticefit {
namespace {

// The fraction of [0, 1) of a coordinate.
double wrapped(double f) {
  const double w = f - std::floor(f);
  return w < 1.0 ? w : 0.0;
}

}  // namespace

std::optional<Layer> primitive_layer(const Layer& layer, const std::vector<Vec2>& centrings, double symprec) {
  if (centrings.empty()) return std::nullopt;
  // The translations, times their number m, span m times the primitive
  // lattice in fractions of the given vectors: its basis H, det H = m.
  const auto m = static_cast<std::int64_t>(centrings.size() + 1);
  std::vector<integer_lattice::IVec2> gens{{m, 0}, {0, m}};
  for (const Vec2& t : centrings)
    gens.push_back({std::llround(t.x * static_cast<double>(m)), std::llround(t.y * static_cast<double>(m))});
  const auto h = integer_lattice::hermite_basis(gens);
  if (!h) return std::nullopt;
  const IMat2 H = *h;
  if (det(H) != m) return std::nullopt;
  // The given vectors over the rows H / m: adj H.
  const IMat2 q{H.d, -H.b, -H.c, H.a};
  // Vector 1 along the given vector 1, vector 2 completing the basis (R, det
  // 1, rows over H / m), then shortened by multiples of vector 1.
  const std::int64_t g = std::gcd(q.a, q.b);
  IMat2 R = completed_basis(q.a / g, q.b / g);
  const auto frac_of = [&](const IMat2& rows) {  // rows R H / m over the given vectors
    const IMat2 rh = mul(rows, H);
    const double md = static_cast<double>(m);
    return Mat2{static_cast<double>(rh.a) / md, static_cast<double>(rh.b) / md, static_cast<double>(rh.c) / md,
                static_cast<double>(rh.d) / md};
  };
  const auto cartesian = [&](const Mat2& f) {  // rows f over the given vectors, in the plane
    const Mat2& L = layer.basis;
    return Mat2{f.a * L.a + f.b * L.c, f.a * L.b + f.b * L.d, f.c * L.a + f.d * L.c, f.c * L.b + f.d * L.d};
  };
  {
    const Mat2 v = cartesian(frac_of(R));
    const auto k = static_cast<std::int64_t>(std::floor(dot(row1(v), row2(v)) / dot(row1(v), row1(v)) + 0.5 + 1e-9));
    R = {R.a, R.b, R.c - k * R.a, R.d - k * R.b};
  }
  const Mat2 f = frac_of(R);
  const IMat2 q_prim = mul(q, IMat2{R.d, -R.b, -R.c, R.a});  // q R^-1, det R = 1

  const poscar::Cell& given = layer.cell;
  poscar::Cell prim;
  prim.name = given.name;
  prim.scale = given.scale < 0.0 ? given.scale / static_cast<double>(m) : given.scale;
  for (int c = 0; c < 3; ++c) {
    prim.L.v[0][c] = f.a * given.L.v[0][c] + f.b * given.L.v[1][c];
    prim.L.v[1][c] = f.c * given.L.v[0][c] + f.d * given.L.v[1][c];
    prim.L.v[2][c] = given.L.v[2][c];
  }
  prim.species = given.species;
  // One atom of each set the translations repeat, in fractions of the new
  // vectors: (f1, f2) q_prim.
  const Mat2 basis = cartesian(f);
  std::vector<poscar::Vec3> kept;
  std::vector<double> kept_height;
  std::size_t i = 0;
  for (std::size_t s = 0; s < given.counts.size(); ++s) {
    const std::size_t first = kept.size();
    for (std::int32_t k = 0; k < given.counts[s]; ++k, ++i) {
      const auto& r = given.frac[i];
      const double x = r[0] * static_cast<double>(q_prim.a) + r[1] * static_cast<double>(q_prim.c);
      const double y = r[0] * static_cast<double>(q_prim.b) + r[1] * static_cast<double>(q_prim.d);
      const double z = layer.sites[i].height;
      bool repeated = false;
      for (std::size_t j = first; j < kept.size() && !repeated; ++j)
        repeated = std::fabs(kept_height[j] - z) <= symprec &&
                   distance_modulo({kept[j][0] - x, kept[j][1] - y}, basis) <= symprec;
      if (repeated) continue;
      kept.push_back({wrapped(x), wrapped(y), r[2]});
      kept_height.push_back(z);
    }
    const auto n = static_cast<std::int64_t>(kept.size() - first);
    if (n * m != given.counts[s]) return std::nullopt;
    prim.counts.push_back(static_cast<std::int32_t>(n));
  }
  prim.frac.resize(kept.size());
  for (std::size_t k = 0; k < kept.size(); ++k) prim.frac[k] = kept[k];

  Layer out = layer_of(layer.path, std::move(prim));
  out.given = GivenCell{given, layer.formula, layer.atoms, q_prim, centrings, std::string()};
  return out;
}

std::optional<IMat2> over_given(const GivenCell& given, const IMat2& p) {
  // p q^-1 = p adj(q) / det q.
  const IMat2& q = given.q;
  const std::int64_t m = det(q);
  const IMat2 r = mul(p, IMat2{q.d, -q.b, -q.c, q.a});
  if (r.a % m != 0 || r.b % m != 0 || r.c % m != 0 || r.d % m != 0) return std::nullopt;
  return IMat2{r.a / m, r.b / m, r.c / m, r.d / m};
}

void write_primitive(int unit, const Layer& layer) {
  static const textio::Format text("(A)");
  const poscar::Cell& c = layer.cell;
  textio::write_formatted(unit, text,
                          {(c.name.empty() ? std::string() : c.name + " ") + "primitive cell of " + layer.path});
  poscar::write_real(unit, c.scale);
  for (const auto& v : c.L.v) poscar::write_vector(unit, v);
  poscar::write_species(unit, c.species);
  poscar::write_counts(unit, c.counts);
  poscar::write_mode(unit);
  for (const auto& r : c.frac) poscar::write_vector(unit, r);
}

}  // namespace latticefit
