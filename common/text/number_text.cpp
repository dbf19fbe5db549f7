// Number text for message lines: exact and locale-free, subnormal values
// included; and the value of a decimal of a given number of digits.
#include <charconv>  // to_chars, from_chars
#include <cmath>     // isfinite, fabs, copysign
#include <cstring>   // memcpy
#include <optional>  // a mode guard only for subnormal values

#include "decimal_digits.h"  // scaled_round, kPow10
#include "fpmode.h"
#include "textio.h"

namespace textio {
namespace {

template <class... Form>
std::string render(double v, Form... form) {
  std::optional<fpmode::ExactOperands> exact;
  if (fpmode::subnormal(v)) exact.emplace();
  char buf[400];  // room for the 309 integer digits of the largest double
  auto res = std::to_chars(buf, buf + sizeof buf, v, form...);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string shortest_text(double v) { return render(v); }

std::string decimals_text(double v, int d) {
  if (d < 0) d = 0;
  if (d > 60) d = 60;
  std::string t = render(v, std::chars_format::fixed, d);
  // A negative value that rounds to zero has no sign.
  if (t.front() == '-' && t.find_first_of("123456789") == std::string::npos) t.erase(0, 1);
  return t;
}

namespace edit {

double rounded_to_digits(double v, int digits) {
  if (!std::isfinite(v) || v == 0.0) return v;
  const double a = std::fabs(v);
  // The decimal is D 10^-d with D of `digits` digits, D = |v| 10^d rounded:
  // exact when 0 <= d <= 19 (scaled_round), and D 10^-d is then one
  // division of two exact doubles (D <= 2^53), which rounds to the nearest
  // double as reading the text does. 10^e <= |v| < 10^(e + 2) with e from
  // the binary exponent (e2 log10 2 rounded down, log10 2 < 0.30103).
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const int e2 = static_cast<int>(bits >> 52) - 1023;
  const int e = (e2 * 30103 - (e2 < 0 ? 99999 : 0)) / 100000;
  int d = digits - 1 - e;
  std::uint64_t q = 0;
  if (digits >= 1 && digits <= 17 && e2 > -1023 && d >= 1 && d <= 19 && scaled_round(a, d, q)) {
    // One digit too many: |v| is at least 10^(e + 1), or D carried into a
    // new digit (then one decimal fewer gives the same number).
    if (q >= kPow10[digits]) {
      --d;
      scaled_round(a, d, q);
    }
    if (q <= (std::uint64_t{1} << 53)) return std::copysign(static_cast<double>(q) / static_cast<double>(kPow10[d]), v);
  }
  std::optional<fpmode::ExactOperands> exact;
  if (fpmode::subnormal(v)) exact.emplace();
  char buf[40];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1).ptr;
  double y = v;
  std::from_chars(buf, end, y);
  return y;
}

}  // namespace edit

}  // namespace textio
