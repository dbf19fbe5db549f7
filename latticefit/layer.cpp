/*
 * Builds a Layer from a cell, read from a file or handed over ready-made, refusing a left-handed
 * one before any geometry is derived from it.
 */
#include "layer.h"

#include <utility>  // move

#include "cell_file.h"    // require_right_handed
#include "lattice.h"      // LatticeMatrix
#include "layer_sites.h"  // standard_cell, sites_of: the lattice in Angstrom and the atoms as sites

namespace latticefit {

Layer read_layer(int unit, const std::string& path) { return layer_of(path, cell_file::read_cell(unit, path)); }

Layer layer_of(const std::string& path, poscar::Cell cell_read) {
  Layer layer;
  layer.path = path;
  layer.cell = std::move(cell_read);
  // cell_read has been moved from, so everything below reads the layer's own cell.
  const poscar::Cell& cell = layer.cell;
  cell_file::require_right_handed(path, cell.L);
  const lattice::LatticeMatrix S = layer_sites::standard_cell(cell.scale, cell.L);
  layer.basis = {S.v[0][0], S.v[0][1], S.v[1][0], S.v[1][1]};
  // Vector 1 lies along x, so the cross product reduces to the diagonal's product.
  layer.area = S.v[0][0] * S.v[1][1];
  for (std::size_t s = 0; s < cell.species.size(); ++s) {
    layer.formula += cell.species[s];
    // A count of 1 stays unwritten: Mo, S with counts 1, 2 give "MoS2" and 3 atoms.
    if (cell.counts[s] != 1) layer.formula += std::to_string(cell.counts[s]);
    layer.atoms += cell.counts[s];
  }
  layer.sites = layer_sites::sites_of(S, cell.counts, cell.frac);
  return layer;
}

}  // namespace latticefit
