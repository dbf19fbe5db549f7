// The integer lattice rules both matchers' consumers share: the Lagrange
// reduction stops on a tie and on a metric that is not a number, works
// exactly near the top of 64 bits, and always keeps rows = W times the rows
// given.
#include "integer_lattice.h"

#include <gtest/gtest.h>

#include <array>    // rows of the metric
#include <cmath>    // nan
#include <cstdint>  // INT64_MAX
#include <string>   // case names

namespace {

using integer_lattice::IMat2;
using integer_lattice::IVec2;

using Real2 = std::array<double, 2>;
using Metric = std::array<Real2, 2>;

__extension__ typedef __int128 Wide;

// w m, in 128 bits: the terms may pass 64 bits where their sum does not.
IMat2 wide_product(const IMat2& w, const IMat2& m) {
  auto entry = [](std::int64_t x, std::int64_t y, std::int64_t z, std::int64_t t) {
    return static_cast<std::int64_t>(static_cast<Wide>(x) * y + static_cast<Wide>(z) * t);
  };
  return {entry(w.a, m.a, w.b, m.c), entry(w.a, m.b, w.b, m.d), entry(w.c, m.a, w.d, m.c), entry(w.c, m.b, w.d, m.d)};
}

TEST(LagrangeReduce, StopsWhereItMustAndTracksTheChange) {
  const double h = 0.5;  // the metric of a hexagonal cell of unit length: 120 degrees
  const double nan = std::nan("");
  struct Row {
    const char* name;
    IMat2 rows;
    Metric g;
    IMat2 expected;
  };
  const Row table[] = {
      {"square, a long second row", {1, 0, 5, 1}, {Real2{1, 0}, Real2{0, 1}}, {1, 0, 0, 1}},
      {"square, rows in the wrong order", {7, 1, 1, 0}, {Real2{1, 0}, Real2{0, 1}},
       {1, 0, 0, 1}},
      {"hexagonal, already reduced: the exact tie stops", {1, 0, 0, 1}, {Real2{1, -h}, Real2{-h, 1}},
       {1, 0, 0, 1}},
      {"hexagonal at 60 degrees, the other exact tie: kept", {1, 0, 1, 1}, {Real2{1, -h}, Real2{-h, 1}},
       {1, 0, 1, 1}},
      // (3, 1) . (1, 0) = 2.5 of |(1, 0)|^2 = 1: minus 3 rows (half away from 0)
      {"hexagonal, a long second row", {1, 0, 3, 1}, {Real2{1, -h}, Real2{-h, 1}},
       {1, 0, 0, 1}},
      {"a metric that is not a number: rows kept", {1, 0, 5, 1}, {Real2{nan, 0}, Real2{0, 1}},
       {1, 0, 5, 1}},
      {"rows near the top of 64 bits, reduced exactly", {3, 0, INT64_MAX - 1, 1},
       {Real2{1, 0}, Real2{0, 1}}, {0, 1, 3, 0}},
  };
  for (const Row& r : table) {
    auto real = [](const IVec2& x) { return Real2{static_cast<double>(x[0]), static_cast<double>(x[1])}; };
    auto dot = [&r](const Real2& x, const Real2& y) {
      return (x[0] * r.g[0][0] * y[0] + x[0] * r.g[0][1] * y[1]) + (x[1] * r.g[1][0] * y[0] + x[1] * r.g[1][1] * y[1]);
    };
    const auto red = integer_lattice::lagrange_reduce(r.rows, real, dot);
    EXPECT_EQ(red.rows, r.expected) << r.name;
    EXPECT_EQ(wide_product(red.W, r.rows), red.rows) << r.name;
  }
}

// The product is exact where the 128-bit product fits in 64 bits and
// nothing where any entry, or a term of one, does not.
TEST(Product, ExactOrNothing) {
  const std::int64_t big = 3037000499;  // big * big < 2^63 < (big + 1)^2
  const struct {
    const char* name;
    IMat2 m, n;
    bool fits;
  } table[] = {
      {"small", {1, 2, 3, 4}, {5, 6, 7, 8}, true},
      {"rows, not columns: m * n", {0, 1, 0, 0}, {0, 0, 1, 0}, true},
      {"entries near the top of 64 bits", {big, 0, 0, big}, {big, 1, -1, big}, true},
      {"one term too large", {big + 1, 0, 0, 1}, {big + 1, 0, 0, 1}, false},
      {"two terms that fit, their sum does not", {big, big, 0, 1}, {big, 0, big, 1}, false},
      {"the terms pass 64 bits, their sum would not: still nothing", {INT64_MAX, 1, 0, 1}, {2, 0, -1, 0}, false},
  };
  for (const auto& r : table) {
    const auto p = integer_lattice::product(r.m, r.n);
    ASSERT_EQ(p.has_value(), r.fits) << r.name;
    if (p) {
      EXPECT_EQ(*p, wide_product(r.m, r.n)) << r.name;
    }
  }
  EXPECT_EQ(integer_lattice::product({0, 1, 0, 0}, {0, 0, 1, 0}), (IMat2{1, 0, 0, 0}));
}

// The reduction of a basis gives the form hermite_basis gives for its two
// rows and W with W rows = form: hand-picked bases (zeros, signs, a column
// already reduced, entries near the top of 64 bits) and a sweep of random
// bases, each also in its rows' other order.
TEST(HermiteReduction, AgreesWithTheFormOfTheGenerators) {
  const std::int64_t big = INT64_MAX / 2;
  const struct {
    const char* name;
    IMat2 rows;
  } table[] = {
      {"the identity", {1, 0, 0, 1}},
      {"already a form", {3, 2, 0, 5}},
      {"a zero first entry", {0, 4, 3, 1}},
      {"both first entries negative", {-4, 1, -6, 5}},
      {"second entry negative, det negative", {2, 5, 1, -3}},
      {"a first column with a common factor", {6, 1, 4, 7}},
      {"first entries that divide", {5, 3, 10, -1}},
      {"the remainder exactly zero", {2, 0, 0, 4}},
      {"a negative second entry to bring up", {1, -7, 0, 3}},
      {"entries near the top of 64 bits", {big, 1, big - 1, 1}},
  };
  auto check = [](const IMat2& rows, const std::string& name) {
    const std::array<IVec2, 2> gens{integer_lattice::row1(rows), integer_lattice::row2(rows)};
    const auto want = integer_lattice::hermite_basis(gens);
    const auto got = integer_lattice::hermite_reduction(rows);
    ASSERT_EQ(got.has_value(), want.has_value()) << name;
    if (!got) return;
    EXPECT_EQ(got->form, *want) << name;
    EXPECT_EQ(wide_product(got->W, rows), got->form) << name;
    const Wide det_w = static_cast<Wide>(got->W.a) * got->W.d - static_cast<Wide>(got->W.b) * got->W.c;
    const Wide det_p = static_cast<Wide>(rows.a) * rows.d - static_cast<Wide>(rows.b) * rows.c;
    EXPECT_EQ(det_w, det_p > 0 ? 1 : -1) << name;
  };
  for (const auto& r : table) {
    check(r.rows, r.name);
    check({r.rows.c, r.rows.d, r.rows.a, r.rows.b}, std::string(r.name) + ", rows exchanged");
  }
  std::uint64_t state = 12345;
  auto next = [&state](std::int64_t span) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::int64_t>((state >> 33) % static_cast<std::uint64_t>(2 * span + 1)) - span;
  };
  for (int k = 0; k < 20000; ++k) {
    const std::int64_t span = k % 2 ? 12 : 100000;
    const IMat2 rows{next(span), next(span), next(span), next(span)};
    if (static_cast<Wide>(rows.a) * rows.d == static_cast<Wide>(rows.b) * rows.c) continue;
    check(rows, "random " + std::to_string(rows.a) + " " + std::to_string(rows.b) + " / " + std::to_string(rows.c) +
                    " " + std::to_string(rows.d));
  }
}

// No basis, no form: rows in one line, and an entry of INT64_MIN.
TEST(HermiteReduction, NothingForRowsInOneLine) {
  EXPECT_FALSE(integer_lattice::hermite_reduction({1, 2, 2, 4}).has_value());
  EXPECT_FALSE(integer_lattice::hermite_reduction({0, 0, 3, 1}).has_value());
  EXPECT_FALSE(integer_lattice::hermite_reduction({INT64_MIN, 0, 0, 1}).has_value());
}

}  // namespace
