// The cell of distinct registries of a matched pair, in integers: its size
// as a fraction of the supercell for worked pairs, and that its basis spans
// exactly the sum of the two unit-cell lattices. Also the shift grid, the
// closest approach of two layers and the check that a matrix fits a layer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "contact.h"
#include "fit.h"
#include "grid.h"
#include "registry.h"

namespace {

using shiftscan::FracLattice;
using shiftscan::IMat2;
using shiftscan::IVec2;

// The metric of a hexagonal cell (unit lengths, 120 degrees) and of a
// rectangular one with sides 3.31 and 4.38.
constexpr std::array<std::array<double, 2>, 2> kHexagonal{{{1.0, -0.5}, {-0.5, 1.0}}};
constexpr std::array<std::array<double, 2>, 2> kRectangular{{{3.31 * 3.31, 0.0}, {0.0, 4.38 * 4.38}}};

// True when the vector num/den (supercell fractions) is an integer
// combination of the lattice's basis rows.
bool in_lattice(const IVec2& num, std::int64_t den, const FracLattice& l) {
  // Solve x * rows = num * (l.denominator / den) over the rationals.
  const auto& r = l.rows;
  long double det = static_cast<long double>(r.a) * r.d - static_cast<long double>(r.b) * r.c;
  long double f = static_cast<long double>(l.denominator) / den;
  long double y0 = num[0] * f, y1 = num[1] * f;
  long double x0 = (y0 * r.d - y1 * r.c) / det, x1 = (y1 * r.a - y0 * r.b) / det;
  return std::fabs(x0 - std::round(x0)) < 1e-9 && std::fabs(x1 - std::round(x1)) < 1e-9;
}

struct RegistryCase {
  const char* name;
  IMat2 p_a, p_b;               // in-plane blocks of the two matrix files
  std::int64_t registries;      // the supercell holds this many registry cells
  std::array<std::array<double, 2>, 2> metric;
  bool hexagonal;               // the sum lattice is hexagonal
};

void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }

class RegistryTable : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(RegistryTable, SizeAndSpan) {
  const RegistryCase& c = GetParam();
  auto reg = shiftscan::registry_lattice(c.p_a, c.p_b);
  ASSERT_TRUE(reg.has_value());
  EXPECT_EQ(shiftscan::cells_per_supercell(*reg), c.registries);
  FracLattice red = shiftscan::reduced(*reg, c.metric);
  EXPECT_EQ(shiftscan::cells_per_supercell(red), c.registries);
  EXPECT_GT(shiftscan::determinant(red.rows).value(), 0);
  // Every unit-cell vector of both layers lies in the lattice; with the
  // index right this makes it the sum lattice itself.
  for (const IMat2* p : {&c.p_a, &c.p_b}) {
    auto u = shiftscan::unit_lattice(*p);
    ASSERT_TRUE(u.has_value());
    for (const auto& row : integer_lattice::rows_of(u->rows)) {
      EXPECT_TRUE(in_lattice(row, u->denominator, *reg)) << "HNF misses a unit-cell vector";
      EXPECT_TRUE(in_lattice(row, u->denominator, red)) << "reduced basis misses a unit-cell vector";
    }
  }
  // The supercell vectors are lattice vectors too.
  EXPECT_TRUE(in_lattice({1, 0}, 1, red));
  EXPECT_TRUE(in_lattice({0, 1}, 1, red));
  if (c.hexagonal) {  // a reduced hexagonal basis: equal lengths, 120 degrees
    auto dot = [&](const IVec2& x, const IVec2& y) {
      double s = 0;
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) s += static_cast<double>(x[i]) * c.metric[i][j] * static_cast<double>(y[j]);
      return s;
    };
    const IVec2 u = integer_lattice::row1(red.rows), v = integer_lattice::row2(red.rows);
    double uu = dot(u, u), vv = dot(v, v), uv = dot(u, v);
    EXPECT_NEAR(uu, vv, 1e-9 * uu);
    EXPECT_NEAR(uv, -0.5 * uu, 1e-9 * uu);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, RegistryTable,
    ::testing::Values(
        // graphene sqrt7 cell (1,3) on MoS2 2 x 2: 7 and 4 coprime
        RegistryCase{"graphene_MoS2_7_4", {1, 3, -3, -2}, {2, 0, 0, 2}, 28, kHexagonal, true},
        // MoS2 sqrt13 (1,4) on WSe2 2 x sqrt3 (2,4): 13 and 12 coprime
        RegistryCase{"MoS2_WSe2_13_12", {1, 4, -4, -3}, {2, 4, -4, -2}, 156, kHexagonal, true},
        RegistryCase{"homobilayer_1x1", {1, 0, 0, 1}, {1, 0, 0, 1}, 1, kHexagonal, true},
        // black P 3 x 1 on rectangular graphene 4 x 1
        RegistryCase{"blackP_graphene_rect_3_4", {3, 0, 0, 1}, {4, 0, 0, 1}, 12, kRectangular,
                     false},
        // the same 2 x 2 cell on both layers: only the unit cell repeats
        RegistryCase{"same_2x2_both", {2, 0, 0, 2}, {2, 0, 0, 2}, 4, kHexagonal, true},
        // 2 x 1 on 1 x 2: the lattices meet in the 2 x 2 grid
        RegistryCase{"crossed_2x1_1x2", {2, 0, 0, 1}, {1, 0, 0, 2}, 4, kRectangular, false},
        // 4 x 1 on 6 x 1: lcm 12 along vector 1
        RegistryCase{"common_factor_4_6", {4, 0, 0, 1}, {6, 0, 0, 1}, 12, kRectangular, false},
        // a mirrored matrix (negative determinant) on 2 x 2
        RegistryCase{"mirrored_7_on_4", {3, 1, -2, -3}, {2, 0, 0, 2}, 28, kHexagonal, true}));

TEST(Registry, RefusesWhatSpansNoCell) {
  struct Bad {
    const char* name;
    IMat2 p_a, p_b;
  };
  for (const Bad& b : {Bad{"singular_a", {1, 2, 2, 4}, {1, 0, 0, 1}},
                       Bad{"zero_b", {1, 0, 0, 1}, {0, 0, 0, 0}},
                       Bad{"overflowing", {3037000500, 1, -1, 3037000500},
                           {3037000499, 2, -3, 3037000499}}})
    EXPECT_FALSE(shiftscan::registry_lattice(b.p_a, b.p_b).has_value()) << b.name;
  EXPECT_FALSE(shiftscan::hermite_basis(std::vector<IVec2>{IVec2{1, 2}, IVec2{2, 4}}).has_value()) << "rank 1";
  EXPECT_FALSE(shiftscan::unit_lattice({INT64_MIN, 0, 0, 1}).has_value()) << "an entry without a negative";
  EXPECT_FALSE(shiftscan::hermite_basis(std::vector<IVec2>{IVec2{INT64_MAX, 1}, IVec2{-1, INT64_MAX}}).has_value()) << "overflow";
  EXPECT_FALSE(shiftscan::hermite_basis(std::vector<IVec2>{}).has_value()) << "no generators";
}

TEST(Registry, HermiteBasisIsNormalised) {
  struct Row {
    std::vector<IVec2> gens;
    IMat2 expected;
  };
  for (const Row& r : {Row{{IVec2{4, 6}, IVec2{6, 4}}, {2, 8, 0, 10}},  // (2,-2) and (0,10)
                       Row{{IVec2{-3, 5}, IVec2{6, 0}}, {3, 5, 0, 10}},
                       Row{{IVec2{-3, 5}, IVec2{0, 7}, IVec2{6, 0}}, {3, 0, 0, 1}},  // 7 and 10 coprime
                       Row{{IVec2{0, 1}, IVec2{1, 0}}, {1, 0, 0, 1}}}) {
    auto h = shiftscan::hermite_basis(r.gens);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(*h, r.expected);
  }
}

TEST(Grid, PointsAndOffCentre) {
  FracLattice cell{{1, 3, -1, 2}, 14};
  auto g = shiftscan::grid(cell, 2, 3);
  ASSERT_TRUE(g.has_value());
  ASSERT_EQ(g->size(), 6u);
  for (const auto& s : *g) {
    // i/2 (1, 3)/14 + j/3 (-1, 2)/14, as the exact quotient rounds
    double s1 = static_cast<double>(3 * s.i - 2 * s.j) / 84.0, s2 = static_cast<double>(9 * s.i + 4 * s.j) / 84.0;
    EXPECT_EQ(s.s1, s1) << s.i << "," << s.j;
    EXPECT_EQ(s.s2, s2) << s.i << "," << s.j;
    poscar::Vec3 off = shiftscan::off_centre(s);
    EXPECT_EQ(off[0], -s1);
    EXPECT_EQ(off[1], -s2);
    EXPECT_FALSE(std::signbit(off[2]));
  }
  EXPECT_EQ((*g)[1].i, 0) << "i is the slower index";
  EXPECT_EQ((*g)[1].j, 1);
  // The zero shift is +0, as plystak reads the answer 0.
  EXPECT_FALSE(std::signbit(shiftscan::off_centre((*g)[0])[0]));
  EXPECT_FALSE(std::signbit(shiftscan::off_centre((*g)[0])[1]));
  EXPECT_FALSE(shiftscan::grid(FracLattice{{1, 0, 0, 1}, INT64_MAX / 2}, 3, 3).has_value());
  // By default the cell is the supercell: the points i/n, j/m.
  auto whole = shiftscan::grid(FracLattice{}, 2, 4);
  ASSERT_TRUE(whole.has_value());
  for (const auto& s : *whole) {
    EXPECT_EQ(s.s1, s.i / 2.0);
    EXPECT_EQ(s.s2, s.j / 4.0);
  }
}

TEST(Contact, NearestImageOverSkewedCells) {
  struct Row {
    const char* name;
    poscar::Vec3 a, b, v1, v2;
    double expected;
  };
  using Rows = std::vector<poscar::Vec3>;
  const poscar::Vec3 x{10, 0, 0}, y{0, 10, 0}, hx{10, 0, 0}, hy{-5, 8.660254037844386, 0};
  for (const Row& r : {Row{"straight", {0.1, 0.1, 0.6}, {0.1, 0.1, 0.5}, x, y, 2.0},
                       Row{"across_the_edge", {0.98, 0.5, 0.5}, {0.02, 0.5, 0.5}, x, y, 0.4},
                       Row{"across_the_corner", {0.99, 0.99, 0.5}, {0.01, 0.01, 0.5}, x, y, std::sqrt(0.08)},
                       // in the 120-degree cell (0.6, 0.6) - (0, 0) is the short diagonal
                       Row{"hexagonal_diagonal", {0.6, 0.6, 0.5}, {0.0, 0.0, 0.5}, hx, hy, 4.0},
                       // in the cell (10, 0), (50, 1) the atoms 0.4 along vector 2 apart
                       // are 0.4 apart in y through the image two cells back along vector 1
                       Row{"long_thin_cell", {0.0, 0.4, 0.5}, {0.0, 0.0, 0.5}, x, {50, 1, 0}, 0.4}})
    EXPECT_NEAR(shiftscan::closest_distance(Rows{r.a}, Rows{r.b}, r.v1, r.v2, {0, 0, 20}), r.expected, 1e-12) << r.name;
  EXPECT_EQ(shiftscan::closest_distance(Rows{}, Rows{{0, 0, 0}}, x, y, {0, 0, 20}), std::numeric_limits<double>::infinity());
}

// A supercell of 5 x 3 x 20 Angstrom with the given counts.
poscar::Cell supercell_5x3x20(std::vector<std::int32_t> counts) {
  poscar::Cell s;
  s.scale = 1.0;
  s.L.v = {{{5.0, 0.0, 0.0}, {0.0, 3.0, 0.0}, {0.0, 0.0, 20.0}}};
  s.counts = std::move(counts);
  return s;
}

TEST(Fit, UnitCellVectorsMustRepeatTheAtoms) {
  // A 2 x 1 supercell of a two-species cell: X at 0 and 1/2, Y at 1/4 and 3/4.
  poscar::Cell s = supercell_5x3x20({2, 2});
  s.frac = {{0.0, 0.0, 0.5}, {0.5, 0.0, 0.5}, {0.25, 0.3, 0.5}, {0.75, 0.3, 0.5}};
  struct Row {
    const char* name;
    IMat2 p;
    bool fits;
  };
  for (const Row& r : {Row{"its_matrix", {2, 0, 0, 1}, true},
                       Row{"identity", {1, 0, 0, 1}, true},
                       Row{"axes_exchanged", {1, 0, 0, 2}, false},
                       Row{"too_fine", {4, 0, 0, 1}, false}}) {
    auto l = shiftscan::unit_lattice(r.p);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(shiftscan::repeats_atoms(s, *l), r.fits) << r.name;
  }
  // Moving an atom of the wrong species onto the image breaks the fit.
  poscar::Cell swapped = s;
  std::swap(swapped.frac[1], swapped.frac[2]);
  EXPECT_FALSE(shiftscan::repeats_atoms(swapped, *shiftscan::unit_lattice({2, 0, 0, 1})));
}

// The tolerance is 1e-5 of the supercell's narrowest width, in Angstrom: in
// the 5 x 3 x 20 cell 3e-5 Angstrom, which holds an image 0.5e-5 of vector 1
// off (2.5e-5 Angstrom) and not one 2e-5 off, as 1e-5 in fractions did.
TEST(Fit, ToleranceOfTheNarrowestWidth) {
  poscar::Cell s = supercell_5x3x20({2});
  const auto l = shiftscan::unit_lattice({2, 0, 0, 1});
  ASSERT_TRUE(l.has_value());
  const struct {
    const char* name;
    double off;
    bool fits;
  } rows[] = {{"exact", 0.0, true}, {"0.5e-5 off", 0.5e-5, true}, {"2e-5 off", 2e-5, false}};
  for (const auto& r : rows) {
    s.frac = {{0.0, 0.0, 0.5}, {0.5 + r.off, 0.0, 0.5}};
    EXPECT_EQ(shiftscan::repeats_atoms(s, *l), r.fits) << r.name;
  }
  lattice::LatticeMatrix S = s.L;
  EXPECT_DOUBLE_EQ(shiftscan::fit_tolerance(S), 3e-5);
  S.v[2] = {0.0, 0.0, 2.0};  // a cell lower than it is wide: its height
  EXPECT_DOUBLE_EQ(shiftscan::fit_tolerance(S), 2e-5);
}

}  // namespace
