// The strain report of a pair: how much each layer changes on the way to
// the mean cell that plystak makes of the two.
#pragma once

#include "supercell.h"  // Supercell

namespace cellgrow {

// Prints, for vectors 1 and 2, the length of each supercell and the strain
// of each layer (plystak averages the lattices component by component),
// then the angle between vectors 1 and 2 of each; warns on standard error
// when a layer is strained by more than 10 %. fa and fb are the length
// factors of the two scale records.
void report_strain(const Supercell& SA, double fa, const Supercell& SB, double fb);

}  // namespace cellgrow
