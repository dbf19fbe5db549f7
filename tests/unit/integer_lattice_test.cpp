// The integer lattice rules both matchers' consumers share: the Lagrange
// reduction stops on a tie and on a metric that is not a number, works
// exactly near the top of 64 bits, and always keeps rows = W times the rows
// given.
#include "integer_lattice.h"

#include <gtest/gtest.h>

#include <array>    // rows of the metric
#include <cmath>    // nan
#include <cstdint>  // INT64_MAX

namespace {

using integer_lattice::IMat2;
using integer_lattice::IVec2;

using Real2 = std::array<double, 2>;
using Metric = std::array<Real2, 2>;

__extension__ typedef __int128 Wide;

// w m, in 128 bits: the terms may pass 64 bits where their sum does not.
IMat2 product(const IMat2& w, const IMat2& m) {
  IMat2 r{};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      r[i][j] = static_cast<std::int64_t>(static_cast<Wide>(w[i][0]) * m[0][j] +
                                          static_cast<Wide>(w[i][1]) * m[1][j]);
  return r;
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
      {"square, a long second row", {IVec2{1, 0}, IVec2{5, 1}}, {Real2{1, 0}, Real2{0, 1}}, {IVec2{1, 0}, IVec2{0, 1}}},
      {"square, rows in the wrong order", {IVec2{7, 1}, IVec2{1, 0}}, {Real2{1, 0}, Real2{0, 1}},
       {IVec2{1, 0}, IVec2{0, 1}}},
      {"hexagonal, already reduced: the exact tie stops", {IVec2{1, 0}, IVec2{0, 1}}, {Real2{1, -h}, Real2{-h, 1}},
       {IVec2{1, 0}, IVec2{0, 1}}},
      {"hexagonal at 60 degrees, the other exact tie: kept", {IVec2{1, 0}, IVec2{1, 1}}, {Real2{1, -h}, Real2{-h, 1}},
       {IVec2{1, 0}, IVec2{1, 1}}},
      // (3, 1) . (1, 0) = 2.5 of |(1, 0)|^2 = 1: minus 3 rows (half away from 0)
      {"hexagonal, a long second row", {IVec2{1, 0}, IVec2{3, 1}}, {Real2{1, -h}, Real2{-h, 1}},
       {IVec2{1, 0}, IVec2{0, 1}}},
      {"a metric that is not a number: rows kept", {IVec2{1, 0}, IVec2{5, 1}}, {Real2{nan, 0}, Real2{0, 1}},
       {IVec2{1, 0}, IVec2{5, 1}}},
      {"rows near the top of 64 bits, reduced exactly", {IVec2{3, 0}, IVec2{INT64_MAX - 1, 1}},
       {Real2{1, 0}, Real2{0, 1}}, {IVec2{0, 1}, IVec2{3, 0}}},
  };
  for (const Row& r : table) {
    auto real = [](const IVec2& x) { return Real2{static_cast<double>(x[0]), static_cast<double>(x[1])}; };
    auto dot = [&r](const Real2& x, const Real2& y) {
      return (x[0] * r.g[0][0] * y[0] + x[0] * r.g[0][1] * y[1]) + (x[1] * r.g[1][0] * y[0] + x[1] * r.g[1][1] * y[1]);
    };
    const auto red = integer_lattice::lagrange_reduce(r.rows, real, dot);
    EXPECT_EQ(red.rows, r.expected) << r.name;
    EXPECT_EQ(product(red.W, r.rows), red.rows) << r.name;
  }
}

}  // namespace
