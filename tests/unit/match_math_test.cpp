// latticefit's match arithmetic: strains and twists of a deformation, the
// cell that plystak builds, exact keys, multiples, and the symmetry of a
// layer read from its atoms, and a centring as its fraction. Oracles: closed forms worked by hand (lengths
// of hexagonal supercells, rotations), and point groups known for each layer.
#include <gtest/gtest.h>

#include <cmath>   // sqrt, cos, sin
#include <string>
#include <vector>

#include "centring.h"
#include "equivalence.h"
#include "lattice2d.h"
#include "layer.h"
#include "strain.h"
#include "symmetry.h"
#include "layer_fixtures.h"

namespace {

using latticefit::Correspondence;
using latticefit::IMat2;
using latticefit::Mat2;

constexpr double kPi = 3.14159265358979323846;
const double kRoot3 = std::sqrt(3.0);

using latticefit_fixtures::hexagonal;

Mat2 turned(const Mat2& m, double deg) {
  const double c = std::cos(deg * kPi / 180.0), s = std::sin(deg * kPi / 180.0);
  return {c * m.a - s * m.b, s * m.a + c * m.b, c * m.c - s * m.d, s * m.c + c * m.d};
}

Mat2 stretched(const Mat2& m, double fx, double fy) { return {m.a * fx, m.b * fy, m.c * fx, m.d * fy}; }

struct StrainRow {
  const char* what;
  Mat2 u, v;  // rows of A's and B's supercells
  double e1, e2, twist;
};

TEST(Strain, PrincipalStrainsAndTwist) {
  const Mat2 h = hexagonal(2.46);
  // graphene sqrt7 (2, 3 / -3, -1) on MoS2 2 x 2: |LA / LB - 1| of the lengths.
  const Mat2 gr7 = latticefit::apply({2, 3, -3, -1}, h), mos2 = latticefit::apply({2, 2, -2, 0}, hexagonal(3.16));
  const double ratio7 = 2.46 * std::sqrt(7.0) / (2 * 3.16) - 1.0;
  const StrainRow rows[] = {
      {"identity", h, h, 0.0, 0.0, 0.0},
      {"B turned by -10 degrees", h, turned(h, -10.0), 0.0, 0.0, 10.0},
      {"B turned by 150 degrees", h, turned(h, 150.0), 0.0, 0.0, -150.0},
      {"isotropic 3 %", stretched(h, 1.03, 1.03), h, 0.03, 0.03, 0.0},
      {"2 % along x, -1 % along y", stretched(h, 1.02, 0.99), h, 0.02, -0.01, 0.0},
      {"graphene sqrt7 on MoS2 2x2", gr7, mos2, ratio7, ratio7, 19.106605350869096},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const auto s = lattice::strain(latticefit::deformation(r.u, r.v));
    EXPECT_NEAR(s.e1, r.e1, 1e-13);
    EXPECT_NEAR(s.e2, r.e2, 1e-13);
    EXPECT_NEAR(latticefit::twist_deg(latticefit::deformation(r.u, r.v)), r.twist, 1e-11);
    EXPECT_NEAR(latticefit::mismatch(s), std::fmax(r.e1, -r.e2), 1e-13);
  }
}

TEST(Strain, BiotInTheFrameOfVector1) {
  // B stretched by 2 % along x and -1 % along y onto A (and turned first, in
  // two rows, which must not matter), seen from vector 1 of A along x
  // (exx = 2 %), along y (exx = -1 %) and at 45 degrees (tensor shear -1.5 %).
  const Mat2 sq{1.0, 0.0, 0.0, 1.0}, u = stretched(sq, 1.02, 0.99);
  struct Row {
    Mat2 v;
    latticefit::Vec2 u1;
    double exx, eyy, exy;
  } rows[] = {{sq, {1.0, 0.0}, 0.02, -0.01, 0.0},
              {sq, {0.0, 2.0}, -0.01, 0.02, 0.0},
              {sq, {1.0, 1.0}, 0.005, 0.005, -0.015},
              {turned(sq, -30.0), {1.0, 0.0}, 0.02, -0.01, 0.0},
              {turned(sq, 75.0), {-1.0, -1.0}, 0.005, 0.005, -0.015}};
  for (const auto& r : rows) {
    const auto b = latticefit::biot_strain(latticefit::deformation(u, r.v), r.u1);
    EXPECT_NEAR(b.exx, r.exx, 1e-13);
    EXPECT_NEAR(b.eyy, r.eyy, 1e-13);
    EXPECT_NEAR(b.exy, r.exy, 1e-13);
  }
}

TEST(StackedCell, MeanOfTheStandardCells) {
  // Two squares of sides 1.0 and 1.1 at 30 degrees: plystak's mean has side
  // 1.05, each layer strained isotropically, and the twist stays 30 degrees.
  const Mat2 a{1.0, 0.0, 0.0, 1.0}, b = turned(Mat2{1.1, 0.0, 0.0, 1.1}, -30.0);
  const auto s = latticefit::stacked_cell(a, b);
  EXPECT_NEAR(s.mean.a, 1.05, 1e-15);
  EXPECT_NEAR(s.mean.d, 1.05, 1e-15);
  EXPECT_NEAR(s.layer_a.e1, 0.05, 1e-14);
  EXPECT_NEAR(s.layer_a.e2, 0.05, 1e-14);
  EXPECT_NEAR(s.layer_b.e1, 1.05 / 1.1 - 1.0, 1e-14);
  EXPECT_NEAR(s.layer_b.e2, 1.05 / 1.1 - 1.0, 1e-14);
  EXPECT_NEAR(s.twist_deg, 30.0, 1e-12);
}

TEST(StackedCell, TwistIsTheRotationOfEachLayerOntoTheMean) {
  // Unstrained: an oblique supercell and the same turned by 20 degrees.
  const Mat2 v{3.0, 0.4, 1.0, 2.5};
  EXPECT_NEAR(latticefit::stacked_cell(turned(v, 20.0), v).twist_deg, 20.0, 1e-12);
  // Sheared: A's unit square on B's (1, 0), (t, 1). The mean (1, 0),
  // (t/2, 1) shears A by t/2 and B by -t/2, whose polar rotations are
  // -atan(t/4) and atan(t/4): B is turned 2 atan(t/4) against A, although
  // the two vectors 1 stay along x.
  const double t = 0.4;
  const auto s = latticefit::stacked_cell(Mat2{1.0, 0.0, 0.0, 1.0}, Mat2{1.0, 0.0, t, 1.0});
  EXPECT_NEAR(s.twist_deg, 2.0 * std::atan(t / 4.0) * 180.0 / kPi, 1e-12);
}

TEST(Keys, BasisChangesShareAKeyOtherPairingsDoNot) {
  const Correspondence c{{2, 3, -3, -1}, {2, 2, -2, 0}};
  const IMat2 changes[] = {{1, 0, 0, 1}, {0, -1, 1, 0}, {1, 1, 0, 1}, {2, 1, 1, 1}, {5, -3, -3, 2}};
  for (const auto& w : changes)
    EXPECT_EQ(latticefit::basis_key({latticefit::mul(w, c.pa), latticefit::mul(w, c.pb)}), latticefit::basis_key(c));
  // B's rows paired the other way round: another correspondence.
  EXPECT_NE(latticefit::basis_key({c.pa, {-2, 0, 2, 2}}), latticefit::basis_key(c));
  // Only A's basis changed: another correspondence too.
  EXPECT_NE(latticefit::basis_key({latticefit::mul(IMat2{1, 1, 0, 1}, c.pa), c.pb}), latticefit::basis_key(c));
}

TEST(Multiples, GcdOfTheMinorsNotOfTheEntries) {
  struct Row {
    const char* what;
    Correspondence c;
    bool multiple;
  } rows[] = {
      {"7:4 itself", {{2, 3, -3, -1}, {2, 2, -2, 0}}, false},
      {"twice 7:4", {{4, 6, -6, -2}, {4, 4, -4, 0}}, true},
      {"(1, 1 / 0, 2) times 1:1 with entries of gcd 1", {{1, 1, 0, 2}, {1, 1, 0, 2}}, true},
      {"3 x 1 on 1 x 3: no smaller match", {{3, 0, 0, 1}, {1, 0, 0, 3}}, false},
      {"2 x 2 on 2 x 2", {{2, 0, 0, 2}, {2, 0, 0, 2}}, true},
      {"(1, 1 / 0, 2) on (1, 0 / 0, 2): (1, 1 / 0, 2) times a 1:1 match", {{1, 1, 0, 2}, {1, 0, 0, 2}}, true},
      {"(1, 1 / 0, 2) on (2, 0 / 0, 1)", {{1, 1, 0, 2}, {2, 0, 0, 1}}, false},
  };
  for (const auto& r : rows) EXPECT_EQ(latticefit::is_multiple(r.c), r.multiple) << r.what;
}

using latticefit_fixtures::layer;

// An n x n supercell of graphene as one cell of 2 n^2 atoms.
latticefit::Layer supercell(int n) {
  std::vector<latticefit::Atom> atoms;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (const auto& f : {std::pair{0.0, 0.0}, std::pair{1.0 / 3.0, 2.0 / 3.0}})
        atoms.push_back({0, 0.0, {(i + f.first) / n, (j + f.second) / n}});
  return layer(hexagonal(2.46 * n), {"C"}, atoms);
}

TEST(Symmetry, PointGroupsOfKnownLayers) {
  const double third = 1.0 / 3.0;
  struct Row {
    const char* what;
    latticefit::Layer l;
    std::size_t rotations, mirrors, centrings;
  } rows[] = {
      {"graphene", layer(hexagonal(2.46), {"C"}, {{0, 0.0, {0.0, 0.0}}, {0, 0.0, {third, 2 * third}}}), 6, 6, 0},
      {"hBN", layer(hexagonal(2.5), {"B", "N"}, {{0, 0.0, {0.0, 0.0}}, {1, 0.0, {third, 2 * third}}}), 3, 3, 0},
      {"MoS2", layer(hexagonal(3.16), {"Mo", "S"},
                     {{0, 0.0, {0.0, 0.0}}, {1, 1.56, {third, 2 * third}}, {1, -1.56, {third, 2 * third}}}),
       3, 3, 0},
      {"graphene given in a 60 degree basis",
       layer(Mat2{2.46, 0.0, 1.23, 1.23 * kRoot3}, {"C"}, {{0, 0.0, {0.0, 0.0}}, {0, 0.0, {third, third}}}), 6, 6, 0},
      {"black P", layer(Mat2{3.31, 0.0, 0.0, 4.38}, {"P"},
                        {{0, 0.47, {0.0, 0.08056}}, {0, -0.47, {0.0, 0.91944}}, {0, -0.47, {0.5, 0.58056}},
                         {0, 0.47, {0.5, 0.41944}}}),
       2, 2, 0},
      {"rectangular graphene (centred)",
       layer(Mat2{2.46, 0.0, 0.0, 4.26}, {"C"},
             {{0, 0.0, {0.0, 0.0}}, {0, 0.0, {0.5, 1.0 / 6}}, {0, 0.0, {0.5, 0.5}}, {0, 0.0, {0.0, 2 * third}}}),
       2, 2, 1},
      {"oblique, two species", layer(Mat2{2.7, 0.0, 0.9, 3.1}, {"X", "Y"}, {{0, 0.0, {0.0, 0.0}}, {1, 0.3, {0.3, 0.2}}}),
       1, 0, 0},
      {"one-atom oblique cell", layer(Mat2{2.7, 0.0, 0.9, 3.1}, {"X"}, {{0, 0.0, {0.0, 0.0}}}), 2, 0, 0},
      // vectors a1 and 4 a1 + a2: the operations are found over the reduced basis
      {"graphene given in a long, skewed basis",
       layer(Mat2{2.46, 0.0, 4 * 2.46 - 1.23, 1.23 * kRoot3}, {"C"}, {{0, 0.0, {0.0, 0.0}}, {0, 0.0, {2 * third, 2 * third}}}),
       6, 6, 0},
      {"a 12 x 12 graphene supercell given as the cell", supercell(12), 6, 6, 143},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const auto s = latticefit::find_symmetry(r.l, 0.01, false);
    EXPECT_EQ(s.rotations.size(), r.rotations);
    EXPECT_EQ(s.mirrors.size(), r.mirrors);
    EXPECT_EQ(latticefit::find_centrings(r.l, 0.01).size(), r.centrings);
    // Each operation keeps the metric: W G W^T = G.
    const auto g = [&](const IMat2& w) {
      const Mat2 m = latticefit::apply(w, r.l.basis);
      return std::vector<double>{latticefit::dot(latticefit::row1(m), latticefit::row1(m)),
                                 latticefit::dot(latticefit::row1(m), latticefit::row2(m)),
                                 latticefit::dot(latticefit::row2(m), latticefit::row2(m))};
    };
    const auto g0 = g({1, 0, 0, 1});
    for (const auto& w : s.rotations) {
      EXPECT_EQ(latticefit::det(w), 1);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(g(w)[k], g0[k], 1e-9);
    }
    for (const auto& w : s.mirrors) EXPECT_EQ(latticefit::det(w), -1);
    const auto only = latticefit::find_symmetry(r.l, 0.01, true);
    EXPECT_EQ(only.rotations.size(), 1u);
    EXPECT_TRUE(only.mirrors.empty());
  }
}

// A centring found from rounded coordinates is the fraction it stands for:
// the smallest denominator within the tolerance, else the nearest fraction
// whose denominator is the atoms' count.
TEST(Centring, TheFractionItStandsFor) {
  const double third = 1.0 / 3.0;
  const latticefit::Layer rect = layer(Mat2{2.46, 0.0, 0.0, 4.26}, {"C"},
                                       {{0, 0.0, {0.0, 0.0}}, {0, 0.0, {0.5, 1.0 / 6}}, {0, 0.0, {0.5, 0.5}},
                                        {0, 0.0, {0.0, 2 * third}}});
  std::vector<latticefit::Atom> rows;
  for (int k = 0; k < 5; ++k) rows.push_back({0, 0.0, {0.5, 0.1 + 0.2 * k}});
  std::vector<latticefit::Atom> root3;  // three repeats of two atoms, along (1/3, 2/3)
  for (int k = 0; k < 3; ++k)
    for (const double f : {0.0, 1.0 / 9})
      root3.push_back({0, 0.0, {k * third + f, 2 * k * third + 4 * f}});
  struct Row {
    const char* what;
    latticefit::Layer l;
    latticefit::Vec2 t;
    const char* text;
    latticefit::Vec2 value;
  } table[] = {
      {"centred rectangle", rect, {0.5000000000000001, 0.5}, "1/2, 1/2", {0.5, 0.5}},
      {"a part just below 0 brought to 1", layer(Mat2{3.0, 0.0, 0.0, 15.0}, {"C"}, rows), {1.0, 0.20000000000000004},
       "0, 1/5", {0.0, 0.2}},
      {"thirds", layer(hexagonal(4.26), {"C"}, root3), {0.33333333333333326, 0.6666666666666667}, "1/3, 2/3",
       {third, 2 * third}},
      {"no fraction within the tolerance: the atoms' count", rect, {0.3, 0.5}, "1/4, 1/2", {0.25, 0.5}},
  };
  for (const auto& r : table) {
    SCOPED_TRACE(r.what);
    const latticefit::Centring c = latticefit::exact_centring(r.l.basis, r.l.sites.size(), r.t, 1e-3);
    EXPECT_EQ(latticefit::centring_text(c), r.text);
    EXPECT_EQ(latticefit::centring_value(c).x, r.value.x);
    EXPECT_EQ(latticefit::centring_value(c).y, r.value.y);
  }
}

}  // namespace
