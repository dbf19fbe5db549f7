#include "layer.h"

#include "cell_input.h"  // read_cell, InputError
#include "supercell.h"   // length_factor, standard_orientation

namespace latticefit {
namespace {

double dot3(const poscar::Vec3& a, const poscar::Vec3& b) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }

poscar::Vec3 cross3(const poscar::Vec3& a, const poscar::Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

Layer read_layer(int unit, const std::string& path) {
  cellgrow::Cell cell = cellgrow::read_cell(unit, path);
  Layer layer;
  layer.path = path;
  layer.name = cell.name;
  const double f = cellgrow::length_factor(cell.scale, cell.L);
  poscar::LatticeMatrix L;
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) L.v[k][c] = cell.L.v[k][c] * f;
  const poscar::Vec3 n = cross3(L.v[0], L.v[1]);
  if (!(dot3(n, L.v[2]) > 0.0))
    throw cellgrow::InputError(path, "lines 3 to 5",
                               "the cell is left-handed (vector 3 lies below the plane of vectors 1 and 2)");
  const poscar::LatticeMatrix S = cellgrow::standard_orientation(L);
  layer.basis = {S.v[0][0], S.v[0][1], S.v[1][0], S.v[1][1]};
  layer.area = S.v[0][0] * S.v[1][1];
  for (std::size_t s = 0; s < cell.species.size(); ++s) {
    layer.species.push_back(cell.species[s]);
    layer.formula += cell.species[s];
    if (cell.counts[s] != 1) layer.formula += std::to_string(cell.counts[s]);
    layer.atoms += cell.counts[s];
  }
  // Heights and in-plane fractions from the Cartesian positions in the
  // standard orientation (vector 3 may lean out of the normal).
  const double det2 = layer.basis.a * layer.basis.d - layer.basis.b * layer.basis.c;
  std::size_t i = 0;
  for (std::size_t s = 0; s < cell.counts.size(); ++s)
    for (std::int32_t k = 0; k < cell.counts[s]; ++k, ++i) {
      const auto& r = cell.frac[i];
      double x = 0.0, y = 0.0, z = 0.0;
      for (int c = 0; c < 3; ++c) {
        x += r[c] * S.v[c][0];
        y += r[c] * S.v[c][1];
        z += r[c] * S.v[c][2];
      }
      Atom a;
      a.species = static_cast<int>(s);
      a.height = z;
      // (x, y) = frac . basis (rows)
      a.frac = {(x * layer.basis.d - y * layer.basis.c) / det2, (y * layer.basis.a - x * layer.basis.b) / det2};
      layer.sites.push_back(a);
    }
  return layer;
}

}  // namespace latticefit
