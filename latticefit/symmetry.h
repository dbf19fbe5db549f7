// The symmetry of one layer read from its atoms, judged within a distance
// (the --symprec of the run): the integer matrices W (rows over the cell's
// vectors 1 and 2) that map the lattice vectors onto lattice vectors and
// every atom onto an atom of the same species after some in-plane
// translation; the centring translations of a cell that is not primitive;
// and the lattice made exact for the operations found.
#pragma once

#include <optional>  // a lattice already exact
#include <string>    // description
#include <vector>    // operations

#include "layer.h"      // Layer
#include "lattice2d.h"  // IMat2, Vec2

namespace latticefit {

struct LayerSymmetry {
  std::vector<IMat2> rotations;  // det W = 1, the identity first
  std::vector<IMat2> mirrors;    // det W = -1
};

// The translations in [0, 1)^2 (fractions of vectors 1 and 2), other than
// lattice vectors, that move every atom within symprec (Angstrom) of an
// atom of its species, heights included; each once.
std::vector<Vec2> find_centrings(const Layer& layer, double symprec);

// The operations of the layer within symprec (Angstrom): W is a lattice
// operation when some rotation (det W = 1) or reflection (det W = -1) of the
// plane takes vectors 1 and 2 each within symprec of rows 1 and 2 of W
// times the basis, and a symmetry of the layer when W then moves every atom
// (in fractions, modulo the lattice, with some translation) within symprec
// of an atom of its species at its height. With only_identity, none but the
// identity.
LayerSymmetry find_symmetry(const Layer& layer, double symprec, bool only_identity);

// The basis whose metric is the mean of W G W^T over the operations (the
// nearest metric they keep exactly), in the standard orientation; nothing
// when every operation keeps the metric of the basis already, to rounding.
std::optional<Mat2> exact_basis(const Mat2& basis, const LayerSymmetry& s);

// "6 rotations, 6 mirror lines".
std::string describe(const LayerSymmetry& s);

}  // namespace latticefit
