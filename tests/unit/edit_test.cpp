// Single output fields: the list-directed integer and double fields, Iw,
// Fw.d and Aw. Each expected text ends in ';' so its blanks are visible.
#include "edit.h"

#include <gtest/gtest.h>

#include <bit>      // bit_cast
#include <cmath>    // nextafter
#include <cstdint>  // uint64_t
#include <cstdio>   // snprintf: the independent decimal oracle
#include <cstring>  // strchr
#include <limits>   // infinity, quiet_NaN
#include <random>   // mt19937_64
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>  // _mm_getcsr, _mm_setcsr
#endif

namespace {

using textio::edit::fixed;
using textio::edit::int_w;
using textio::edit::list_double;
using textio::edit::list_integer;
using textio::edit::text_w;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double bits(std::uint64_t b) { return std::bit_cast<double>(b); }

std::string G(double v) {
  std::string s;
  list_double(s, v);
  return s + ';';
}

std::string F(double v, int w, int d) {
  std::string s;
  fixed(s, v, w, d);
  return s + ';';
}

// ---- list-directed double field -----------------------------------------

struct DoubleRow {
  double v;
  const char* expected;
};

TEST(ListDouble, WorkedExamplesAndEdges) {
  const DoubleRow rows[] = {
      // the worked examples of list-directed output
      {1.0, "   1.00000000000000     ;"},
      {0.5, "  0.500000000000000     ;"},
      {2.46, "   2.46000000000000     ;"},
      {12.345678, "   12.3456780000000     ;"},
      {1.0e-5, "  1.000000000000000E-005;"},
      {0.05, "  5.000000000000000E-002;"},
      {-3.0, "  -3.00000000000000     ;"},
      {100000.0, "   100000.000000000     ;"},
      {0.0, "  0.000000000000000E+000;"},
      {1.0e15, "  1.000000000000000E+015;"},
      // zero of either sign is the same text
      {-0.0, "  0.000000000000000E+000;"},
      // 999999999999999.875 rounds to 1e15 at 15 digits: exponent form with
      // the exponent of its own 16-digit rounding
      {999999999999999.9, "  9.999999999999999E+014;"},
      // 999999999999999.375: 15 digits keep H = 15, no decimals, point kept
      {999999999999999.4, "   999999999999999.     ;"},
      // 99999999999999.984375 rounds up to 1e14: H becomes 15
      {99999999999999.99, "   100000000000000.     ;"},
      {123456789012345.6, "   123456789012346.     ;"},
      // 0.0999999999999999916733 rounds to 0.100000000000000: fixed form
      {bits(0x3FB9999999999999), "  0.100000000000000     ;"},
      {bits(0x3FB999999999999A), "  0.100000000000000     ;"},  // 0.1
      // below 0.1 after rounding: exponent form
      {0.0625, "  6.250000000000000E-002;"},
      {0.09999999999999, "  9.999999999999000E-002;"},
      {-1.0e-5, " -1.000000000000000E-005;"},
      {1.0e-100, "  1.000000000000000E-100;"},
      {1.0e300, "  1.000000000000000E+300;"},
      {-2.0e200, " -2.000000000000000E+200;"},
      {bits(0x0000000000000001), "  4.940656458412465E-324;"},  // smallest subnormal
      {bits(0x7FEFFFFFFFFFFFFF), "  1.797693134862316E+308;"},  // largest finite
      {kInf, "                Infinity;"},
      {-kInf, "               -Infinity;"},
      {kNaN, "                     NaN;"},
      {-kNaN, "                     NaN;"},
  };
  for (const auto& r : rows) EXPECT_EQ(G(r.v), r.expected) << "bits " << std::hex << std::bit_cast<std::uint64_t>(r.v);
}

// The programs run with flush-to-zero and denormals-are-zero on; those
// modes govern arithmetic only, so a stored subnormal value prints exactly.
TEST(ListDouble, SubnormalsPrintExactlyUnderFlushToZero) {
  const DoubleRow rows[] = {
      {bits(0x000012688B70E62B), "  9.999999999999969E-311;"},  // 1e-310 as read
      {bits(0x8000000000000001), " -4.940656458412465E-324;"},
      {bits(0x000FFFFFFFFFFFFF), "  2.225073858507201E-308;"},  // largest subnormal
      {bits(0x0010000000000000), "  2.225073858507201E-308;"},  // smallest normal
      {bits(0x8000000000000000), "  0.000000000000000E+000;"},
  };
#if defined(__SSE__)
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040u);  // FTZ (bit 15) and DAZ (bit 6)
#endif
  std::vector<std::string> got;
  for (const auto& r : rows) got.push_back(G(r.v));
#if defined(__SSE__)
  const unsigned during = _mm_getcsr();
  _mm_setcsr(saved);
  EXPECT_EQ(during, saved | 0x8040u) << "the modes are restored after each value";
#endif
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], rows[i].expected) << i;
}

// ---- Fw.d -----------------------------------------------------------------

struct FixedRow {
  double v;
  int w, d;
  const char* expected;
};

TEST(Fixed, ExamplesRoundingSignsAndWidths) {
  const FixedRow rows[] = {
      {1.0, 12, 8, "  1.00000000;"},
      {2.46, 16, 12, "  2.460000000000;"},
      {static_cast<double>(2.46f), 16, 12, "  2.460000038147;"},  // the binary32 value, not "2.46"
      {static_cast<double>(0.1f), 16, 12, "  0.100000001490;"},
      {-0.25, 16, 10, "   -0.2500000000;"},
      // exact ties go to the even digit
      {0.125, 5, 2, " 0.12;"},
      {0.375, 5, 2, " 0.38;"},
      {2.5, 4, 0, "  2.;"},
      {3.5, 4, 0, "  4.;"},
      {0.5, 4, 0, "  0.;"},
      // 1.005 is 1.00499999999999989...: no tie, rounds down
      {1.005, 5, 2, " 1.00;"},
      // 0.1 is 0.1000000000000000055511...: the exact value decides digit 18
      {bits(0x3FB999999999999A), 20, 18, "0.100000000000000006;"},
      // negative values that round to zero, and negative zero, are unsigned
      {-1.0e-13, 16, 12, "  0.000000000000;"},
      {-0.0, 6, 2, "  0.00;"},
      {-0.4, 4, 0, "  0.;"},
      {-0.004, 5, 2, " 0.00;"},
      {-0.005, 5, 2, "-0.01;"},  // -0.005000000000000000104...
      // the leading 0 only where the field has room
      {0.5, 3, 2, ".50;"},
      {0.5, 4, 2, "0.50;"},
      {-0.5, 4, 2, "-.50;"},
      {-0.5, 5, 2, "-0.50;"},
      {0.4, 1, 0, ".;"},
      // more than 19 decimals
      {0.5, 21, 20, ".50000000000000000000;"},
      {0.5, 22, 20, "0.50000000000000000000;"},
      {-1.0e-30, 25, 22, " 0.0000000000000000000000;"},
      {bits(0x3FB999999999999A), 27, 25, "0.1000000000000000055511151;"},
      {-0.4, 1, 0, ".;"},
      // d = 0 keeps the point
      {123.0, 5, 0, " 123.;"},
      {123.4, 4, 0, "123.;"},
      {123.4, 3, 0, "***;"},
      // too wide: w asterisks; a negative value needs one more column
      {12345.678, 5, 1, "*****;"},
      {1.0, 4, 2, "1.00;"},
      {-1.0, 5, 2, "-1.00;"},
      {-1.0, 4, 2, "****;"},
      {999.9999999999995, 16, 12, "****************;"},  // rounds to 1000.000000000000
      {-99.99999999999995, 16, 12, "****************;"},  // rounds to -100.000000000000
      {999.999999999999, 16, 12, "999.999999999999;"},
      {-99.999999999999, 16, 12, "-99.999999999999;"},
      // infinities and NaN by the field's width
      {kInf, 8, 2, "Infinity;"},
      {kInf, 12, 2, "    Infinity;"},
      {kInf, 7, 2, "    Inf;"},
      {kInf, 3, 0, "Inf;"},
      {kInf, 2, 0, "**;"},
      {-kInf, 9, 2, "-Infinity;"},
      {-kInf, 8, 2, "    -Inf;"},
      {-kInf, 4, 1, "-Inf;"},
      {-kInf, 3, 1, "***;"},
      {kNaN, 3, 1, "NaN;"},
      {kNaN, 16, 12, "             NaN;"},
      {kNaN, 2, 1, "**;"},
  };
  for (const auto& r : rows) EXPECT_EQ(F(r.v, r.w, r.d), r.expected) << "F" << r.w << "." << r.d << " of " << r.v;
}

// ---- Iw, list-directed integer, Aw ----------------------------------------

struct IntRow {
  std::int64_t v;
  int w;
  const char* expected;
};

TEST(IntegerField, RightJustifiedOrAsterisks) {
  const IntRow rows[] = {
      {10, 1, "*;"},          {7, 1, "7;"},        {0, 1, "0;"},         {0, 4, "   0;"},
      {-12, 3, "-12;"},       {-12, 2, "**;"},     {1, 3, "  1;"},       {12, 6, "    12;"},
      {-3, 4, "  -3;"},       {9999, 4, "9999;"},  {10000, 4, "****;"},  {-999, 4, "-999;"},
      {-1000, 4, "****;"},
  };
  for (const auto& r : rows) {
    std::string s;
    int_w(s, r.v, r.w);
    EXPECT_EQ(s + ';', r.expected) << "I" << r.w << " of " << r.v;
  }
}

TEST(IntegerField, ListDirectedIsTwelveWide) {
  const std::pair<std::int32_t, const char*> rows[] = {
      {5, "           5;"},
      {-12, "         -12;"},
      {0, "           0;"},
      {std::numeric_limits<std::int32_t>::max(), "  2147483647;"},
      {std::numeric_limits<std::int32_t>::min(), " -2147483648;"},
  };
  for (const auto& [v, expected] : rows) {
    std::string s;
    list_integer(s, v);
    EXPECT_EQ(s + ';', expected) << v;
  }
}

TEST(TextField, ShorterPaddedOnTheLeftLongerCut) {
  const struct {
    const char* text;
    int w;
    const char* expected;
  } rows[] = {
      {"Mo", 4, "  Mo;"}, {"S ", 4, "  S ;"}, {"Direct", 8, "  Direct;"}, {"Graphene", 6, "Graphe;"},
      {"MoS2    ", 6, "MoS2  ;"}, {"abcd", 4, "abcd;"}, {"", 3, "   ;"},
  };
  for (const auto& r : rows) {
    std::string s;
    text_w(s, r.text, r.w);
    EXPECT_EQ(s + ';', r.expected) << "A" << r.w << " of '" << r.text << "'";
  }
}

// ---- random values against an independent decimal oracle --------------------

// The C library's %f and %e conversions are exact (correctly rounded from the
// binary value, ties to even) here; the layout around them is built below
// from the rules of the two fields, without the code under test.
std::string oracle_fixed(double v, int w, int d) {
  std::vector<char> buf(400 + static_cast<std::size_t>(d));
  std::snprintf(buf.data(), buf.size(), "%.*f", d, v);
  std::string t = buf.data();
  if (d == 0) t += '.';  // the point is written even without decimals
  if (t[0] == '-' && t.find_first_of("123456789") == std::string::npos) t.erase(0, 1);
  std::size_t zero = t[0] == '-' ? 1 : 0;
  if (t.size() > static_cast<std::size_t>(w) && t.compare(zero, 2, "0.") == 0) t.erase(zero, 1);
  if (t.size() > static_cast<std::size_t>(w)) return std::string(static_cast<std::size_t>(w), '*') + ';';
  return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t + ';';
}

std::string oracle_list_double(double v) {
  if (v == 0.0) return "  0.000000000000000E+000;";
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.14e", v);
  int h = std::atoi(std::strchr(buf, 'e') + 1) + 1;
  if (h >= 0 && h <= 15) {
    std::snprintf(buf, sizeof buf, "%.*f", 15 - h, v);
    std::string t = buf;
    if (h == 15) t += '.';  // no decimals, the point stays
    return std::string(19 - t.size(), ' ') + t + "     ;";
  }
  std::snprintf(buf, sizeof buf, "%.15e", v);
  std::string t = buf;
  std::size_t e = t.find('e');
  int x = std::atoi(t.c_str() + e + 1);
  char ex[16];
  std::snprintf(ex, sizeof ex, "E%c%03d", x < 0 ? '-' : '+', x < 0 ? -x : x);
  std::string out = t.substr(0, e) + ex;
  return std::string(24 - out.size(), ' ') + out + ';';
}

// Random values over many magnitudes, values next to the decimal powers
// where the forms change, and random bit patterns.
std::vector<double> random_values() {
  std::mt19937_64 gen(20240611);
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  std::uniform_int_distribution<int> mag(-25, 30);
  std::vector<double> out;
  for (int i = 0; i < 60000; ++i) {
    double v = mant(gen) * std::pow(10.0, mag(gen));
    out.push_back(gen() & 1 ? -v : v);
  }
  for (int k = -20; k <= 20; ++k) {
    double p = std::pow(10.0, k);
    for (double base : {p, p * (1.0 - 5e-16), p * (1.0 - 5e-15)}) {
      double a = base, b = base;
      for (int s = 0; s < 40; ++s) {
        out.push_back(a);
        out.push_back(-b);
        a = std::nextafter(a, kInf);
        b = std::nextafter(b, 0.0);
      }
    }
  }
  for (int i = 0; i < 20000; ++i) {
    double v = bits(gen());
    if (std::isfinite(v)) out.push_back(v);
  }
  // exact binary ties of two decimals, such as 0.125 and 2.5
  for (int i = -4000; i <= 4000; ++i) out.push_back(i / 8.0);
  return out;
}

TEST(Oracle, FixedWithTwelveDecimalsInForty) {
  std::size_t bad = 0;
  for (double v : random_values()) {
    std::string got = F(v, 40, 12), want = oracle_fixed(v, 40, 12);
    if (got != want && ++bad <= 10)
      ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint64_t>(v) << "\n got  " << got << "\n want "
                    << want;
  }
  EXPECT_EQ(bad, 0u);
}

TEST(Oracle, FixedNarrowFieldsDropTheLeadingZero) {
  // Fields too narrow for "0." show the point first, then asterisks.
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::size_t bad = 0;
  for (int i = 0; i < 20000; ++i) {
    double v = u(gen);
    for (auto [w, d] : {std::pair{3, 2}, {4, 2}, {5, 3}, {6, 5}, {2, 1}, {21, 20}, {22, 20}, {23, 22}, {30, 25}}) {
      std::string got = F(v, w, d), want = oracle_fixed(v, w, d);
      if (got != want && ++bad <= 10) ADD_FAILURE() << v << " F" << w << "." << d << " got " << got << " want " << want;
    }
  }
  EXPECT_EQ(bad, 0u);
}

TEST(Oracle, ListDirectedDouble) {
  std::size_t bad = 0;
  for (double v : random_values()) {
    std::string got = G(v), want = oracle_list_double(v);
    if (got != want && ++bad <= 10)
      ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint64_t>(v) << "\n got  " << got << "\n want "
                    << want;
  }
  EXPECT_EQ(bad, 0u);
}

}  // namespace
