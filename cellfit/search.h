// The hexagonal supercell search: 144 candidate pairs of supercells, every
// match reported on the console and written as a pair of matrix files.
#pragma once

namespace cellfit {

// Runs the search over the candidate lengths of LEN_A1 and LEN_B1.
void search(double LEN_A1, double LEN_B1);

}  // namespace cellfit
