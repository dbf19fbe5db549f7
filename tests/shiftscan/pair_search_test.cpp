// The cell lists of the contact searches against the search over all pairs:
// the same doubles, bit for bit, and the same atom below each atom of A, on
// cells of every shape (hexagonal, rectangular, oblique, very skewed, long
// and thin, tiny beside the distances, tilted out of the plane, thin along
// vector 3), with atoms on the edges of the cell or outside it, coincident
// atoms, a layer of one atom and a large twisted pair spread over the crew.
#include <gtest/gtest.h>

#include <array>    // sites
#include <bit>      // the bits of a double
#include <cmath>    // cos, sin
#include <cstdint>  // the generator
#include <limits>   // infinity
#include <string>
#include <vector>

#include "all_pairs.h"
#include "pair_search.h"
#include "periodic.h"

namespace {

using lattice::Vec3;
using Rows = std::vector<Vec3>;

struct Pair {
  std::string name;
  Vec3 v1, v2, v3;
  Rows a, b;
};

// Reproducible numbers in [0, 1).
struct Numbers {
  std::uint64_t state;
  double next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

// n atoms at random fractions, the third in [z0, z0 + dz).
Rows scattered(std::size_t n, double z0, double dz, std::uint64_t first) {
  Numbers r{first};
  Rows out;
  for (std::size_t k = 0; k < n; ++k) {
    const double x = r.next(), y = r.next();
    out.push_back({x, y, z0 + dz * r.next()});
  }
  return out;
}

// The honeycomb of an m x m supercell of a two-atom cell (sites 0 0 and 1/3
// 2/3), moved by (s1, s2) and turned by `turn` radians about the origin in
// fractions of the (hexagonal) cell, wrapped back into it, at height z.
Rows honeycomb(int m, double s1, double s2, double turn, double z) {
  Rows out;
  const double c = std::cos(turn), s = std::sin(turn);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      for (const auto& site : {std::array<double, 2>{0.0, 0.0}, std::array<double, 2>{1.0 / 3, 2.0 / 3}}) {
        // Cartesian over unit vectors (1, 0) and (-1/2, sqrt3/2), turned,
        // and back to fractions.
        double f1 = (i + site[0]) / m + s1, f2 = (j + site[1]) / m + s2;
        double x = f1 - 0.5 * f2, y = 0.8660254037844386 * f2;
        double xt = c * x - s * y, yt = s * x + c * y;
        double g2 = yt / 0.8660254037844386, g1 = xt + 0.5 * g2;
        out.push_back({g1 - std::floor(g1), g2 - std::floor(g2), z});
      }
  return out;
}

std::vector<Pair> pairs() {
  const double h = 0.8660254037844386;
  std::vector<Pair> p;
  // Graphene-like 6 x 6 layers 3.3 apart in a cell with vacuum, B moved.
  p.push_back({"hexagonal_120", {14.76, 0, 0}, {-7.38, 14.76 * h, 0}, {0, 0, 20},
               honeycomb(6, 0, 0, 0, 0.58), honeycomb(6, 0.01, 0.02, 0, 0.42)});
  p.push_back({"hexagonal_60", {14.76, 0, 0}, {7.38, 14.76 * h, 0}, {0, 0, 20}, scattered(70, 0.55, 0.1, 1),
               scattered(80, 0.35, 0.1, 2)});
  p.push_back({"rectangular", {9.93, 0, 0}, {0, 13.14, 0}, {0, 0, 25}, scattered(60, 0.5, 0.15, 3),
               scattered(50, 0.3, 0.15, 4)});
  p.push_back({"oblique", {7.1, 0, 0}, {2.3, 5.4, 0}, {0, 0, 18}, scattered(40, 0.4, 0.3, 5),
               scattered(45, 0.2, 0.3, 6)});
  // Vector 2 reaches across many copies of vector 1: the short basis is far
  // from the cell's own.
  p.push_back({"very_skewed", {3.0, 0, 0}, {97.0, 0.45, 0}, {0, 0, 15}, scattered(30, 0.5, 0.2, 7),
               scattered(30, 0.4, 0.2, 8)});
  p.push_back({"long_thin", {1.5, 0, 0}, {0, 300, 0}, {0, 0, 12}, scattered(90, 0.5, 0.2, 9),
               scattered(90, 0.45, 0.2, 10)});
  // Smaller than the distances: the answer lies cells away, along vector 3 too.
  p.push_back({"tiny", {0.7, 0, 0}, {0.35, 0.6, 0}, {0, 0, 2.0}, scattered(3, 0.0, 1.0, 11),
               scattered(2, 0.0, 1.0, 12)});
  // Thin along vector 3: the nearest B lies through the image above.
  p.push_back({"thin_slab", {5, 0, 0}, {0, 5, 0}, {0, 0, 4}, scattered(20, 0.9, 0.08, 13),
               scattered(20, 0.02, 0.08, 14)});
  // Vectors 1 and 2 out of the xy plane, vector 3 along z.
  p.push_back({"tilted", {8, 0, 1.5}, {-3, 7, -0.8}, {0, 0, 20}, scattered(40, 0.5, 0.1, 15),
               scattered(40, 0.4, 0.1, 16)});
  // Atoms on the faces and corners of the cell, and outside it.
  Rows edges{{0, 0, 0.5}, {1, 1, 0.5}, {0.5, 0, 0.5}, {-0.0, 0.5, 0.5}, {1, 0.25, 0.5}, {2.25, -1.75, 0.5}};
  Rows edges_b{{1, 0, 0.45}, {0, 1, 0.45}, {0.5, 1, 0.45}, {0.999999999999, 0.5, 0.45}, {-3.0, 2.0, 0.45},
               {0.25, 0.75, 0.45}};
  p.push_back({"on_the_edges", {6, 0, 0}, {-3, 6 * h, 0}, {0, 0, 20}, edges, edges_b});
  p.push_back({"one_atom_in_a", {14.76, 0, 0}, {-7.38, 14.76 * h, 0}, {0, 0, 20}, Rows{{0.3, 0.7, 0.6}},
               honeycomb(6, 0, 0, 0, 0.45)});
  p.push_back({"one_atom_in_b", {14.76, 0, 0}, {-7.38, 14.76 * h, 0}, {0, 0, 20}, honeycomb(6, 0, 0, 0, 0.55),
               Rows{{0.3, 0.7, 0.45}}});
  // B holds each atom twice, in reverse order: equal distances, the first row wins.
  Rows twice = scattered(25, 0.4, 0.05, 17);
  Rows doubled(twice.rbegin(), twice.rend());
  doubled.insert(doubled.end(), twice.begin(), twice.end());
  Rows over = twice;
  for (auto& x : over) x[2] += 0.1;
  p.push_back({"coincident_in_b", {10, 0, 0}, {0, 10, 0}, {0, 0, 20}, over, doubled});
  // A between two or four atoms of B, exactly: equal squares in different
  // bins, B's rows in reverse order.
  Rows grid_b, between;
  for (int k = 7; k >= 0; --k)
    for (int l = 7; l >= 0; --l) grid_b.push_back({k / 8.0, l / 8.0, 0.45});
  for (int k = 0; k < 8; ++k)
    for (int l = 0; l < 8; ++l) {
      between.push_back({(2 * k + 1) / 16.0, l / 8.0, 0.55});
      between.push_back({(2 * k + 1) / 16.0, (2 * l + 1) / 16.0, 0.55});
    }
  p.push_back({"ties_across_bins", {16, 0, 0}, {0, 16, 0}, {0, 0, 20}, between, grid_b});
  // Every atom of A at the same distance from its nearest B, in the plane
  // across vector 2 (the direction in which a skewed cell's fractions change
  // fastest), or straight below it: the bound from a few atoms is the answer.
  for (double angle : {60.0, 25.0}) {
    const double c = std::cos(angle * 3.141592653589793 / 180), s = std::sin(angle * 3.141592653589793 / 180);
    const Vec3 u{12, 0, 0}, w{12 * c, 12 * s, 0};
    // 1.2 Angstrom along (s, -c), perpendicular to w, in fractions.
    const double f2 = -1.2 * c / w[1], f1 = (1.2 * s - f2 * w[0]) / u[0];
    Rows lattice_a, lattice_b, column_b;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        lattice_a.push_back({i / 4.0, j / 4.0, 0.505});
        lattice_b.push_back({i / 4.0 + f1, j / 4.0 + f2, 0.505});
        column_b.push_back({i / 4.0, j / 4.0, 0.405});
      }
    p.push_back({"across_vector_2_at_" + std::to_string(int(angle)), u, w, {0, 0, 20}, lattice_a, lattice_b});
    p.push_back({"straight_below_at_" + std::to_string(int(angle)), u, w, {0, 0, 12}, lattice_a, column_b});
  }
  // 24 x 24 honeycombs turned 2 degrees against each other: more rows than
  // one task of the crew takes. The one atom straight above one of B (at
  // the origin, the centre of the turn) comes last.
  Rows turned = honeycomb(24, 0, 0, 0.0349, 0.67);
  p.push_back({"twisted_large", {59.04, 0, 0}, {-29.52, 59.04 * h, 0}, {0, 0, 20}, Rows(turned.rbegin(), turned.rend()),
               honeycomb(24, 0, 0, 0, 0.49)});
  return p;
}

TEST(PairSearch, LeastSquareIsTheAllPairsOne) {
  for (const Pair& c : pairs()) {
    const shiftscan::Periodic cell(c.v1, c.v2, c.v3);
    const double got = shiftscan::least_squared(c.a, c.b, cell), want = shiftscan::least_squared_all_pairs(c.a, c.b, cell);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
        << c.name << ": " << got << " against " << want;
  }
  const shiftscan::Periodic cell({5, 0, 0}, {0, 5, 0}, {0, 0, 20});
  EXPECT_EQ(shiftscan::least_squared(Rows{}, Rows{{0, 0, 0}}, cell), std::numeric_limits<double>::infinity());
  EXPECT_EQ(shiftscan::least_squared(Rows{{0, 0, 0}}, Rows{}, cell), std::numeric_limits<double>::infinity());
}

TEST(PairSearch, NearestWithinIsTheAllPairsOne) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const Pair& c : pairs()) {
    const shiftscan::Periodic cell(c.v1, c.v2, c.v3);
    for (double tolerance : {0.1, 0.6, 1.2000001, 2.5, 1e6, inf, 0.0, -1.0}) {
      const auto got = shiftscan::nearest_within(c.a, c.b, cell, tolerance);
      const auto want = shiftscan::nearest_within_all_pairs(c.a, c.b, cell, tolerance);
      EXPECT_EQ(got, want) << c.name << " within " << tolerance;
    }
  }
}

// The tables above must hold atoms below atoms, or the comparison of the
// answers would only compare "none" with "none".
TEST(PairSearch, TheTablesHoldAtomsBelowAtoms) {
  for (const Pair& c : pairs()) {
    const shiftscan::Periodic cell(c.v1, c.v2, c.v3);
    std::size_t found = 0;
    for (std::size_t j : shiftscan::nearest_within_all_pairs(c.a, c.b, cell, 2.5)) found += j != shiftscan::kNoAtom;
    EXPECT_GT(found, 0u) << c.name;
  }
}

}  // namespace
