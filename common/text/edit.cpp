#include "edit.h"

#include "decimal_digits.h"  // kPow10, kPairs, scaled_round, put8

#include <bit>       // endian
#include <charconv>  // to_chars: exact, locale-free decimal text
#include <cmath>     // isnan, isinf
#include <cstdlib>   // abs
#include <cstring>   // memcpy
#include <optional>  // a mode guard only for subnormal values

#include "fpmode.h"  // subnormal values rendered exactly

namespace textio::edit {
namespace {

void pad(std::string& out, std::size_t field, std::size_t len) {
  if (field > len) out.append(field - len, ' ');
}

// A negative value that rounds to zero is written without its sign.
bool shows_minus(bool neg, bool zero) { return neg && !zero; }

// The one layout of a Fw.d field, into out[0, w): the digits text "I.F"
// (I is "0" for a zero integer part) right-justified after blanks and a
// minus sign (shows_minus); the 0 before the point goes when only then
// the text fits, and a text that still does not fit leaves w asterisks.
// out has room for max(w, 32).
[[gnu::always_inline]] inline void place_fixed(char* out, std::size_t w, bool neg, bool zero, std::string_view digits) {
  neg = shows_minus(neg, zero);
  std::size_t len = digits.size() + (neg ? 1 : 0);
  if (len > w && digits.size() >= 2 && digits[0] == '0' && digits[1] == '.') {
    digits.remove_prefix(1);
    --len;
  }
  if (len > w) {
    std::memset(out, '*', w);
    return;
  }
  char* p = out + (w - len);
  if (w <= 32) {  // blanks in four word stores (room for 32 at out)
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    for (int i = 0; i < 32; i += 8) std::memcpy(out + i, &kBlanks, 8);
  } else {
    std::memset(out, ' ', w - len);
  }
  if (neg) *p++ = '-';
  std::memcpy(p, digits.data(), digits.size());
}

// The digits text of any finite value rounded to d decimals, through the
// general conversion, in store; sets neg and zero.
std::string_view general_digits(std::string& store, double v, int d, bool& neg, bool& zero) {
  // Room for 309 integer digits, a sign, the point and the decimals.
  store.resize(static_cast<std::size_t>(d) + 320);
  char* first = store.data();
  std::optional<fpmode::ExactOperands> exact;
  if (fpmode::subnormal(v)) exact.emplace();
  auto res = std::to_chars(first, first + store.size(), v, std::chars_format::fixed, d);
  exact.reset();
  if (d == 0) *res.ptr++ = '.';  // Fw.0 keeps its point
  std::string_view t(first, static_cast<std::size_t>(res.ptr - first));
  neg = !t.empty() && t.front() == '-';
  if (neg) t.remove_prefix(1);
  zero = t.find_first_of("123456789") == std::string_view::npos;
  return t;
}

// q / 10^d for 0 <= d <= 19, each a division by a constant (a multiplication).
inline std::uint64_t div_pow10(std::uint64_t q, int d) {
  switch (d) {
#define TEXTIO_DIV_CASE(n) \
  case n:                  \
    return q / kPow10[n];
    TEXTIO_DIV_CASE(0) TEXTIO_DIV_CASE(1) TEXTIO_DIV_CASE(2) TEXTIO_DIV_CASE(3) TEXTIO_DIV_CASE(4)
    TEXTIO_DIV_CASE(5) TEXTIO_DIV_CASE(6) TEXTIO_DIV_CASE(7) TEXTIO_DIV_CASE(8) TEXTIO_DIV_CASE(9)
    TEXTIO_DIV_CASE(10) TEXTIO_DIV_CASE(11) TEXTIO_DIV_CASE(12) TEXTIO_DIV_CASE(13) TEXTIO_DIV_CASE(14)
    TEXTIO_DIV_CASE(15) TEXTIO_DIV_CASE(16) TEXTIO_DIV_CASE(17) TEXTIO_DIV_CASE(18)
#undef TEXTIO_DIV_CASE
    default:  // 19
      return q / kPow10[19];
  }
}

// The n lowest decimal digits of v (leading zeros included; v < 10^n)
// ending at p; returns their start.
char* put_digits(char* p, std::uint64_t v, int n) {
  for (; n >= 8; n -= 8) {
    p -= 8;
    put8(p, static_cast<std::uint32_t>(v % 100000000U));
    v /= 100000000U;
  }
  auto c = static_cast<std::uint32_t>(v);
  for (; n >= 2; n -= 2) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (c % 100), 2);
    c /= 100;
  }
  if (n == 1) *--p = static_cast<char>('0' + c);
  return p;
}

// The digits text "I.F" of the rounded scaled magnitude q with d decimals,
// ending at end (at most 40 characters before it); returns its start. A
// part of at most 8 digits (the common case) is written as 8 at once, the
// leading zeros of the decimals where the point and the integer part go,
// those of the integer part before the start.
[[gnu::always_inline]] inline char* scaled_digits(char* end, std::uint64_t q, int d) {
  const std::uint64_t ip = div_pow10(q, d);
  const std::uint64_t frac = q - ip * kPow10[d];
  char* p = end - d;
  if (d <= 8) {
    put8(p - (8 - d), static_cast<std::uint32_t>(frac));  // its leading zeros fall where the point and digits go
  } else {
    put_digits(end, frac, d);
  }
  *--p = '.';
  int ip_digits = 1;
  while (ip_digits < 19 && ip >= kPow10[ip_digits]) ++ip_digits;
  if (ip_digits <= 8) {
    put8(p - 8, static_cast<std::uint32_t>(ip));
    return p - ip_digits;
  }
  return put_digits(p, ip, ip_digits);
}

// Fw.d of the rounded scaled magnitude q appended to out.
void append_scaled(std::string& out, bool neg, std::uint64_t q, std::size_t w, int d) {
  char buf[48];
  char* first = scaled_digits(buf + sizeof buf, q, d);
  const std::size_t at = out.size();
  out.resize(at + (w < 32 ? 32 : w));
  place_fixed(out.data() + at, w, neg, q == 0, {first, static_cast<std::size_t>(buf + sizeof buf - first)});
  out.resize(at + w);
}

// The decimal exponent of a to_chars scientific text such as "1.5e-05".
int exponent_of(std::string_view sci) {
  const char* p = sci.data() + sci.find('e') + 1;
  if (*p == '+') ++p;
  int e = 0;
  std::from_chars(p, sci.data() + sci.size(), e);
  return e;
}

}  // namespace

void list_integer(std::string& out, std::int32_t v) { int_w(out, v, 12); }

void int_w(std::string& out, std::int64_t v, int w) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  auto len = static_cast<std::size_t>(res.ptr - buf);
  if (w < 0) w = 0;
  if (len > static_cast<std::size_t>(w)) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  pad(out, static_cast<std::size_t>(w), len);
  out.append(buf, len);
}

bool fixed_field(char* out, double v, int w, int d) {
  std::uint64_t q;
  if (w < 1 || w > 32 || d < 0 || !scaled_round(v, d, q)) return false;
  char buf[48];
  char* first = scaled_digits(buf + sizeof buf, q, d);
  place_fixed(out, static_cast<std::size_t>(w), std::signbit(v), q == 0,
              {first, static_cast<std::size_t>(buf + sizeof buf - first)});
  return true;
}

void fixed(std::string& out, double v, int w, int d) {
  if (w < 0) w = 0;
  if (d < 0) d = 0;
  auto uw = static_cast<std::size_t>(w);
  char field[32];
  if (fixed_field(field, v, w, d)) {  // finite, of modest magnitude, in a field of at most 32
    out.append(field, uw);
    return;
  }
  std::uint64_t q;
  if (scaled_round(v, d, q)) {  // finite, of modest magnitude
    append_scaled(out, std::signbit(v), q, uw, d);
    return;
  }
  if (std::isnan(v)) {
    if (w >= 3) {
      pad(out, uw, 3);
      out += "NaN";
    } else {
      out.append(uw, '*');
    }
    return;
  }
  if (std::isinf(v)) {
    bool neg = v < 0;
    std::string_view word = w >= 8 + neg ? "Infinity" : "Inf";
    if (w >= static_cast<int>(word.size()) + neg) {
      pad(out, uw, word.size() + neg);
      if (neg) out += '-';
      out.append(word);
    } else {
      out.append(uw, '*');
    }
    return;
  }
  std::string store;
  bool neg = false, zero = false;
  std::string_view digits = general_digits(store, v, d, neg, zero);
  const std::size_t at = out.size();
  out.resize(at + (uw < 32 ? 32 : uw));
  place_fixed(out.data() + at, uw, neg, zero, digits);
  out.resize(at + uw);
}

std::size_t fixed_length(double v, int d) {
  if (d < 0) d = 0;
  std::string store;
  bool neg = false, zero = false;
  std::string_view digits = general_digits(store, v, d, neg, zero);
  return digits.size() + (shows_minus(neg, zero) ? 1 : 0);
}

void text_w(std::string& out, std::string_view s, int w) {
  if (w < 0) w = 0;
  auto uw = static_cast<std::size_t>(w);
  if (s.size() < uw) {
    pad(out, uw, s.size());
    out.append(s);
  } else {
    out.append(s.substr(0, uw));
  }
}

void list_double(std::string& out, double v) {
  if (std::isnan(v)) {
    pad(out, 24, 3);
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    fixed(out, v, 24, 0);
    return;
  }
  if (fpmode::zero(v)) {  // either sign; a subnormal value is not zero
    out += "  0.000000000000000E+000";
    return;
  }
  // Fixed-point form of a value from 0.1 to below 10^15: H is the number
  // of integer digits, one more when the 15-digit rounding carries into a
  // new digit (0.99999999999999995 gives 1.00000000000000).
  const double a = std::fabs(v);
  if (a >= 0.1 && a < 1e15) {
    int h = 0;
    if (a >= 1.0) {
      auto ip = static_cast<std::uint64_t>(a);
      while (h < 16 && ip >= kPow10[h]) ++h;
    }
    std::uint64_t q;
    if (scaled_round(a, 15 - h, q)) {
      if (q >= kPow10[15]) ++h;
      if (h <= 15 && (q < kPow10[15] || scaled_round(a, 15 - h, q))) {
        append_scaled(out, std::signbit(v), q, 19, 15 - h);
        out.append(5, ' ');
        return;
      }
    }
  }
  char buf[64];
  std::optional<fpmode::ExactOperands> exact;
  if (fpmode::subnormal(v)) exact.emplace();
  // The 15-digit rounding decides the form.
  auto r15 = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::string_view s15(buf, static_cast<std::size_t>(r15.ptr - buf));
  int h = exponent_of(s15) + 1;
  if (h >= 0 && h <= 15) {
    fixed(out, v, 19, 15 - h);
    out.append(5, ' ');
    return;
  }
  // Exponent form from the 16-digit rounding, with its own exponent.
  auto r16 = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 15);
  std::string_view s16(buf, static_cast<std::size_t>(r16.ptr - buf));
  std::size_t epos = s16.find('e');
  std::string_view mant = s16.substr(0, epos);
  int e16 = exponent_of(s16);
  char ebuf[8];
  int ae = std::abs(e16);
  ebuf[0] = 'E';
  ebuf[1] = e16 < 0 ? '-' : '+';
  ebuf[2] = static_cast<char>('0' + ae / 100);
  ebuf[3] = static_cast<char>('0' + ae / 10 % 10);
  ebuf[4] = static_cast<char>('0' + ae % 10);
  pad(out, 24, mant.size() + 5);
  out.append(mant);
  out.append(ebuf, 5);
}

void shortest(std::string& out, double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

}  // namespace textio::edit
