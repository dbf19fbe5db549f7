/*
 * Pads a cell's names to fixed widths before stacking, and afterwards joins two placed layers into
 * one cell with the padding trimmed.
 */
#include "stacked_cell.h"

#include <string>

#include "textio.h"  // trim

namespace pyext {

poscar::Cell as_stacking_reads(poscar::Cell c) {
  c.name.resize(8, ' ');
  for (std::string& s : c.species) s.resize(2, ' ');
  return c;
}

poscar::Cell stacked_cell(const poscar::Cell& A, const poscar::Cell& B, const stacking::Stack& st,
                          const lattice::LatticeMatrix& mean) {
  poscar::Cell out;
  // Six characters of each title are used: "graphene" and "MoS2" give "graphe MoS2".
  out.name = textio::trim(A.name.substr(0, 6)) + " " + textio::trim(B.name.substr(0, 6));
  out.L.v[0] = mean.v[0];
  out.L.v[1] = mean.v[1];
  out.L.v[2] = {0.0, 0.0, st.CELL_C};
  // Species are not merged, so an element in both layers is listed twice, matching its two counts.
  for (const poscar::Cell* layer : {&A, &B}) {
    for (const std::string& s : layer->species) out.species.push_back(textio::trim(s));
    out.counts.insert(out.counts.end(), layer->counts.begin(), layer->counts.end());
    out.frac.insert(out.frac.end(), layer->frac.begin(), layer->frac.end());
  }
  return out;
}

}  // namespace pyext
