// The exact fixed-point path of Fw.d and of the list-directed double field,
// and the fast decimal reader, checked against the C library's exact
// conversions (printf rounds the exact binary value, ties to even; strtod
// gives the nearest double) on millions of values of every magnitude, on
// ties and on the values where a digit is carried.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "edit.h"
#include "failure.h"
#include "list_read.h"
#include "textio.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr long kScale = 20;  // the instrumented build checks memory, not the millions
#else
constexpr long kScale = 1;
#endif

double from_bits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Fw.d by the rules of the fixed-point edit, from printf's exact digits.
std::string oracle_fixed(double v, int w, int d) {
  std::string t(400 + static_cast<std::size_t>(d), '\0');
  int n = std::snprintf(t.data(), t.size(), "%.*f", d, v);
  t.resize(static_cast<std::size_t>(n));
  bool neg = t[0] == '-';
  if (neg) t.erase(0, 1);
  if (t.find_first_of("123456789") == std::string::npos) neg = false;
  std::string ip = t.substr(0, t.find('.'));
  std::string frac = d > 0 ? t.substr(ip.size() + 1) : "";
  std::size_t len = (neg ? 1 : 0) + ip.size() + 1 + frac.size();
  if (ip == "0" && len > static_cast<std::size_t>(w)) {
    ip.clear();
    --len;
  }
  if (len > static_cast<std::size_t>(w)) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - len, ' ') + (neg ? "-" : "") + ip + "." + frac;
}

// The 24-character list-directed double field, from printf's digits.
std::string oracle_list(double v) {
  if (v == 0.0) return "  0.000000000000000E+000";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);
  int h = std::atoi(std::strchr(buf, 'e') + 1) + 1;
  if (h >= 0 && h <= 15) return oracle_fixed(v, 19, 15 - h) + "     ";
  std::snprintf(buf, sizeof buf, "%.15e", v);
  std::string s = buf;
  std::size_t e = s.find('e');
  int x = std::atoi(s.c_str() + e + 1);
  char ex[16];
  std::snprintf(ex, sizeof ex, "E%c%03d", x < 0 ? '-' : '+', std::abs(x));
  std::string body = s.substr(0, e) + ex;
  return std::string(24 - body.size(), ' ') + body;
}

std::string fixed(double v, int w, int d) {
  std::string out;
  textio::edit::fixed(out, v, w, d);
  return out;
}

std::string list(double v) {
  std::string out;
  textio::edit::list_double(out, v);
  return out;
}

// Stops the loop at the first few mismatches with a readable report.
struct Mismatches {
  int count = 0;
  bool add(const std::string& what, const std::string& got, const std::string& want) {
    if (got == want) return true;
    ADD_FAILURE() << what << "\n   got [" << got << "]\n  want [" << want << "]";
    return ++count < 5;
  }
};

std::string describe(double v, int w, int d) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "F%d.%d of %a (%.17g)", w, d, v, v);
  return buf;
}

// A finite double from random bits.
double random_finite(std::mt19937_64& rng) {
  for (;;) {
    double v = from_bits(rng());
    if (std::isfinite(v)) return v;
  }
}

// Magnitudes spread evenly over the decades lo to hi, either sign.
double random_decades(std::mt19937_64& rng, double lo, double hi) {
  std::uniform_real_distribution<double> e(lo, hi);
  double v = std::pow(10.0, e(rng));
  return rng() & 1 ? -v : v;
}

TEST(FastPathFixed, F16_12OnRandomBitsOfEveryMagnitude) {
  std::mt19937_64 rng(1);
  Mismatches m;
  for (long i = 0; i < 1000000 / kScale; ++i) {
    double v = random_finite(rng);
    if (!m.add(describe(v, 16, 12), fixed(v, 16, 12), oracle_fixed(v, 16, 12))) break;
  }
}

TEST(FastPathFixed, F16_12OnStructureFileValues) {
  // Fractions, heights and lattice lengths, and the largest values the
  // integer path takes (up to about 10^7 at 12 decimals) and beyond.
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> frac(-1.5, 1.5), big(-3e7, 3e7);
  Mismatches m;
  for (long i = 0; i < 3000000 / kScale; ++i) {
    double v = i % 3 == 0 ? big(rng) : i % 3 == 1 ? frac(rng) : random_decades(rng, -16, 8);
    if (!m.add(describe(v, 16, 12), fixed(v, 16, 12), oracle_fixed(v, 16, 12))) break;
  }
}

TEST(FastPathFixed, EveryWidthAndDecimalCount) {
  // Narrow fields show the dropped leading 0 and the asterisks.
  std::mt19937_64 rng(3);
  Mismatches m;
  for (long i = 0; i < 2000000 / kScale; ++i) {
    int d = static_cast<int>(rng() % 21);
    int w = 1 + static_cast<int>(rng() % 40);
    double v = random_decades(rng, -22, 21);
    if (!m.add(describe(v, w, d), fixed(v, w, d), oracle_fixed(v, w, d))) break;
  }
}

TEST(FastPathFixed, TiesRoundToEven) {
  // j / 2^(d+1) with j odd lies exactly halfway between two d-decimal
  // values; its neighbours one unit in the last place away do not.
  std::mt19937_64 rng(4);
  Mismatches m;
  for (long i = 0; i < 600000 / kScale; ++i) {
    int d = static_cast<int>(rng() % 20);
    int bits = 1 + static_cast<int>(rng() % 52);
    std::uint64_t j = (rng() >> (64 - bits)) | 1;
    double v = std::ldexp(static_cast<double>(j), -(d + 1));
    if (rng() & 1) v = -v;
    for (double x : {v, std::nextafter(v, 0.0), std::nextafter(v, 2 * v)})
      if (!m.add(describe(x, 30, d), fixed(x, 30, d), oracle_fixed(x, 30, d))) return;
  }
  // Known halves: 0.125 and 0.375 at two decimals, 0.5 at none.
  EXPECT_EQ(fixed(0.125, 5, 2), " 0.12");
  EXPECT_EQ(fixed(0.375, 5, 2), " 0.38");
  EXPECT_EQ(fixed(0.5, 3, 0), " 0.");
  EXPECT_EQ(fixed(1.5, 3, 0), " 2.");
  EXPECT_EQ(fixed(2.5, 3, 0), " 2.");
}

TEST(FastPathFixed, CarriesZerosSubnormalsAndTheEndOfTheIntegerPath) {
  Mismatches m;
  auto check = [&](double v, int w, int d) { return m.add(describe(v, w, d), fixed(v, w, d), oracle_fixed(v, w, d)); };
  for (int d = 0; d <= 19; ++d) {
    for (int k = -d; k <= 20; ++k) {
      // Around 10^k and around the values that carry into it.
      double p = std::pow(10.0, k);
      double carry = p - 0.5 * std::pow(10.0, -d);
      for (double c : {p, carry}) {
        double x = c;
        for (int u = 0; u < 20; ++u) x = std::nextafter(x, 0.0);
        for (int u = 0; u < 40; ++u, x = std::nextafter(x, 1e300)) {
          if (!check(x, 40, d) || !check(-x, 40, d)) return;
        }
      }
    }
    // The largest rounded value the integer path holds: 10^19 units.
    double edge = std::pow(10.0, 19 - d);
    double x = edge;
    for (int u = 0; u < 20; ++u) x = std::nextafter(x, 0.0);
    for (int u = 0; u < 40; ++u, x = std::nextafter(x, 1e300))
      if (!check(x, 45, d)) return;
  }
  for (double v : {0.0, -0.0, 5e-324, -5e-324, 2.2250738585072009e-308, -1e-13, 1e-13, 4.9999999999999e-13,
                   5e-13, -5e-13, 5.0000000000001e-13, 9.9999999999995, 9.99999999999949, 4503599627370495.5,
                   4503599627370496.0, 1e300, -1e300})
    for (int d : {0, 1, 12, 15, 19})
      if (!check(v, 40, d) || !check(v, 16, d) || !check(v, 3, d)) return;
  EXPECT_EQ(fixed(-1e-13, 16, 12), "  0.000000000000");
  EXPECT_EQ(fixed(-0.0, 16, 12), "  0.000000000000");
  EXPECT_EQ(fixed(2.46, 16, 12), "  2.460000000000");
  EXPECT_EQ(fixed(0.5, 3, 2), ".50");
  EXPECT_EQ(fixed(12345.678, 5, 1), "*****");
}

TEST(FastPathListDouble, RandomBitsAndStructureValues) {
  std::mt19937_64 rng(5);
  Mismatches m;
  for (long i = 0; i < 2000000 / kScale; ++i) {
    double v = i % 2 ? random_finite(rng) : random_decades(rng, -3, 17);
    if (!m.add(describe(v, 24, 15), list(v), oracle_list(v))) break;
  }
}

TEST(FastPathListDouble, WhereTheFormOrTheDigitCountChanges) {
  // Around 0.1 and each power of ten up to 10^16, and around the values
  // whose 15-digit rounding carries into the next power.
  Mismatches m;
  for (int k = -1; k <= 16; ++k) {
    double p = std::pow(10.0, k);
    for (double c : {p, p * (1 - 5e-16), p * (1 - 5e-17)}) {
      double x = c;
      for (int u = 0; u < 30; ++u) x = std::nextafter(x, 0.0);
      for (int u = 0; u < 60; ++u, x = std::nextafter(x, 1e300)) {
        if (!m.add(describe(x, 24, 15), list(x), oracle_list(x))) return;
        if (!m.add(describe(-x, 24, 15), list(-x), oracle_list(-x))) return;
      }
    }
  }
  EXPECT_EQ(list(1.0), "   1.00000000000000     ");
  EXPECT_EQ(list(0.5), "  0.500000000000000     ");
  EXPECT_EQ(list(0.05), "  5.000000000000000E-002");
  EXPECT_EQ(list(1e15), "  1.000000000000000E+015");
  EXPECT_EQ(list(0.09999999999999999), "  0.100000000000000     ");
  EXPECT_EQ(list(100000.0), "   100000.000000000     ");
  EXPECT_EQ(list(-3.0), "  -3.00000000000000     ");
}

// ---- a decimal of a given number of digits, read back -------------------

// The rule itself: the scientific text of digits - 1 decimals, read back;
// v itself when that text lies beyond the largest double.
double oracle_rounded(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
  const double back = std::strtod(buf, nullptr);
  return std::isinf(back) ? v : back;
}

TEST(FastPathDigits, RoundedToDigitsOnEveryMagnitudeAndAtEachCarry) {
  std::mt19937_64 rng(8);
  int bad = 0;
  auto check = [&](double v, int digits) {
    const double got = textio::edit::rounded_to_digits(v, digits), want = oracle_rounded(v, digits);
    if (std::memcmp(&got, &want, sizeof got) == 0) return true;
    ADD_FAILURE() << std::hexfloat << v << " (" << std::defaultfloat << v << ") to " << digits << " digits gave " << got
                  << ", want " << want;
    return ++bad < 5;
  };
  for (long i = 0; i < 1000000 / kScale; ++i) {
    const double v = i % 4 == 0 ? random_finite(rng) : random_decades(rng, -25, 25);
    if (!check(v, 1 + static_cast<int>(rng() % 17))) return;
  }
  // Around each power of ten and the values whose rounding carries into it,
  // and the ties of exact binary fractions.
  for (int digits = 1; digits <= 17; ++digits)
    for (int k = -22; k <= 22; ++k) {
      const double p = std::pow(10.0, k);
      for (double c : {p, p * (1 - 0.5 * std::pow(10.0, 1 - digits))}) {
        double x = c;
        for (int u = 0; u < 8; ++u) x = std::nextafter(x, 0.0);
        for (int u = 0; u < 16; ++u, x = std::nextafter(x, 1e300))
          if (!check(x, digits) || !check(-x, digits)) return;
      }
    }
  for (double v : {0.125, 0.375, 2.5, 0.5, 1.5, 1.0000000000005, 4503599627370495.5, 4503599627370497.0, 5e-324,
                   2.2250738585072014e-308, 1.7976931348623157e308, 0.0, -0.0})
    for (int digits = 1; digits <= 17; ++digits)
      if (!check(v, digits)) return;
}

// ---- reading -------------------------------------------------------------

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The text in one of the forms the number grammar reads, and the same
// number in the form strtod reads.
struct Text {
  std::string ours, theirs;
};

Text random_text(std::mt19937_64& rng, double v) {
  char buf[128];
  switch (rng() % 6) {
    case 0:
      std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(rng() % 21), v);
      break;
    case 1:
      std::snprintf(buf, sizeof buf, "%.17g", v);
      break;
    case 2:
      std::snprintf(buf, sizeof buf, "%.*e", static_cast<int>(rng() % 25), v);
      break;
    case 3:
      std::snprintf(buf, sizeof buf, "%.*E", static_cast<int>(rng() % 18), v);
      break;
    case 4:
      std::snprintf(buf, sizeof buf, "%.16f", v);
      break;
    default: {  // long digit strings, beyond what 64 bits hold
      std::string s = std::to_string(rng() % 1000) + ".";
      int n = 15 + static_cast<int>(rng() % 30);
      for (int k = 0; k < n; ++k) s += static_cast<char>('0' + rng() % 10);
      std::snprintf(buf, sizeof buf, "%s", s.c_str());
    }
  }
  Text t{buf, buf};
  if (t.ours.find_first_of("eE") != std::string::npos && rng() % 3 == 0) {  // D exponent
    t.ours[t.ours.find_first_of("eE")] = rng() & 1 ? 'D' : 'd';
  }
  if (t.ours[0] != '-' && rng() % 4 == 0) t.ours.insert(0, "+");
  return t;
}

TEST(FastPathRead, NearestDoubleLikeStrtod) {
  std::mt19937_64 rng(6);
  int bad = 0;
  for (long i = 0; i < 3000000 / kScale && bad < 5; ++i) {
    double v = i % 2 ? random_decades(rng, -30, 30) : std::uniform_real_distribution<double>(-2, 2)(rng);
    Text t = random_text(rng, v);
    double want = std::strtod(t.theirs.c_str(), nullptr);
    double got = -12345.0;
    bool ok = textio::list_read::to_double(t.ours, got);
    if (!ok || !same(got, want)) {
      ADD_FAILURE() << "[" << t.ours << "] gave " << got << " (ok " << ok << "), want " << want;
      ++bad;
    }
  }
}

TEST(FastPathRead, ExactPowersAndTheEdgeOfTheShortcut) {
  // 2^53 and its neighbours, 22 and 23 decimals, 16 to 20 digits.
  const char* cases[] = {"9007199254740992",    "9007199254740993",     "9007199254740991",
                         "0.9007199254740993",  "0.9523809523809523",   "1e22",
                         "1e23",                "1.0e-22",              "1e-23",
                         "123456789012345678",  "12345678901234567890", "0.0000000000000000000001",
                         "00000000000000000001.5", "1.", ".5",          "4.9406564584124654e-324",
                         "2.2250738585072014e-308", "1.7976931348623157e308", "0.1", "0.3333333333333333",
                         "6.508548225219", "-0.000000000000", "1.5e+05", "1.5e-05",
                         // zeros that end the decimals, past 2^53 with them and not without
                         "2.4600000000000000", "-1.2300000000000000", "20.0000000000000000", "0.12345678901234560",
                         "9007199254740993.000", "900719925474099.30", "123.45600000000000000"};
  for (const char* c : cases) {
    double got = 0;
    ASSERT_TRUE(textio::list_read::to_double(c, got)) << c;
    EXPECT_TRUE(same(got, std::strtod(c, nullptr))) << c;
  }
}

TEST(FastPathRead, RecordsReadInOnePassMatchStrtod) {
  // Values of a record read straight from it: the value ends at a blank,
  // comma, slash or the end of the record; anything else is a syntax error.
  textio::set_failure_throws(true);
  std::mt19937_64 rng(7);
  const char* seps[] = {" ", "  ", ",", " , ", "\t"};
  for (long i = 0; i < 300000 / kScale; ++i) {
    double v[3];
    std::string rec = rng() & 1 ? "  " : "";
    Text t[3];
    for (int k = 0; k < 3; ++k) {
      t[k] = random_text(rng, std::uniform_real_distribution<double>(-30, 30)(rng));
      rec += t[k].ours;
      rec += k < 2 ? seps[rng() % 5] : (rng() & 1 ? " /" : "");
    }
    textio::read_list(std::string_view(rec), {v[0], v[1], v[2]});
    for (int k = 0; k < 3; ++k)
      ASSERT_TRUE(same(v[k], std::strtod(t[k].theirs.c_str(), nullptr))) << "[" << rec << "] value " << k;
  }
  for (const char* bad : {"1.5x 2 3", "1 2e 3", "1 2 1.5e5.3", "1 2 --1", "1.2.3 4 5", "1 2 3+", "1 'a' 2"}) {
    double a, b, c;
    try {
      textio::read_list(std::string_view(bad), {a, b, c});
      ADD_FAILURE() << "no failure for [" << bad << "]";
    } catch (const textio::Failure& f) {
      EXPECT_EQ(f.message, 59) << bad;
    }
  }
  double a = 0, b = 0, c = 0;
  textio::read_list(std::string_view("2*1.25 7/ 8"), {a, b, c});
  EXPECT_EQ(a, 1.25);
  EXPECT_EQ(b, 1.25);
  EXPECT_EQ(c, 7.0);
}

}  // namespace
