// The number grammar of list-directed input: the text of a value to a
// double or a 32-bit integer, exactly (the nearest double).
#include <bit>       // endian
#include <charconv>  // from_chars: exact, locale-free
#include <cstring>   // memcpy
#include <limits>    // infinity
#include <string>    // value text

#include "list_read.h"

namespace textio::list_read {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The largest integer up to which every integer is a double.
constexpr std::uint64_t kTwo53 = std::uint64_t{1} << 53;

// Powers of ten that a double holds exactly.
constexpr double kExact10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Eight characters (little-endian in a word) that are all digits.
bool eight_digits(std::uint64_t v) {
  return (((v & 0xF0F0F0F0F0F0F0F0ULL) | (((v + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4)) ==
          0x3333333333333333ULL);
}

// The value of eight digits, the first character the most significant.
std::uint64_t eight_digit_value(std::uint64_t v) {
  v = (v & 0x0F0F0F0F0F0F0F0FULL) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFULL) * 6553601 >> 16;
  return (v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL >> 32;
}

// Appends the run of digits at p to the integer w (big is set once they
// exceed what 64 bits hold exactly); returns the first character after it.
inline const char* digit_run(const char* p, const char* end, std::uint64_t& w_io, bool& big_io) {
  std::uint64_t w = w_io;
  bool big = big_io;
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {  // eight digits at a time
      std::uint64_t chunk;
      std::memcpy(&chunk, p, 8);
      if (!eight_digits(chunk)) break;
      if (w < 10000000000ULL)
        w = w * 100000000ULL + eight_digit_value(chunk);
      else
        big = true;
      p += 8;
    }
  }
  for (; p < end && digit(*p); ++p) {
    if (w < 100000000000000000ULL)
      w = w * 10 + static_cast<std::uint64_t>(*p - '0');
    else
      big = true;
  }
  w_io = w;
  big_io = big;
  return p;
}

// A number's digits as one integer w and how many of them are decimals.
struct Digits {
  std::uint64_t w;
  std::ptrdiff_t decimals;
};

// The digits without the zeros that end the decimals ("2.4600000000000000"),
// which leave the value as it is, as far as w passes 2^53; the last decimal
// ends at end.
Digits without_end_zeros(Digits d, const char* end) {
  for (; d.w > kTwo53 && d.decimals > 0 && end[-1] == '0'; --end) {
    d.w /= 10;
    --d.decimals;
  }
  return d;
}

}  // namespace

// Reads the number at the start of s: used is where the number grammar
// stops, which may be before the end of s. False when no number starts s.
bool number_prefix(std::string_view s, double& out, std::size_t& used) {
  {
    // The common shape first: digits, a point and digits, no exponent, at
    // most 19 digits in all whose integer is at most 2^53, and at most 22
    // decimals: one exact IEEE division. Anything else takes the general
    // path below, from the start.
    const char* p = s.data();
    const char* const end = p + s.size();
    bool neg = false;
    if (p < end && (*p == '+' || *p == '-')) neg = *p++ == '-';
    const char* const first = p;
    std::uint64_t w = 0;
    while (p < end && digit(*p) && p - first < 19) w = w * 10 + static_cast<std::uint64_t>(*p++ - '0');
    const std::ptrdiff_t int_digits = p - first;
    std::ptrdiff_t frac_digits = 0;
    if (p < end && *p == '.') {
      const char* const f = ++p;
      if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8 && int_digits + (p - f) <= 11) {
          std::uint64_t chunk;
          std::memcpy(&chunk, p, 8);
          if (!eight_digits(chunk)) break;
          w = w * 100000000ULL + eight_digit_value(chunk);
          p += 8;
        }
      }
      while (p < end && digit(*p) && int_digits + (p - f) < 19) w = w * 10 + static_cast<std::uint64_t>(*p++ - '0');
      frac_digits = p - f;
    }
    const bool stops = p == end || !(digit(*p) || *p == '.' || *p == 'e' || *p == 'E' || *p == 'd' || *p == 'D');
    if (stops && int_digits + frac_digits > 0) {
      const auto give = [&](double v) {
        out = neg ? -v : v;
        used = static_cast<std::size_t>(p - s.data());
        return true;
      };
      if (frac_digits <= 22 && w <= kTwo53) return give(static_cast<double>(w) / kExact10[frac_digits]);
      // More than 2^53, not zero: the same without the zeros that end the
      // decimals, or else the general conversion of the digits, as the
      // general path below would reach it.
      if (const Digits d = without_end_zeros({w, frac_digits}, p); d.w <= kTwo53 && d.decimals <= 22)
        return give(static_cast<double>(d.w) / kExact10[d.decimals]);
      double v = 0;
      auto res = std::from_chars(first, p, v, std::chars_format::general);
      if (res.ec == std::errc() && res.ptr == p) return give(v);
    }
  }
  std::size_t i = 0, n = s.size();
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::size_t mant_begin = i;
  std::size_t int_digits = 0, frac_digits = 0;
  // The mantissa digits as one integer w, exact unless big is set (more
  // digits than 64 bits hold; w is then not used).
  std::uint64_t w = 0;
  bool big = false;
  const char* const base = s.data();
  std::size_t e = digit_run(base + i, base + n, w, big) - base;
  int_digits = e - i;
  i = e;
  if (i < n && s[i] == '.') {
    ++i;
    e = digit_run(base + i, base + n, w, big) - base;
    frac_digits = e - i;
    i = e;
  }
  if (int_digits + frac_digits == 0) return false;
  std::size_t mant_end = i;
  std::size_t exp_begin = n;
  bool e_marker = true;  // no exponent, or one with E or e
  if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    e_marker = s[i] == 'e' || s[i] == 'E';
    ++i;
    exp_begin = i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  used = i;
  n = i;
  s = s.substr(0, n);

  // The exponent, saturated: beyond a few thousand the result is 0 or inf.
  long long exp10 = 0;
  if (exp_begin < n) {
    std::size_t k = exp_begin;
    bool eneg = false;
    if (s[k] == '+' || s[k] == '-') eneg = s[k++] == '-';
    for (; k < n; ++k) {
      exp10 = exp10 * 10 + (s[k] - '0');
      if (exp10 > 100000) exp10 = 100000;
    }
    if (eneg) exp10 = -exp10;
  }
  // A mantissa of zeros is zero whatever its exponent.
  std::string_view mant = s.substr(mant_begin, mant_end - mant_begin);
  if (w == 0 && !big) {
    out = neg ? -0.0 : 0.0;
    return true;
  }
  // Common case: at most 2^53 as the integer of all mantissa digits, and a
  // power of ten up to 10^22 that a double holds exactly. Both operands are
  // exact, so one IEEE multiplication or division is the nearest double.
  const long long k = exp10 - static_cast<long long>(frac_digits);
  if (!big && w <= (std::uint64_t{1} << 53) && k >= -22 && k <= 22) {
    const auto dw = static_cast<double>(w);
    const double v = k < 0 ? dw / kExact10[-k] : dw * kExact10[k];
    out = neg ? -v : v;
    return true;
  }
  // The text as it stands when the exponent is one the general conversion
  // reads (E or e, not saturated); it rounds to the nearest double as well.
  if (e_marker && exp10 > -100000 && exp10 < 100000) {
    double v = 0;
    auto res = std::from_chars(s.data() + mant_begin, s.data() + n, v, std::chars_format::general);
    if (res.ec == std::errc() && res.ptr == s.data() + n) {
      out = neg ? -v : v;
      return true;
    }
  }
  thread_local std::string text;
  text.assign(mant);
  text += 'e';
  text += std::to_string(exp10);
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Decimal exponent of the leading digit decides overflow or underflow.
    long long lead = 0;
    std::size_t pos = 0;
    while (mant[pos] == '0' || mant[pos] == '.') ++pos;
    std::size_t point = mant.find('.');
    if (point == std::string_view::npos) point = mant.size();
    lead = pos < point ? static_cast<long long>(point - pos) : -static_cast<long long>(pos - point - 1);
    v = lead + exp10 > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (res.ec != std::errc()) {
    return false;
  }
  out = neg ? -v : v;
  return true;
}

bool to_double(std::string_view s, double& out) {
  double v = 0;
  std::size_t used = 0;
  if (!number_prefix(s, v, used) || used != s.size()) return false;
  out = v;
  return true;
}

bool to_integer(std::string_view s, std::int32_t& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (!digit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (neg) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}


}  // namespace textio::list_read
