// Lattice geometry: determinant and inverse, Cartesian to fractional, the
// coordinate-mode words, the in-plane deformation with its strains, and
// the standard orientation.
#include "lattice.h"

#include "cell_file.h"  // lattice_fault: the judge of a lattice read

#include <gtest/gtest.h>

#include <cmath>   // cos, sin, sqrt, fabs
#include <limits>  // infinity
#include <string>

namespace {

using lattice::LatticeMatrix;
using lattice::Vec3;

const double kPi = std::acos(-1.0);

// A triclinic cell with no zero entry, so every cofactor takes part.
const LatticeMatrix kTriclinic{{{{2.46, 0.13, -0.21}, {-1.19, 2.11, 0.37}, {0.29, -0.41, 17.5}}}};

// Hexagonal in-plane vectors of length a at 120 degrees, c along z.
LatticeMatrix hexagonal(double a, double c) {
  // The second vector has length a because 0.25 + 0.75 = 1, and it points to 120 degrees. The
  // determinant is a * a * c * sqrt(3) / 2, positive for positive c.
  return {{{{a, 0.0, 0.0}, {-0.5 * a, std::sqrt(3.0) * 0.5 * a, 0.0}, {0.0, 0.0, c}}}};
}

// Rows of L mapped by the 2x2 matrix F in the xy plane (z kept).
LatticeMatrix apply(const double F[2][2], const LatticeMatrix& L) {
  // Starting from a copy keeps the third vector and every z component as they were.
  LatticeMatrix r = L;
  for (int k = 0; k < 2; ++k) {
    // Both lines read from L and not from r, because the first assignment has already replaced the
    // x component that the second one needs.
    r.v[k][0] = F[0][0] * L.v[k][0] + F[0][1] * L.v[k][1];
    r.v[k][1] = F[1][0] * L.v[k][0] + F[1][1] * L.v[k][1];
  }
  return r;
}

// The sign shows the handedness: exchanging the first two vectors turns 30 into -30. In the flat
// cell the second vector is twice the first. The products are small whole numbers, so these
// results are compared exactly.
TEST(Lattice, DeterminantIsTheTripleProduct) {
  const LatticeMatrix right{{{{2.0, 0.0, 0.0}, {0.0, 3.0, 0.0}, {0.0, 0.0, 5.0}}}};
  const LatticeMatrix left{{{{0.0, 3.0, 0.0}, {2.0, 0.0, 0.0}, {0.0, 0.0, 5.0}}}};
  const LatticeMatrix flat{{{{1.0, 2.0, 3.0}, {2.0, 4.0, 6.0}, {0.0, 0.0, 1.0}}}};
  EXPECT_EQ(lattice::determinant(right), 30.0);
  EXPECT_EQ(lattice::determinant(left), -30.0);
  EXPECT_EQ(lattice::determinant(flat), 0.0);
  EXPECT_NEAR(lattice::determinant(hexagonal(2.0, 10.0)), 2.0 * 2.0 * std::sqrt(3.0) * 0.5 * 10.0, 1e-12);
}

// Only the sign is asked for, and it has to be right where the plain determinant is not usable:
// 1e200 cubed is 1e600, beyond the largest double of about 1.8e308, and 1e-200 cubed underflows to
// 0. Flat cells, zero vectors and infinite components give 0.
TEST(Lattice, HandednessSurvivesOverflowAndUnderflow) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    LatticeMatrix L;
    int expected;
  } cases[] = {
      {"right", {{{{2.0, 0.0, 0.0}, {0.0, 3.0, 0.0}, {0.0, 0.0, 5.0}}}}, 1},
      {"vectors 1 and 2 exchanged", {{{{0.0, 3.0, 0.0}, {2.0, 0.0, 0.0}, {0.0, 0.0, 5.0}}}}, -1},
      {"vector 2 at -120 degrees", {{{{3.25, 0, 0}, {-1.625, -2.8145825622994254, 0}, {0, 0, 20}}}}, -1},
      {"in one plane", {{{{1.0, 2.0, 3.0}, {2.0, 4.0, 6.0}, {0.0, 0.0, 1.0}}}}, 0},
      {"a cube of 1e200 (det overflows)", {{{{1e200, 0, 0}, {0, 1e200, 0}, {0, 0, 1e200}}}}, 1},
      {"graphene at scale 1e300", {{{{2.46e300, 0, 0}, {-1.23e300, 2.1304e300, 0}, {0, 0, 1e301}}}}, 1},
      {"vectors of 1e308, left-handed", {{{{0, 1e308, 0}, {1e308, 0, 0}, {0, 0, 1e308}}}}, -1},
      {"a cube of 1e-200 (det underflows)", {{{{1e-200, 0, 0}, {0, 1e-200, 0}, {0, 0, -1e-200}}}}, -1},
      {"a zero vector", {{{{1.0, 0, 0}, {0, 0, 0}, {0, 0, 1.0}}}}, 0},
      {"an infinite component", {{{{inf, 0, 0}, {0, 1.0, 0}, {0, 0, 1.0}}}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(lattice::handedness(c.L), c.expected) << c.name;
}

// The judge of a lattice read, on the vectors as written and in Angstrom:
// flat, too long or too short by the sign and the range of a double, never
// by a determinant that overflows.
TEST(Lattice, FaultsOfALatticeRead) {
  const LatticeMatrix graphene{{{{2.46, 0, 0}, {-1.23, 2.1304224933097191, 0}, {0, 0, 20}}}};
  // The same cell with the second vector mirrored in y. The determinant turns negative while
  // lengths and volume stay the same.
  const LatticeMatrix left{{{{2.46, 0, 0}, {-1.23, -2.1304224933097191, 0}, {0, 0, 20}}}};
  // Only the beginning of each message is fixed here, so the text after it can change without
  // breaking the test.
  const std::string flat = "the three lattice vectors lie in one plane", lng = "the lattice vectors are too long",
                    shrt = "the lattice vectors are too short";
  // A negative scale is a volume. The graphene cell has 2.46 * 2.1304 * 20, about 104.8, so -104.8
  // leaves its size nearly unchanged. The vectors are judged as written too: 1e200 at scale 1e-200
  // would come to length 1 but is still too long.
  const struct {
    const char* name;
    double scale;
    LatticeMatrix L;
    std::string starts;  // empty: no fault
  } cases[] = {
      {"graphene", 1.0, graphene, ""},
      {"graphene, left-handed (not this judge's refusal)", 1.0, left, ""},
      {"graphene with a volume", -104.8, graphene, ""},
      {"in one plane", 1.0, {{{{1.0, 2.0, 3.0}, {2.0, 4.0, 6.0}, {0.0, 0.0, 1.0}}}}, flat},
      {"vectors of 1e308", 1.0, {{{{1e308, 0, 0}, {0, 1e308, 0}, {0, 0, 1e308}}}}, lng},
      {"a cube of 1e103 (volume overflows, lengths do not)", 1.0, {{{{1e103, 0, 0}, {0, 1e103, 0}, {0, 0, 1e103}}}},
       lng},
      {"a cube of 1e200 at scale 1e-200 (as written)", 1e-200, {{{{1e200, 0, 0}, {0, 1e200, 0}, {0, 0, 1e200}}}}, lng},
      {"graphene at scale 1e300 (in Angstrom)", 1e300, graphene, lng},
      {"graphene at scale 1e-200 (in Angstrom)", 1e-200, graphene, shrt},
      {"a cube of 1e-200", 1.0, {{{{1e-200, 0, 0}, {0, 1e-200, 0}, {0, 0, 1e-200}}}}, shrt},
      {"a volume on vectors whose own volume overflows", -100.0,
       {{{{1e120, 0, 0}, {0, 1e120, 0}, {0, 0, 1e120}}}}, lng},
  };
  for (const auto& c : cases) {
    const std::string got = cell_file::lattice_fault(c.scale, c.L);
    // An empty prefix would match any message, so the cases without a fault need a comparison of
    // the whole string.
    if (c.starts.empty())
      EXPECT_EQ(got, "") << c.name;
    else
      EXPECT_EQ(got.substr(0, c.starts.size()), c.starts) << c.name << ": " << got;
  }
}

// Covers the ends of the range, 0 and 180 degrees, and vectors of unequal length, since the angle
// must not depend on length.
TEST(Lattice, AnglesBetweenVectors) {
  const struct {
    Vec3 a, b;
    double degrees;
  } rows[] = {
      {{2, 0, 0}, {0, 3, 0}, 90},
      {{1, 0, 0}, {-0.5, std::sqrt(3.0) * 0.5, 0}, 120},
      {{1, 0, 0}, {0.5, std::sqrt(3.0) * 0.5, 0}, 60},
      {{1, 1, 1}, {2, 2, 2}, 0},
      {{1, 0, 0}, {-4, 0, 0}, 180},
      {{0, 0, 5}, {0, 1, 0}, 90},
      // a nanoradian, which an arc cosine of the normalised dot product reads as 0
      {{1, 0, 0}, {1, 1e-9, 0}, 1e-9 * 180 / kPi},
  };
  // The tolerance grows with the angle but stays near 1e-12 for tiny ones. The nanoradian row
  // expects about 5.7e-8 degrees, so a result of 0 would fail. The cosine there differs from 1 by
  // only 5e-19, which a double near 1 cannot hold.
  for (const auto& r : rows)
    EXPECT_NEAR(lattice::angle_degrees(r.a, r.b), r.degrees, 1e-12 * (1 + r.degrees))
        << r.a[0] << "," << r.a[1] << "," << r.a[2] << " / " << r.b[0] << "," << r.b[1] << "," << r.b[2];
}

// Multiplies the rows of the lattice by the columns of the inverse. The cell has no symmetry, so a
// transposed inverse would not give the identity.
TEST(Lattice, InverseTimesLatticeIsTheIdentity) {
  LatticeMatrix inv = lattice::inverse(kTriclinic);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += kTriclinic.v[i][k] * inv.v[k][j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
    }
}

TEST(Lattice, CartesianPositionsGoBackToTheirFractions) {
  // Some fractions lie on or outside the cell's edges, such as 1.0, -0.3 and 2.0. They must come
  // back as they are, not wrapped into the range from 0 to 1.
  const Vec3 fractions[] = {{0.0, 0.0, 0.0}, {0.5, 0.25, 0.125}, {1.0, 1.0, 1.0}, {-0.3, 0.7, 0.95}, {2.0, -1.0, 0.5}};
  LatticeMatrix inv = lattice::inverse(kTriclinic);
  for (const auto& f : fractions) {
    Vec3 x{};
    for (int c = 0; c < 3; ++c)
      x[c] = f[0] * kTriclinic.v[0][c] + f[1] * kTriclinic.v[1][c] + f[2] * kTriclinic.v[2][c];
    // Positions are row vectors, x = f L, so the fractions are x times the inverse, in that order.
    Vec3 back = lattice::to_fractional(x, inv);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], f[c], 1e-14) << f[0] << " " << f[1] << " " << f[2];
  }
}

// The first character after leading blanks and tabs decides, in either case: C or K means
// Cartesian, S means selective dynamics. Anything else, an empty record included, is neither.
TEST(Lattice, ModeWords) {
  const struct {
    std::string record;
    bool cartesian;
    bool selective;
  } rows[] = {
      {"Direct", false, false},
      {"direct", false, false},
      {"Cartesian", true, false},
      {"cartesian", true, false},
      {"Kartesisch", true, false},
      {"k", true, false},
      {"   C", true, false},
      {"\tCartesian", true, false},
      {" \t Kart", true, false},
      {"Selective dynamics", false, true},
      {"  s", false, true},
      {"Dcart", false, false},  // only the first letter counts
      {"", false, false},
      {"   ", false, false},
      {"1 0 0", false, false},
  };
  for (const auto& r : rows) {
    // The quotes in the message make leading blanks and empty records visible.
    EXPECT_EQ(lattice::is_cartesian(r.record), r.cartesian) << "'" << r.record << "'";
    EXPECT_EQ(lattice::is_selective(r.record), r.selective) << "'" << r.record << "'";
  }
}

// The matrix is recovered from the xy parts of the first two vectors before and after. The
// off-diagonal entries of F differ, so a transposed result would fail.
TEST(Lattice, DeformationMapsVectorsOneAndTwo) {
  const double F[2][2] = {{1.03, -0.02}, {0.05, 0.98}};
  LatticeMatrix from = kTriclinic;
  LatticeMatrix to = apply(F, from);
  lattice::Deformation2 d = lattice::deformation(from, to);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(d.f[i][j], F[i][j], 1e-14) << i << "," << j;
}

// The strains are the two principal stretches minus 1, the larger one first: 3 % along y with a 1
// % shrink along x gives 0.03 and then -0.01, whatever the axis.
TEST(Lattice, StrainsRotationAndHandedness) {
  const double c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6);
  // The simple shear has the stretches sqrt(1 + 0.05 * 0.05) + 0.05 and the same root - 0.05.
  // Their product is 1, as the determinant requires, and the turn is -atan(0.05), about -2.86
  // degrees. For a mirrored map the angle is that of the turn applied after y -> -y, so exchanging
  // x and y reads as 90.
  const struct {
    const char* what;
    double F[2][2];
    double e1, e2, degrees;
    bool proper;
  } rows[] = {
      {"identity", {{1, 0}, {0, 1}}, 0, 0, 0, true},
      {"2 % everywhere", {{1.02, 0}, {0, 1.02}}, 0.02, 0.02, 0, true},
      {"10 % along x only", {{1.1, 0}, {0, 1}}, 0.1, 0, 0, true},
      {"3 % along y, 1 % shrink along x", {{0.99, 0}, {0, 1.03}}, 0.03, -0.01, 0, true},
      {"turn by 30 degrees", {{c30, -s30}, {s30, c30}}, 0, 0, 30, true},
      {"turn by -30 degrees, 5 % larger", {{1.05 * c30, 1.05 * s30}, {-1.05 * s30, 1.05 * c30}}, 0.05, 0.05, -30, true},
      {"half turn", {{-1, 0}, {0, -1}}, 0, 0, 180, true},
      {"mirror y -> -y", {{1, 0}, {0, -1}}, 0, 0, 0, false},
      {"mirror then quarter turn: x and y exchanged", {{0, 1}, {1, 0}}, 0, 0, 90, false},
      {"simple shear 0.1", {{1, 0.1}, {0, 1}}, std::sqrt(1.0025) + 0.05 - 1, std::sqrt(1.0025) - 0.05 - 1,
       -std::atan(0.05) * 180 / kPi, true},
  };
  for (const auto& r : rows) {
    lattice::Deformation2 d;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) d.f[i][j] = r.F[i][j];
    // strain needs only the 2x2 matrix, so the table can set it directly without building cells.
    lattice::Strain2 s = lattice::strain(d);
    EXPECT_NEAR(s.e1, r.e1, 1e-14) << r.what;
    EXPECT_NEAR(s.e2, r.e2, 1e-14) << r.what;
    EXPECT_NEAR(s.rotation_degrees, r.degrees, 1e-12) << r.what;
    EXPECT_EQ(s.proper, r.proper) << r.what;
  }
}

// The strain of a cell onto a turned, stretched copy of itself: what a
// matcher reports for a matched pair.
TEST(Lattice, StrainBetweenTwoCells) {
  const double t = 7.0 * kPi / 180.0, k = 1.015;
  // A turn by t times a uniform stretch k, so both principal strains must be k - 1 = 0.015 and the
  // angle 7 degrees.
  const double F[2][2] = {{k * std::cos(t), -k * std::sin(t)}, {k * std::sin(t), k * std::cos(t)}};
  LatticeMatrix from = hexagonal(2.46, 20.0);
  lattice::Strain2 s = lattice::strain(lattice::deformation(from, apply(F, from)));
  EXPECT_NEAR(s.e1, 0.015, 1e-13);
  EXPECT_NEAR(s.e2, 0.015, 1e-13);
  EXPECT_NEAR(s.rotation_degrees, 7.0, 1e-11);
  EXPECT_TRUE(s.proper);
}

// The standard orientation puts the first vector along +x and the second into the xy plane with y
// above 0. The third goes wherever the same rotation takes it.
TEST(Lattice, StandardOrientation) {
  const LatticeMatrix cells[] = {
      kTriclinic,
      hexagonal(3.16, 25.0),
      // vector 2 clockwise of vector 1: turned over so that y > 0
      {{{{0.0, 3.0, 0.0}, {2.0, 0.0, 0.0}, {0.0, 0.0, -5.0}}}},
  };
  for (const auto& L : cells) {
    LatticeMatrix r = lattice::standard_orientation(L);
    EXPECT_GT(r.v[0][0], 0.0);
    // These components are compared exactly: they must be true zeros, not small remainders of the
    // rotation.
    EXPECT_EQ(r.v[0][1], 0.0);
    EXPECT_EQ(r.v[0][2], 0.0);
    EXPECT_GT(r.v[1][1], 0.0);
    EXPECT_EQ(r.v[1][2], 0.0);
    // A proper rotation: lengths, angles and the determinant kept.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(lattice::dot(r.v[i], r.v[j]), lattice::dot(L.v[i], L.v[j]), 1e-12) << i << "," << j;
    // Lengths and angles would also survive a mirror image. Only the sign of the determinant shows
    // that the cell was rotated and not reflected.
    EXPECT_NEAR(lattice::determinant(r), lattice::determinant(L), 1e-11);
  }
}

}  // namespace

namespace {

// A positive scale is returned unchanged. A negative one is a wanted volume, and the factor is the
// cube root of that volume over the absolute determinant, so -192 on the box of 24 gives 2.
TEST(Lattice, LengthFactorOfAScaleOrAVolume) {
  const LatticeMatrix unit_cube{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  const LatticeMatrix box{{{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}}};       // volume 24
  const LatticeMatrix mirrored{{{{2, 0, 0}, {0, -3, 0}, {0, 0, 4}}}};  // det -24
  const struct {
    double scale;
    const LatticeMatrix* L;
    double factor;
  } rows[] = {
      {1.0, &box, 1.0},          // a factor is used as it is
      {0.5, &box, 0.5},
      {-8.0, &unit_cube, 2.0},   // a volume: the cube root of volume over det
      {-192.0, &box, 2.0},       // 192 / 24 = 8
      {-192.0, &mirrored, 2.0},  // the size of the determinant counts
      {-24.0, &box, 1.0},
  };
  // Exact comparison is possible because the volume ratios are 8 and 1, whose cube roots are whole
  // numbers.
  for (const auto& r : rows) EXPECT_EQ(lattice::length_factor(r.scale, *r.L), r.factor) << r.scale;
}

TEST(Lattice, TheMatchersCellShapes) {
  // The rows bracket the tolerances: the second length passes at 1.0009 times the first and fails
  // at 1.0011, and the angle passes at 120.09 and fails at 120.11. Only the 120 degree setting
  // counts, so equal vectors at 60 degrees are refused.
  const struct {
    double len1, len2, angle;
    bool hexagonal;
  } hex[] = {
      {2.46, 2.46, 120.0, true},     {2.46, 2.46 * 1.0009, 120.0, true}, {2.46, 2.46 * 1.0011, 120.0, false},
      {2.46, 2.46, 120.09, true},    {2.46, 2.46, 120.11, false},        {2.46, 2.46, 60.0, false},
      {0.0, 0.0, 90.0, false},       {2.46, 2.46, std::nan(""), false},  {-2.46, -2.46, 120.0, true},
  };
  for (const auto& r : hex)
    EXPECT_EQ(lattice::hexagonal_shape(r.len1, r.len2, r.angle), r.hexagonal) << r.len1 << " " << r.len2 << " " << r.angle;
  EXPECT_TRUE(lattice::rectangular_shape(90.0));
  // An angle 0.05 degrees off a right angle still counts as rectangular, while 0.2 degrees off
  // does not.
  EXPECT_TRUE(lattice::rectangular_shape(89.95));
  EXPECT_FALSE(lattice::rectangular_shape(90.2));
  EXPECT_FALSE(lattice::rectangular_shape(120.0));
  // Every comparison with NaN is false, so the test must ask whether the angle is within the
  // limit. Asking whether it is outside would let NaN through.
  EXPECT_FALSE(lattice::rectangular_shape(std::nan("")));
}

}  // namespace
