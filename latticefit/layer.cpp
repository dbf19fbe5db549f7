#include "layer.h"

#include <utility>  // move

#include "cell_file.h"  // read_cell, require_right_handed
#include "lattice.h"    // cross, dot, determinant, standard_orientation, length_factor

namespace latticefit {

Layer read_layer(int unit, const std::string& path) { return layer_of(path, cell_file::read_cell(unit, path)); }

Layer layer_of(const std::string& path, poscar::Cell cell_read) {
  Layer layer;
  layer.path = path;
  layer.cell = std::move(cell_read);
  const poscar::Cell& cell = layer.cell;
  cell_file::require_right_handed(path, cell.L);
  const double f = lattice::length_factor(cell.scale, cell.L);
  lattice::LatticeMatrix L;
  for (int k = 0; k < 3; ++k) L.v[k] = lattice::scaled(cell.L.v[k], f);
  const lattice::LatticeMatrix S = lattice::standard_orientation(L);
  layer.basis = {S.v[0][0], S.v[0][1], S.v[1][0], S.v[1][1]};
  layer.area = S.v[0][0] * S.v[1][1];
  for (std::size_t s = 0; s < cell.species.size(); ++s) {
    layer.formula += cell.species[s];
    if (cell.counts[s] != 1) layer.formula += std::to_string(cell.counts[s]);
    layer.atoms += cell.counts[s];
  }
  // Heights and in-plane fractions from the Cartesian positions in the
  // standard orientation (vector 3 may lean out of the normal).
  const Mat2& B = layer.basis;
  const double det2 = B.a * B.d - B.b * B.c;
  std::size_t i = 0;
  for (std::size_t s = 0; s < cell.counts.size(); ++s)
    for (std::int32_t k = 0; k < cell.counts[s]; ++k, ++i) {
      const auto& r = cell.frac[i];
      double x = 0.0, y = 0.0, z = 0.0;
      for (int c = 0; c < 3; ++c) x += r[c] * S.v[c][0], y += r[c] * S.v[c][1], z += r[c] * S.v[c][2];
      // (x, y) = frac . basis (rows)
      layer.sites.push_back({static_cast<int>(s), z, {(x * B.d - y * B.c) / det2, (y * B.a - x * B.b) / det2}});
    }
  return layer;
}

}  // namespace latticefit
