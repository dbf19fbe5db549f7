// The rectangular supercell search: multiples 1 to 10 of each of the four
// lengths, an aligned and a crossed test for each combination.
#pragma once

namespace orthofit {

// Runs the search; every match is reported and written as matrix files.
void search(double LEN_A1, double LEN_A2, double LEN_B1, double LEN_B2);

}  // namespace orthofit
