// The stacking geometry of plystak: layers moved to their new origins,
// heights, thicknesses, the combined cell height, the shift of layer A and
// the third coordinates written. Written values are compared as POSCAR
// shows them (F16.12); the expected decimals are the worked values of the
// geometry (for instance 13.3 / 18.3 = 0.72677595628415...).
#include <gtest/gtest.h>

#include <algorithm>  // sort, max_element
#include <cmath>
#include <limits>
#include <random>  // tables of heights
#include <string>
#include <utility>  // gaps
#include <vector>

#include "edit.h"
#include "misfit.h"
#include "stacking.h"

namespace {

using poscar::Vec3;

// A value as a lattice or position record writes it, without the blanks.
std::string written(double v) {
  std::string out;
  textio::edit::fixed(out, v, 16, 12);
  return out.substr(out.find_first_not_of(' '));
}

struct StackCase {
  const char* name;
  std::vector<double> z_a, z_b;  // fractional heights in cells with c = 20
  Vec3 off_a, off_b;
  double vacuum, dist;
  const char *delta_a, *delta_b, *cell_c, *shift_a;
  std::vector<const char*> written_a, written_b;  // third coordinates in POSCAR
};

void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

class StackTable : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackTable, HeightsCellAndWrittenFractions) {
  const StackCase& c = GetParam();
  std::vector<Vec3> a;
  for (double f : c.z_a) a.push_back({0.0, 0.0, f});
  std::vector<Vec3> b;
  for (double f : c.z_b) b.push_back({0.0, 0.0, f});

  stacking::process_layer(a, c.off_a, 20.0);
  stacking::process_layer(b, c.off_b, 20.0);
  stacking::Stack s = stacking::stack_layers(c.vacuum, c.dist, stacking::height_range(a), stacking::height_range(b));
  EXPECT_EQ(written(s.DELTA_A), c.delta_a);
  EXPECT_EQ(written(s.DELTA_B), c.delta_b);
  EXPECT_EQ(written(s.CELL_C), c.cell_c);
  EXPECT_EQ(written(s.SHIFT_A), c.shift_a);

  ASSERT_TRUE(stacking::to_stacked_fractions(a, b, s));
  ASSERT_EQ(a.size(), c.written_a.size());
  ASSERT_EQ(b.size(), c.written_b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(written(a[i][2]), c.written_a[i]) << "A row " << i;
  for (std::size_t i = 0; i < b.size(); ++i) EXPECT_EQ(written(b[i][2]), c.written_b[i]) << "B row " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, StackTable,
    ::testing::Values(
        // Two flat layers at half height: both at height 10, no thickness,
        // cell 15 + 3.3 = 18.3; A at 13.3 / 18.3, B at 10 / 18.3.
        StackCase{"flat", {0.5, 0.5}, {0.5}, {0, 0, 0}, {0, 0, 0}, 15.0, 3.3, "0.000000000000",
                  "0.000000000000", "18.300000000000", "3.300000000000",
                  {"0.726775956284", "0.726775956284"}, {"0.546448087432"}},
        // A's third origin value only moves A's heights before they are
        // measured from A's lowest atom: the same written values.
        StackCase{"a_origin_z_no_effect", {0.5, 0.5}, {0.5}, {0, 0, 0.3}, {0, 0, 0}, 15.0, 3.3, "0.000000000000",
                  "0.000000000000", "18.300000000000", "9.300000000000",
                  {"0.726775956284", "0.726775956284"}, {"0.546448087432"}},
        // B's third origin value moves both layers: B to 0, A to 3.3 / 18.3.
        StackCase{"b_origin_z_moves_both", {0.5}, {0.5, 0.5}, {0, 0, 0}, {0, 0, 0.5}, 15.0, 3.3, "0.000000000000",
                  "0.000000000000", "18.300000000000", "-6.700000000000", {"0.180327868852"},
                  {"0.000000000000", "0.000000000000"}},
        // A thick lower layer (MoS2-like: 8.44, 10, 11.56 in any order):
        // thickness 3.12, cell 21.42, A's lowest 3.3 above B's highest:
        // A at 14.86 / 21.42, B at 10, 8.44 and 11.56 over 21.42.
        StackCase{"thick_lower_layer", {0.5}, {0.5, 0.422, 0.578, 0.422}, {0, 0, 0}, {0, 0, 0}, 15.0, 3.3,
                  "0.000000000000", "3.120000000000", "21.420000000000", "4.860000000000", {"0.693744164332"},
                  {"0.466853408030", "0.394024276377", "0.539682539683", "0.394024276377"}},
        // A thick upper layer: cell 15 + 3.3 + 2 = 20.3; A's lowest atom
        // (height 9) comes to 10 + 3.3, its highest to 15.3; B at 10.
        StackCase{"thick_upper_layer", {0.55, 0.45}, {0.5}, {0, 0, 0}, {0, 0, 0}, 15.0, 3.3, "2.000000000000",
                  "0.000000000000", "20.300000000000", "4.300000000000", {"0.753694581281", "0.655172413793"},
                  {"0.492610837438"}},
        // Negative values are used as typed: vacuum -1 and distance -2.
        StackCase{"negative_vacuum_and_distance", {0.5}, {0.5}, {0, 0, 0}, {0, 0, 0}, -1.0, -2.0, "0.000000000000",
                  "0.000000000000", "-3.000000000000", "-2.000000000000", {"-2.666666666667"},
                  {"-3.333333333333"}}),
    [](const auto& info) { return std::string(info.param.name); });

// In-plane coordinates stay fractional and are not wrapped into [0, 1):
// an origin at (0.5, 0.5) takes an atom at (0, 0) to (-0.5, -0.5).
TEST(ProcessLayer, InPlaneShiftedNotWrappedNorScaled) {
  std::vector<Vec3> pos{{0.0, 0.0, 0.5}, {0.75, 0.25, 0.25}, {1.25, -0.5, 0.0}};
  stacking::process_layer(pos, {0.5, 0.5, 0.0}, 20.0);
  EXPECT_EQ(pos[0][0], -0.5);
  EXPECT_EQ(pos[0][1], -0.5);
  EXPECT_EQ(pos[1][0], 0.25);
  EXPECT_EQ(pos[1][1], -0.25);
  EXPECT_EQ(pos[2][0], 0.75);
  EXPECT_EQ(pos[2][1], -1.0);
  // Column 3 becomes a height: (z - 0) times the z of vector 3.
  EXPECT_EQ(pos[0][2], 10.0);
  EXPECT_EQ(pos[1][2], 5.0);
  EXPECT_EQ(pos[2][2], 0.0);
  EXPECT_EQ(written(pos[0][0]), "-0.500000000000");
}

// The origin's third value is subtracted before the multiplication.
TEST(ProcessLayer, OriginHeightSubtractedBeforeScaling) {
  std::vector<Vec3> pos{{0.0, 0.0, 0.75}};
  stacking::process_layer(pos, {0.0, 0.0, 0.25}, 8.0);
  EXPECT_EQ(pos[0][2], 4.0);  // (0.75 - 0.25) * 8, not 0.75 * 8 - 0.25
}

TEST(HeightRange, ExtremesWhateverTheOrder) {
  std::vector<Vec3> pos{{0, 0, 3.0}, {0, 0, -1.0}, {0, 0, 7.0}, {0, 0, -1.0}, {0, 0, 2.0}};
  auto r = stacking::height_range(pos);
  EXPECT_EQ(r.lowest, -1.0);
  EXPECT_EQ(r.highest, 7.0);
  const std::vector<Vec3> single{{0, 0, 4.5}};
  auto one = stacking::height_range(single);
  EXPECT_EQ(one.lowest, 4.5);
  EXPECT_EQ(one.highest, 4.5);
}

// A leaning vector 3 (a cell cut from a monoclinic stacking, a relaxed
// cell): the rows, moved by the lean, must stand over the same points of
// the plane in a cell whose vector 3 is along z, origin included.
TEST(StandUpright, SamePointsOfThePlane) {
  struct Case {
    const char* name;
    lattice::LatticeMatrix AL;
  };
  const double h = 2.130422493309719;  // y of graphene's vector 2
  for (const Case& c : {Case{"hexagonal, leaning along x and y", {{{{2.46, 0, 0}, {-1.23, h, 0}, {4.0, 2.0, 20.0}}}}},
                        Case{"rectangular, leaning along vector 1 only", {{{{3.31, 0, 0}, {0, 4.38, 0}, {1.5, 0, 18.0}}}}},
                        Case{"turned cell, leaning backwards", {{{{1.7, 1.2, 0}, {-0.9, 2.5, 0}, {-2.2, -0.4, 25.0}}}}}}) {
    std::vector<Vec3> pos{{0.0, 0.0, 0.5}, {1.0 / 3, 2.0 / 3, 0.578}, {0.75, -0.25, 0.421}, {0.2, 0.9, 1.01}};
    Vec3 off{0.1, 0.2, 0.3};
    // Cartesian x, y of each row relative to the origin, in the leaning cell.
    auto in_plane = [&](const Vec3& f, bool upright, int k) {
      double v = f[0] * c.AL.v[0][k] + f[1] * c.AL.v[1][k];
      return upright ? v : v + f[2] * c.AL.v[2][k];
    };
    std::vector<Vec3> moved = pos;
    Vec3 origin = off;
    stacking::stand_upright(moved, origin, stacking::lean_of_vector3(c.AL));
    for (std::size_t i = 0; i < pos.size(); ++i)
      for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(in_plane(moved[i], true, k), in_plane(pos[i], false, k), 1e-12) << c.name << " row " << i;
        EXPECT_EQ(moved[i][2], pos[i][2]) << c.name << ": heights stay";
      }
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(in_plane(origin, true, k), in_plane(off, false, k), 1e-12) << c.name;
  }
}

// An upright vector 3, or an in-plane cell of no area, changes nothing, not
// even the sign of a zero (POSCAR shows -0.000000000000).
TEST(StandUpright, UprightOrDegenerateCellsUnchanged) {
  struct Case {
    const char* name;
    lattice::LatticeMatrix AL;
  };
  for (const Case& c : {Case{"upright", {{{{2.46, 0, 0}, {-1.23, 2.13, 0}, {0, 0, 20.0}}}}},
                        Case{"vectors 1 and 2 in one line", {{{{2.0, 0, 0}, {4.0, 0, 0}, {1.0, 1.0, 20.0}}}}}}) {
    auto lean = stacking::lean_of_vector3(c.AL);
    EXPECT_EQ(lean[0], 0.0) << c.name;
    EXPECT_EQ(lean[1], 0.0) << c.name;
    std::vector<Vec3> pos{{-0.0, 0.25, 0.5}};
    Vec3 off{-0.0, 0.0, 0.5};
    stacking::stand_upright(pos, off, lean);
    EXPECT_TRUE(std::signbit(pos[0][0])) << c.name;
    EXPECT_TRUE(std::signbit(off[0])) << c.name;
    EXPECT_EQ(pos[0][1], 0.25) << c.name;
  }
}

// A cell height of 0 gives values that cannot be written: reported, so the
// program refuses instead of writing Infinity or NaN into POSCAR.
TEST(StackedFractions, NonFiniteReported) {
  struct Case {
    const char* name;
    double cell_c;
    Vec3 a_row;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c : {Case{"zero_height", 0.0, {0, 0, 1.0}}, Case{"infinite_x", 10.0, {inf, 0, 1.0}},
                        Case{"nan_y", 10.0, {0, nan, 1.0}}}) {
    std::vector<Vec3> a{c.a_row}, b{{0, 0, 1.0}};
    stacking::Stack s{0.0, 0.0, c.cell_c, 0.0};
    EXPECT_FALSE(stacking::to_stacked_fractions(a, b, s)) << c.name;
  }
  std::vector<Vec3> a{{0.25, -0.5, 4.0}}, b{{0.5, 0.5, 2.0}};
  stacking::Stack s{0.0, 0.0, 10.0, 1.0};
  ASSERT_TRUE(stacking::to_stacked_fractions(a, b, s));
  EXPECT_EQ(a[0][0], 0.25);
  EXPECT_EQ(a[0][1], -0.5);
  EXPECT_EQ(a[0][2], 0.5);  // (4 + 1) / 10: the shift added before the division
  EXPECT_EQ(b[0][2], 0.2);
}

}  // namespace

namespace {

// ---- a layer made whole along vector 3 ---------------------------------

struct ContiguousRow {
  const char* name;
  std::vector<double> z;         // fractional z as read, in file order
  std::vector<double> expected;  // after make_contiguous, same order
};

TEST(MakeContiguous, LayersAcrossTheCellFaceBecomeWhole) {
  const ContiguousRow rows[] = {
      {"flat layer in the middle: unchanged", {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}},
      {"thick layer in the middle: unchanged", {0.422, 0.5, 0.578}, {0.422, 0.5, 0.578}},
      {"relaxed flat layer at the face", {0.00001, 0.99999, 0.00002}, {1.00001, 0.99999, 1.00002}},
      {"centred on z = 0, any order", {0.078, 0.0, 0.922, 0.0}, {1.078, 1.0, 0.922, 1.0}},
      {"one atom: unchanged", {0.9}, {0.9}},
      // across the face as large as the largest inner gap: unchanged
      {"wrap gap equal to the inner gap", {0.25, 0.75}, {0.25, 0.75}},
      // two equal inner gaps larger than the wrap gap: the lower one
      {"equal inner gaps: the lowest moves", {0.125, 0.4375, 0.5625, 0.875}, {1.125, 0.4375, 0.5625, 0.875}},
      {"equal values below the gap all move", {0.02, 0.02, 0.98}, {1.02, 1.02, 0.98}},
  };
  for (const auto& r : rows) {
    std::vector<Vec3> pos;
    for (double z : r.z) pos.push_back({0.25, 0.5, z});
    stacking::make_contiguous(pos);
    ASSERT_EQ(pos.size(), r.expected.size()) << r.name;
    for (std::size_t i = 0; i < pos.size(); ++i) {
      EXPECT_EQ(pos[i][2], r.expected[i]) << r.name << ", atom " << i;
      EXPECT_EQ(pos[i][0], 0.25) << r.name;
    }
  }
}

// The rule as it reads, over every height sorted (duplicates and all): the
// gaps between neighbours, the first of the largest, the gap around the
// period; what the distinct heights of make_contiguous must decide alike.
void contiguous_by_full_sort(std::vector<Vec3>& pos) {
  std::vector<double> z;
  for (const auto& p : pos) z.push_back(p[2]);
  std::sort(z.begin(), z.end());
  std::vector<std::pair<double, double>> gaps;  // (size, the height below it)
  for (std::size_t i = 0; i + 1 < z.size(); ++i) gaps.emplace_back(z[i + 1] - z[i], z[i]);
  if (gaps.empty()) return;
  const auto widest = std::max_element(gaps.begin(), gaps.end(),
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
  if ((z.front() + 1.0) - z.back() >= widest->first) return;
  for (auto& p : pos)
    if (p[2] <= widest->second) p[2] += 1.0;
}

// Tables of a few heights repeated (a grown supercell) and of many, near
// the face and in the middle, equal gaps included: the same result as the
// rule over every height.
TEST(MakeContiguous, DistinctHeightsDecideAsAllHeights) {
  std::mt19937_64 rng(12);
  for (int trial = 0; trial < 2000; ++trial) {
    const std::size_t kinds = 1 + rng() % 20;  // a few (<= 8) or more
    std::vector<double> heights;
    for (std::size_t k = 0; k < kinds; ++k) {
      const int choice = static_cast<int>(rng() % 4);
      double h = static_cast<double>(rng() % 1000) / 1000.0;         // on a grid: equal gaps
      if (choice == 1) h = static_cast<double>(rng() % 1000) / 1e5;   // just above the face
      if (choice == 2) h = 1.0 - static_cast<double>(rng() % 1000) / 1e5;  // just below it
      heights.push_back(h);
    }
    std::vector<Vec3> pos;
    const std::size_t atoms = 1 + rng() % 60;
    for (std::size_t i = 0; i < atoms; ++i) pos.push_back({0.0, 0.0, heights[rng() % kinds]});
    std::vector<Vec3> expected = pos;
    contiguous_by_full_sort(expected);
    stacking::make_contiguous(pos);
    for (std::size_t i = 0; i < pos.size(); ++i)
      ASSERT_EQ(pos[i][2], expected[i][2]) << "trial " << trial << ", atom " << i;
  }
}

// ---- long tables, shared out among threads ---------------------------------

// Enough rows for every thread the machine offers to take slices of them.
constexpr std::size_t kLongTable = 300001;

// The range as one pass over the table finds it, from its first row.
stacking::HeightRange range_in_one_pass(const std::vector<Vec3>& pos) {
  stacking::HeightRange r{pos.front()[2], pos.front()[2]};
  for (const auto& p : pos) {
    if (p[2] < r.lowest) r.lowest = p[2];
    if (p[2] > r.highest) r.highest = p[2];
  }
  return r;
}

bool same_value(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

TEST(LongTables, HeightRangeAsOnePass) {
  std::mt19937_64 rng(5);
  const struct {
    const char* name;
    double (*height)(std::size_t i, std::mt19937_64& rng);
  } rows[] = {
      {"random heights", [](std::size_t, std::mt19937_64& g) { return static_cast<double>(g() % 100000) / 1e5; }},
      {"NaN first row", [](std::size_t i, std::mt19937_64& g) {
         return i == 0 ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(g() % 1000);
       }},
      // the extremes right after a run of NaN that a slice starts inside
      {"NaN over the first half after a number", [](std::size_t i, std::mt19937_64& g) {
         constexpr std::size_t end = kLongTable / 2 + 7;
         if (i > 0 && i < end) return std::numeric_limits<double>::quiet_NaN();
         if (i == end || i == end + 1) return i == end ? -1e9 : 1e9;
         return static_cast<double>(g() % 1000) - 500.0;
       }},
      {"signed zeros: the first of equal values", [](std::size_t i, std::mt19937_64&) { return i % 3 == 1 ? -0.0 : 0.0; }},
      {"negative zero first", [](std::size_t i, std::mt19937_64&) { return i % 2 == 0 ? -0.0 : 0.0; }},
      {"extremes in the last row", [](std::size_t i, std::mt19937_64&) {
         return i + 1 == kLongTable ? 1e300 : (i + 2 == kLongTable ? -1e300 : 1.0);
       }},
  };
  for (const auto& r : rows) {
    std::vector<Vec3> pos(kLongTable);
    for (std::size_t i = 0; i < pos.size(); ++i) pos[i] = {0.0, 0.0, r.height(i, rng)};
    const auto want = range_in_one_pass(pos);
    const auto got = stacking::height_range(pos);
    EXPECT_TRUE(same_value(got.lowest, want.lowest)) << r.name << ": " << got.lowest << " for " << want.lowest;
    EXPECT_TRUE(same_value(got.highest, want.highest)) << r.name << ": " << got.highest << " for " << want.highest;
  }
}

TEST(LongTables, ContiguousAsTheRuleOverEveryHeight) {
  const struct {
    const char* name;
    std::vector<double> heights;  // row i takes heights[i * size / rows]: each part of the table its own
  } rows[] = {
      {"few heights across the face", {0.01, 0.99, 0.02, 0.98}},
      // 4 heights in each quarter, 16 in all: few in every slice, many together
      {"few in each slice, many in all",
       {0.01, 0.02, 0.03, 0.04, 0.97, 0.96, 0.95, 0.94, 0.05, 0.06, 0.07, 0.08, 0.93, 0.92, 0.91, 0.9}},
      {"one flat layer", {0.5}},
  };
  for (const auto& r : rows) {
    std::vector<Vec3> pos(kLongTable);
    const std::size_t per_part = (kLongTable + r.heights.size() - 1) / r.heights.size();
    for (std::size_t i = 0; i < pos.size(); ++i) {
      const std::size_t part = i / per_part;
      // inside its part, a row takes one of the part's four neighbours in turn
      const std::size_t k = part / 4 * 4 + (i % 4);
      pos[i] = {0.25, 0.5, r.heights[std::min(k, r.heights.size() - 1)]};
    }
    std::vector<Vec3> want = pos;
    contiguous_by_full_sort(want);
    stacking::make_contiguous(pos);
    for (std::size_t i = 0; i < pos.size(); ++i) ASSERT_EQ(pos[i][2], want[i][2]) << r.name << ", row " << i;
  }
  std::vector<Vec3> with_nan(kLongTable, Vec3{0.0, 0.0, 0.99});
  with_nan.front()[2] = 0.01;
  with_nan.back()[2] = std::numeric_limits<double>::infinity();
  stacking::make_contiguous(with_nan);
  EXPECT_EQ(with_nan.front()[2], 0.01) << "a non-finite last row leaves the table as it is";
}

TEST(LongTables, EveryRowPlacedAndANonFiniteOneFound) {
  std::vector<Vec3> a(kLongTable), b(kLongTable);
  for (std::size_t i = 0; i < kLongTable; ++i) {
    a[i] = {0.001 * static_cast<double>(i % 1000), 0.5, 0.1 + 1e-6 * static_cast<double>(i % 777)};
    b[i] = {0.25, 0.002 * static_cast<double>(i % 500), 0.2 + 1e-6 * static_cast<double>(i % 555)};
  }
  const stacking::Stack st{1.0, 1.0, 18.3, 3.7};
  std::vector<Vec3> a2 = a, b2 = b;
  ASSERT_TRUE(stacking::to_stacked_fractions(a2, b2, st));
  for (std::size_t i = 0; i < kLongTable; ++i) {
    ASSERT_EQ(a2[i][2], (a[i][2] + st.SHIFT_A) / st.CELL_C) << "A row " << i;
    ASSERT_EQ(b2[i][2], b[i][2] / st.CELL_C) << "B row " << i;
    ASSERT_EQ(a2[i][0], a[i][0]);
  }
  for (std::size_t at : {std::size_t{0}, kLongTable / 2, kLongTable - 1}) {
    std::vector<Vec3> a3 = a, b3 = b;
    b3[at][0] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(stacking::to_stacked_fractions(a3, b3, st)) << "B row " << at;
    a3 = a, b3 = b;
    a3[at][1] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(stacking::to_stacked_fractions(a3, b3, st)) << "A row " << at;
  }
  std::vector<Vec3> moved = a;
  stacking::process_layer(moved, {0.125, 0.25, 0.0625}, 20.0);
  for (std::size_t i = 0; i < kLongTable; ++i)
    ASSERT_EQ(moved[i][2], (a[i][2] - 0.0625) * 20.0) << "row " << i;
}

TEST(MakeContiguous, NonFiniteHeightLeavesTheTableAsItIs) {
  std::vector<Vec3> pos{{0, 0, 0.01}, {0, 0, std::numeric_limits<double>::quiet_NaN()}, {0, 0, 0.99}};
  stacking::make_contiguous(pos);
  EXPECT_EQ(pos[0][2], 0.01);
  EXPECT_TRUE(std::isnan(pos[1][2]));
  EXPECT_EQ(pos[2][2], 0.99);
}

}  // namespace

namespace {

// ---- the misfit warnings ------------------------------------------------

lattice::LatticeMatrix in_plane(double x1, double y1, double x2, double y2) {
  lattice::LatticeMatrix L;
  L.v[0] = {x1, y1, 0.0};
  L.v[1] = {x2, y2, 0.0};
  L.v[2] = {0.0, 0.0, 20.0};
  return L;
}

struct MisfitRow {
  const char* name;
  lattice::LatticeMatrix a, b;
  std::vector<std::string> lines;  // each expected line, in order
};

TEST(MisfitWarnings, PrincipalStrainsHandednessAndAngle) {
  const double h = std::sqrt(3.0) / 2.0;
  const std::string cause = "; supercells not built by cellgrow --pair, or cells of different shapes?";
  const MisfitRow rows[] = {
      {"equal cells: none", in_plane(2.46, 0, -1.23, 2.46 * h), in_plane(2.46, 0, -1.23, 2.46 * h), {}},
      {"3 % mismatch: none", in_plane(6.508548225219, 0, -3.254274112609, 5.636568104796),
       in_plane(6.32, 0, -3.16, 5.473280551918), {}},
      {"one cell turned by 20 degrees: a 1.5 % shrink, none",
       in_plane(3.0, 0, -1.5, 3.0 * h),
       in_plane(3.0 * std::cos(0.3490658503988659), 3.0 * std::sin(0.3490658503988659),
                3.0 * std::cos(0.3490658503988659 + 2.0943951023931953),
                3.0 * std::sin(0.3490658503988659 + 2.0943951023931953)),
       {}},
      {"graphene 2 over 3: both layers, equal strains",
       in_plane(2.0, 0, -1.0, 2.0 * h), in_plane(3.0, 0, -1.5, 3.0 * h),
       {"plystak: warning: layer A (SUPERCELL_A.vasp) has principal strains +25.00 % and +25.00 % in the written "
        "cell, its vector 1 lies 0.00 degrees from the other layer's" + cause,
        "plystak: warning: layer B (SUPERCELL_B.vasp) has principal strains -16.67 % and -16.67 % in the written "
        "cell, its vector 1 lies 0.00 degrees from the other layer's" + cause}},
      {"a square cell over a 2 x 1 one: stretch and squeeze of one layer",
       in_plane(4.0, 0, 0, 4.0), in_plane(4.0, 0, 0, 2.0),
       {"plystak: warning: layer A (SUPERCELL_A.vasp) has principal strains +0.00 % and -25.00 % in the written "
        "cell, its vector 1 lies 0.00 degrees from the other layer's" + cause,
        "plystak: warning: layer B (SUPERCELL_B.vasp) has principal strains +50.00 % and +0.00 % in the written "
        "cell, its vector 1 lies 0.00 degrees from the other layer's" + cause}},
      {"vectors 1 90 degrees apart", in_plane(2.0, 0, 0, 2.0), in_plane(0, 2.0, -2.0, 0),
       {"plystak: warning: layer A (SUPERCELL_A.vasp) has principal strains -29.29 % and -29.29 % in the written "
        "cell, its vector 1 lies 90.00 degrees from the other layer's" + cause,
        "plystak: warning: layer B (SUPERCELL_B.vasp) has principal strains -29.29 % and -29.29 % in the written "
        "cell, its vector 1 lies 90.00 degrees from the other layer's" + cause}},
      {"opposite handedness, same lengths", in_plane(2.0, 0, 0, 2.0), in_plane(2.0, 0, 0, -2.0),
       {"plystak: warning: layer A (SUPERCELL_A.vasp) has principal strains +0.00 % and -100.00 % in the written "
        "cell, its vector 1 lies 0.00 degrees from the other layer's, and the two in-plane cells have opposite "
        "handedness" + cause,
        "plystak: warning: layer B (SUPERCELL_B.vasp) has principal strains +0.00 % and -100.00 % in the written "
        "cell, its vector 1 lies 0.00 degrees from the other layer's, and the two in-plane cells have opposite "
        "handedness" + cause}},
  };
  for (const auto& r : rows) {
    auto mean = stacking::mean_cell(r.a, r.b);
    auto lines = misfit::misfit_warnings("plystak", {"A", "SUPERCELL_A.vasp", r.a}, {"B", "SUPERCELL_B.vasp", r.b}, mean);
    EXPECT_EQ(lines, r.lines) << r.name;
  }
}

}  // namespace

namespace {

// A layer whose vectors 1 and 2 leave the xy plane (a cell turned with its
// vacuum along y) is named; relaxation noise in z is not.
TEST(PlaneWarning, VectorsOutOfTheXyPlane) {
  struct Row {
    const char* name;
    lattice::LatticeMatrix cell;
    std::string line;  // empty: no warning
  };
  const std::string tail = " Ang, so the layer is not in the xy plane; the stack needs vectors 1 and 2 in the xy "
                           "plane and vector 3 along z (turn the cell)";
  const std::vector<Row> rows{
      {"in the plane", {{{{2.46, 0, 0}, {-1.23, 2.130422, 0}, {0, 0, 20}}}}, ""},
      {"z noise of a relaxation", {{{{2.46, 0, 1e-4}, {-1.23, 2.130422, -2e-4}, {0, 0, 20}}}}, ""},
      {"vacuum along y", {{{{2.46, 0, 0}, {-1.23, 0, 2.130422}, {0, -20, 0}}}},
       "plystak: warning: layer A (SUPERCELL_A.vasp): vectors 1 and 2 have z parts 0.000000 and 2.130422" + tail},
      {"plane tilted by 1 degree", {{{{2.46, 0, 0.0429}, {-1.23, 2.130422, 0}, {0, 0, 20}}}},
       "plystak: warning: layer A (SUPERCELL_A.vasp): vectors 1 and 2 have z parts 0.042900 and 0.000000" + tail},
  };
  for (const auto& r : rows) EXPECT_EQ(misfit::plane_warning("plystak", {"A", "SUPERCELL_A.vasp", r.cell}), r.line) << r.name;
}

}  // namespace
