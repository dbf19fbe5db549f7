// A cell whose atoms repeat after a translation that is not one of its
// lattice vectors (a supercell of a smaller cell): its primitive cell, which
// the search uses; the rows of a supercell of the primitive cell over the
// cell as given, when it is one of that cell too; and the primitive cell as
// a POSCAR file for the matrices that are not.
#pragma once

#include <optional>  // no primitive cell, no rows over the given cell
#include <vector>    // centrings

#include "layer.h"      // Layer, GivenCell
#include "lattice2d.h"  // IMat2, Vec2

namespace latticefit {

// The primitive cell of a layer with these centrings (find_centrings, the
// same symprec): vector 1 along the given vector 1, vector 2 the shortest
// that completes a right-handed basis with it (the obtuse one between two
// equally short), vector 3 as given, one atom of each set the centrings
// repeat (within symprec). The layer it returns keeps the given cell in
// `given`. Nothing when there are no centrings, or when they and the atoms
// do not make one smaller cell (each species repeated as often as there
// are translations).
std::optional<Layer> primitive_layer(const Layer& layer, const std::vector<Vec2>& centrings, double symprec);

// The rows p of a supercell over the primitive cell as rows over the cell
// as given, when that supercell is a sublattice of the given cell.
std::optional<IMat2> over_given(const GivenCell& given, const IMat2& p);

// The primitive cell of a reduced layer as POSCAR records on a connected
// channel: its title names the file it came from; lattice, scale and
// positions in the records cellgrow and plystak write.
void write_primitive(int unit, const Layer& layer);

}  // namespace latticefit
