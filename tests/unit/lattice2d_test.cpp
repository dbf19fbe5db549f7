// latticefit's integer lattice work: Hermite normal forms, reduced bases,
// the lattice points of a disc, and the count of sublattices. Oracles:
// forms worked by hand, and enumeration by brute force in the test.
#include "lattice2d.h"

#include <gtest/gtest.h>

#include <cmath>   // sqrt, fabs
#include <set>     // points found
#include <vector>

#include "search.h"  // sublattice_count

namespace {

using latticefit::IMat2;
using latticefit::Mat2;

const double kRoot3 = std::sqrt(3.0);
const Mat2 kHexagonal{2.46, 0.0, -1.23, 1.23 * kRoot3};  // 120 degrees, as the suite's cells
const Mat2 kSquare{1.0, 0.0, 0.0, 1.0};
const Mat2 kOblique{2.7, 0.0, 0.9, 3.1};
const Mat2 kNeedle{1.0, 0.0, 0.37, 9.0};

struct HermiteRow {
  IMat2 p, h;
};

TEST(Hermite, FormsWorkedByHand) {
  const HermiteRow rows[] = {
      {{1, 0, 0, 1}, {1, 0, 0, 1}},
      {{2, 3, -3, -1}, {1, 5, 0, 7}},   // the sqrt 7 cell of graphene
      {{0, 1, -1, 0}, {1, 0, 0, 1}},    // a quarter turn of the cell itself
      {{3, 0, 0, 2}, {3, 0, 0, 2}},
      {{0, 2, -3, 0}, {3, 0, 0, 2}},    // the same sublattice, rows exchanged
      {{4, 6, 2, 5}, {2, 1, 0, 4}},
      {{-5, 1, 7, -3}, {1, 3, 0, 8}},
  };
  for (const auto& r : rows) {
    IMat2 w;
    const IMat2 h = latticefit::hermite(r.p, &w);
    EXPECT_EQ(h, r.h) << r.p.a << " " << r.p.b << " / " << r.p.c << " " << r.p.d;
    EXPECT_EQ(latticefit::mul(w, r.p), h);
    EXPECT_EQ(latticefit::det(w), latticefit::det(r.p) > 0 ? 1 : -1);
  }
}

// Every sublattice has one form, whatever basis it is given in.
TEST(Hermite, SameSublatticeSameForm) {
  const IMat2 bases[] = {{1, 5, 0, 7}, {3, 0, 0, 2}, {2, 1, 0, 4}, {5, 3, 0, 6}};
  const IMat2 changes[] = {{1, 0, 0, 1}, {0, -1, 1, 0}, {1, 1, 0, 1}, {2, 1, 1, 1}, {-3, 7, -2, 5}, {1, 0, -4, 1}};
  for (const auto& p : bases)
    for (const auto& w : changes) EXPECT_EQ(latticefit::hermite(latticefit::mul(w, p)), p);
}

// The shortest nonzero vector of the sublattice rows(P) over L, by brute force.
double shortest(const IMat2& p, const Mat2& L) {
  double best = 1e300;
  for (int i = -40; i <= 40; ++i)
    for (int j = -40; j <= 40; ++j) {
      if (i == 0 && j == 0) continue;
      const auto v = latticefit::combine(i * p.a + j * p.c, i * p.b + j * p.d, L);
      best = std::fmin(best, latticefit::norm(v));
    }
  return best;
}

struct ReduceRow {
  const char* what;
  IMat2 p;
  Mat2 L;
};

TEST(Reduce, ReducedProperAndShortest) {
  const ReduceRow rows[] = {
      {"hexagonal unit cell stays (mu = -1/2 exactly)", {1, 0, 0, 1}, kHexagonal},
      {"hexagonal 60 degree basis", {1, 0, 1, 1}, kHexagonal},
      {"sqrt 7 from its form", {1, 5, 0, 7}, kHexagonal},
      {"sqrt 13 from its form", {1, 9, 0, 13}, kHexagonal},
      {"square sqrt 5", {1, 2, 0, 5}, kSquare},
      {"square 5 x 5 skewed", {5, 17, 0, 5}, kSquare},
      {"oblique index 12", {3, 2, 0, 4}, kOblique},
      {"needle cell, long basis", {1, 40, 0, 3}, kNeedle},
      {"left-handed input", {0, 1, 1, 0}, kOblique},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    IMat2 w;
    const IMat2 q = latticefit::reduce(r.p, r.L, &w);
    EXPECT_EQ(latticefit::mul(w, r.p), q);
    EXPECT_EQ(std::llabs(latticefit::det(w)), 1);
    EXPECT_GT(latticefit::det(q), 0);
    const auto u1 = latticefit::combine(q.a, q.b, r.L), u2 = latticefit::combine(q.c, q.d, r.L);
    const double n1 = latticefit::dot(u1, u1), n2 = latticefit::dot(u2, u2), m = latticefit::dot(u1, u2);
    EXPECT_LE(n1, n2 * (1 + 1e-12));
    EXPECT_LE(std::fabs(m), 0.5 * n1 * (1 + 1e-12));
    EXPECT_NEAR(std::sqrt(n1), shortest(r.p, r.L), 1e-12 * std::sqrt(n1));
    if (std::fabs(n1 - n2) <= 1e-12 * n1) {
      EXPECT_LE(m, 1e-12 * n1) << "equal lengths: the obtuse form";
    }
  }
}

TEST(PointsInDisc, EveryPointOnceAgainstEnumeration) {
  struct Row {
    Mat2 L;
    latticefit::Vec2 c;
    double r;
  };
  const Row rows[] = {{kHexagonal, {0.0, 0.0}, 7.5}, {kOblique, {3.3, -1.7}, 6.0}, {kNeedle, {0.2, 40.0}, 12.0},
                      {kSquare, {0.5, 0.5}, 0.70710678118654757}, {kSquare, {0.3, 0.3}, 0.0}};
  for (const auto& r : rows) {
    std::multiset<std::pair<long long, long long>> got;
    latticefit::points_in_disc(r.L, r.c, r.r, [&](std::int64_t i, std::int64_t j) { got.insert({i, j}); });
    for (int i = -60; i <= 60; ++i)
      for (int j = -60; j <= 60; ++j) {
        const auto v = latticefit::combine(i, j, r.L);
        const double d = std::hypot(v.x - r.c.x, v.y - r.c.y);
        if (d <= r.r * (1 - 1e-12)) {
          EXPECT_EQ(got.count({i, j}), 1u) << i << " " << j;
        } else if (d > r.r * (1 + 1e-6) + 1e-12) {
          EXPECT_EQ(got.count({i, j}), 0u) << i << " " << j;
        }
      }
  }
}

// The points of an annulus, each once, against enumeration: over reduced
// and skewed bases, a ring thinner than the rows' spacing, a ring whose
// inner circle is tangent to a row of points, and a disc (inner radius 0).
// A few points outside may be visited (callers check); none inside is missed.
TEST(PointsInAnnulus, EveryPointOnceAgainstEnumeration) {
  struct Row {
    Mat2 L;
    double lo, hi;
  };
  const double needle2 = latticefit::norm(latticefit::row2(kNeedle));
  const Row rows[] = {{kHexagonal, 2.46, 2.46},   {kHexagonal, 4.0, 7.5}, {kOblique, 0.0, 6.0},
                      {kNeedle, needle2, needle2}, {kNeedle, 3.0, 12.0},   {kSquare, 1.0, 1.0},
                      {kSquare, 2.0, 2.2},         {Mat2{1.0, 0.0, 30.0, 1e-3}, 29.0, 31.0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.L.a << " " << r.L.b << " " << r.L.c << " " << r.L.d << " [" << r.lo << ", " << r.hi << "]");
    std::multiset<std::pair<long long, long long>> got;
    latticefit::points_in_annulus(r.L, r.lo, r.hi, [&](std::int64_t i, std::int64_t j) { got.insert({i, j}); });
    for (const auto& p : got) EXPECT_EQ(got.count(p), 1u) << p.first << " " << p.second;
    for (int i = -80; i <= 80; ++i)
      for (int j = -80; j <= 80; ++j) {
        const double d = latticefit::norm(latticefit::combine(i, j, r.L));
        if (d >= r.lo && d <= r.hi) {
          EXPECT_EQ(got.count({i, j}), 1u) << i << " " << j << " at " << d;
        }
      }
  }
}

TEST(CompletedBasis, RowOneKeptDeterminantOne) {
  const std::pair<std::int64_t, std::int64_t> rows[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {3, 5}, {-7, 4}, {12, -5}, {1, 1000000}};
  for (const auto& [e1, e2] : rows) {
    const IMat2 w = latticefit::completed_basis(e1, e2);
    EXPECT_EQ(w.a, e1);
    EXPECT_EQ(w.b, e2);
    EXPECT_EQ(latticefit::det(w), 1) << e1 << " " << e2;
  }
}

TEST(SublatticeCount, SumOfDivisorSumsAgainstEnumeration) {
  for (std::int64_t n : {1, 2, 3, 4, 10, 36, 97, 1000}) {
    std::int64_t forms = 0;
    for (std::int64_t k = 1; k <= n; ++k)
      for (std::int64_t d = 1; d <= k; ++d)
        if (k % d == 0) forms += d;  // [[k / d, b], [0, d]], 0 <= b < d
    EXPECT_EQ(latticefit::sublattice_count(n), forms) << n;
  }
}

}  // namespace
