// The value latticefit shows for a number: the same double, bit for bit, as
// writing the decimal of 12 significant digits, reading it back and keeping
// it when it lies within 4 units in the last place. The reference below is
// that rule written out; the program skips the decimal where the value is
// surely far from one.
#include "report.h"

#include <gtest/gtest.h>

#include <bit>       // bit_cast: doubles compared bit for bit
#include <charconv>  // to_chars, from_chars
#include <cmath>     // nextafter, isfinite, fabs, ldexp, pow
#include <cstdint>   // uint64_t
#include <limits>    // epsilon, infinity, denorm_min, max

namespace {

double reference(double v, double zero_scale) {
  if (!std::isfinite(v)) return v;
  if (std::fabs(v) <= 4.0 * std::numeric_limits<double>::epsilon() * zero_scale || v == 0.0) return 0.0;
  char buf[40];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 11).ptr;
  double y = v;
  std::from_chars(buf, end, y);
  const double ulp = std::nextafter(std::fabs(y), std::numeric_limits<double>::infinity()) - std::fabs(y);
  return std::fabs(v - y) <= 4.0 * ulp ? y : v;
}

// v moved by n units in the last place (n may be negative).
double moved(double v, int n) {
  const double toward = n < 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  for (int k = 0; k < (n < 0 ? -n : n); ++k) v = std::nextafter(v, toward);
  return v;
}

void expect_same(double v) {
  for (const double scale : {0.0, 1.0}) {
    const double got = latticefit::shown(v, scale), want = reference(v, scale);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
        << "v = " << std::hexfloat << v << " zero_scale " << scale << ": " << got << " against " << want;
  }
}

TEST(ShownValue, HardCasesAsTheDecimalRuleGivesThem) {
  const double d = std::numeric_limits<double>::denorm_min(), huge = std::numeric_limits<double>::max();
  const double centres[] = {
      60.0, 120.0, 90.0, 1.0, 0.1, 0.3, 5.24, 400.0, 2.46,       // exact decimals and their nearest doubles
      0.1 + 0.2, 60.00000000000001, 1.0 / 3.0, 2.0 / 3.0,        // computed near a decimal, and not
      1e-11, 1e-10, 1e-3, 10.0, 100.0, 1e10, 1e11, 1e12,           // powers of ten and the ends of the fast range
      9.99999999999, 9.999999999995, 9.9999999999949, 99.9999999999995, 0.0999999999999995,  // rounding up a digit
      1.000000000005, 1.0000000000015, 2.5000000000005,           // ties of the twelfth digit
      123456789012.0, 12345678901.25, 0.000123456789012,          // twelve digits at either end
      1.23456789012345e-12, 5e-12, 3.3e-16, 8.881784197001252e-16, 4.440892098500626e-16,  // small strains
      1e-300, 1e300, 1.7e308, huge, d, 3 * d, 2.2250738585072014e-308, 1e-310,  // subnormals and huge
      std::ldexp(1.0, 40), std::ldexp(1.0, -20), 1024.0, 0.5,    // powers of two
  };
  for (const double c : centres)
    for (int n = -8; n <= 8; ++n) {
      expect_same(moved(c, n));
      expect_same(-moved(c, n));
    }
  for (const double v : {0.0, -0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    const double got = latticefit::shown(v, 1.0), want = reference(v, 1.0);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << v;
  }
}

// Random values of every size, random decimals of 12 digits moved by a few
// units either way (where the rule decides), and random bits.
TEST(ShownValue, RandomValuesAsTheDecimalRuleGivesThem) {
  std::uint64_t state = 0x853c49e6748fea9bull;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 33)) * 0xff51afd7ed558ccdull;
    return z ^ (z >> 33);
  };
  auto unit = [&next] { return static_cast<double>(next() >> 11) * 0x1p-53; };
  for (int k = 0; k < 300000; ++k) {
    const int exponent = static_cast<int>(next() % 36) - 18;
    const double v = (1.0 + 9.0 * unit()) * std::pow(10.0, exponent);
    expect_same(v);
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 11).ptr;
    double decimal = 0.0;
    std::from_chars(buf, end, decimal);
    expect_same(moved(decimal, static_cast<int>(next() % 15) - 7));
    expect_same(std::bit_cast<double>(next()));
    if (HasFailure()) return;
  }
}

}  // namespace
