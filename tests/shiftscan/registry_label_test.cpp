// The registry label's rule on hand-placed atoms: for each species of A in
// the order of its file, the species of the B atom nearest in the plane when
// it is within the tolerance, else hollow; the distinct answers of one
// species' atoms joined by '/' in the order of A's atoms.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "contact.h"

namespace {

using poscar::Vec3;

// The atoms of one species, as a layer's file lists them.
struct Species {
  std::string name;
  std::vector<Vec3> at;  // fractions of the cell
};

poscar::Cell layer(const std::vector<Species>& species) {
  poscar::Cell c;
  for (const Species& s : species) {
    c.species.push_back(s.name);
    c.counts.push_back(static_cast<std::int32_t>(s.at.size()));
    c.frac.insert(c.frac.end(), s.at.begin(), s.at.end());
  }
  return c;
}

// A square cell of 10 Angstrom (0.01 of a vector is 0.1 Angstrom), a
// hexagonal one of 10 Angstrom at 120 degrees and a long, thin one, all 20
// high.
const Vec3 kX{10, 0, 0}, kY{0, 10, 0}, kHexY{-5, 8.660254037844386, 0}, kThin{500, 1, 0}, kZ{0, 0, 20};

struct LabelCase {
  const char* name;
  Vec3 v2;
  std::vector<Species> a, b;
  std::string expected;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class RegistryLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(RegistryLabel, FromPositions) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(shiftscan::registry_label(layer(c.a), layer(c.b), kX, c.v2, kZ, shiftscan::kOverTolerance), c.expected);
}

// 2^-7 of a vector: 0.078125 Angstrom, within the tolerance, and exact on
// both sides of 0.5, so that two atoms at +-2^-7 are equally near.
constexpr double kTie = 0.0078125;

INSTANTIATE_TEST_SUITE_P(
    Rule, RegistryLabel,
    ::testing::Values(
        LabelCase{"exact_on_top", kY, {{"C", {{0.3, 0.3, 0.6}}}}, {{"Mo", {{0.3, 0.3, 0.5}}}}, "C:Mo"},
        LabelCase{"heights_dropped", kY, {{"C", {{0.3, 0.3, 0.95}}}}, {{"Mo", {{0.3, 0.3, 0.05}}}}, "C:Mo"},
        LabelCase{"just_inside_0.1", kY, {{"C", {{0.3, 0.3, 0.6}}}}, {{"Mo", {{0.30999, 0.3, 0.5}}}}, "C:Mo"},
        LabelCase{"just_outside_0.1", kY, {{"C", {{0.3, 0.3, 0.6}}}}, {{"Mo", {{0.31001, 0.3, 0.5}}}}, "C:hollow"},
        LabelCase{"just_outside_0.1_diagonally", kY, {{"C", {{0.3, 0.3, 0.6}}}}, {{"Mo", {{0.3071, 0.3071, 0.5}}}},
                  "C:hollow"},
        LabelCase{"across_the_edge", kY, {{"C", {{0.996, 0.5, 0.6}}}}, {{"Mo", {{0.003, 0.5, 0.5}}}}, "C:Mo"},
        LabelCase{"across_the_corner", kY, {{"C", {{0.997, 0.997, 0.6}}}}, {{"Mo", {{0.002, 0.003, 0.5}}}}, "C:Mo"},
        // in the 120-degree cell (-0.005, -0.005) is 0.05 Angstrom from the origin
        LabelCase{"across_the_corner_hexagonal", kHexY, {{"C", {{0.995, 0.995, 0.6}}}}, {{"Mo", {{0.0, 0.0, 0.5}}}},
                  "C:Mo"},
        // 0.0059 of each vector along the long diagonal is 0.102 Angstrom (along the short one 0.059)
        LabelCase{"long_diagonal_hexagonal", kHexY, {{"C", {{0.3, 0.3, 0.6}}}}, {{"Mo", {{0.3059, 0.2941, 0.5}}}},
                  "C:hollow"},
        // positions two cells away, as a file may give them
        LabelCase{"cells_away", kY, {{"C", {{2.996, -1.5, 0.6}}}}, {{"Mo", {{0.003, 0.5, 0.5}}}}, "C:Mo"},
        // in the cell (10, 0), (500, 1) the atom at (0.5, 0.05) is 0.05 Angstrom
        // above the origin's image three cells back along vector 1
        LabelCase{"long_thin_cell", kThin, {{"C", {{0.5, 0.05, 0.6}}}}, {{"Mo", {{0.0, 0.0, 0.5}}}}, "C:Mo"},
        LabelCase{"mixed_atoms_of_one_species", kY, {{"C", {{0.1, 0.1, 0.6}, {0.6, 0.6, 0.6}}}},
                  {{"C", {{0.1, 0.1, 0.5}}}}, "C:C/hollow"},
        LabelCase{"mixed_in_the_order_of_the_atoms", kY, {{"C", {{0.6, 0.6, 0.6}, {0.1, 0.1, 0.6}}}},
                  {{"C", {{0.1, 0.1, 0.5}}}}, "C:hollow/C"},
        LabelCase{"agreeing_atoms_once", kY, {{"C", {{0.1, 0.1, 0.6}, {0.6, 0.6, 0.6}}}},
                  {{"C", {{0.1, 0.1, 0.5}, {0.6, 0.6, 0.5}}}}, "C:C"},
        LabelCase{"three_answers", kY, {{"C", {{0.5, 0.5, 0.6}, {0.1, 0.1, 0.6}, {0.7, 0.2, 0.6}, {0.1, 0.1, 0.6}}}},
                  {{"Mo", {{0.7, 0.2, 0.5}}}, {"S", {{0.1, 0.1, 0.5}}}}, "C:hollow/S/Mo"},
        // two atoms of B equally near: the first in B's file
        LabelCase{"tie_first_of_b", kY, {{"C", {{0.5, 0.5, 0.6}}}},
                  {{"S", {{0.5 + kTie, 0.5, 0.5}}}, {"Mo", {{0.5 - kTie, 0.5, 0.5}}}}, "C:S"},
        LabelCase{"tie_first_of_b_other_order", kY, {{"C", {{0.5, 0.5, 0.6}}}},
                  {{"Mo", {{0.5 - kTie, 0.5, 0.5}}}, {"S", {{0.5 + kTie, 0.5, 0.5}}}}, "C:Mo"},
        // the nearer atom wins even when it is later in B's file
        LabelCase{"nearer_later_in_b", kY, {{"C", {{0.5, 0.5, 0.6}}}},
                  {{"S", {{0.5 + kTie, 0.5, 0.5}}}, {"Mo", {{0.5 - kTie / 2, 0.5, 0.5}}}}, "C:Mo"},
        // species in the order of A's file, not of B's or of the alphabet
        LabelCase{"2H_species_in_file_order", kY, {{"S", {{0.2, 0.2, 0.6}}}, {"Mo", {{0.7, 0.7, 0.6}}}},
                  {{"Mo", {{0.2, 0.2, 0.5}}}, {"S", {{0.7, 0.7, 0.5}}}}, "S:Mo Mo:S"},
        LabelCase{"2H_other_file_order", kY, {{"Mo", {{0.7, 0.7, 0.6}}}, {"S", {{0.2, 0.2, 0.6}}}},
                  {{"Mo", {{0.2, 0.2, 0.5}}}, {"S", {{0.7, 0.7, 0.5}}}}, "Mo:S S:Mo"},
        LabelCase{"species_named_twice_in_a", kY,
                  {{"S", {{0.2, 0.2, 0.6}}}, {"Mo", {{0.7, 0.7, 0.6}}}, {"S", {{0.5, 0.5, 0.6}}}},
                  {{"S", {{0.2, 0.2, 0.5}}}}, "S:S/hollow Mo:hollow"}));

}  // namespace
