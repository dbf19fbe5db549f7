#include "edit.h"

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

// Fw.d of a finite value: the rounded text, or false when it cannot fit.
bool fixed_text(std::string& out, double v, int w, int d) {
  // Room for 309 integer digits, a sign, the point and the decimals.
  char small[512];
  std::string big;
  char* first = small;
  char* last = small + sizeof small;
  if (static_cast<std::size_t>(d) + 320 > sizeof small) {
    big.resize(static_cast<std::size_t>(d) + 320);
    first = big.data();
    last = first + big.size();
  }
  std::optional<fpmode::ExactOperands> exact;
  if (fpmode::subnormal(v)) exact.emplace();
  auto res = std::to_chars(first, last, v, std::chars_format::fixed, d);
  exact.reset();
  std::string_view t(first, static_cast<std::size_t>(res.ptr - first));
  bool neg = !t.empty() && t.front() == '-';
  if (neg) t.remove_prefix(1);
  bool all_zero = true;
  for (char c : t)
    if (c >= '1' && c <= '9') { all_zero = false; break; }
  if (all_zero) neg = false;  // negative values that round to zero are unsigned
  std::string_view ip = t.substr(0, t.find('.'));
  std::string_view frac = d > 0 ? t.substr(ip.size() + 1) : std::string_view{};
  bool zero_int = ip == "0";
  std::size_t len = (neg ? 1 : 0) + ip.size() + 1 + frac.size();
  if (zero_int && len > static_cast<std::size_t>(w)) {  // drop the optional 0
    ip = {};
    --len;
  }
  if (len > static_cast<std::size_t>(w)) return false;
  pad(out, static_cast<std::size_t>(w), len);
  if (neg) out += '-';
  out.append(ip);
  out += '.';
  out.append(frac);
  return true;
}

// ---- exact fixed-point path for values of modest magnitude -------------
//
// A finite double is m * 2^e with an integer m < 2^53. Rounding it to d
// decimals is rounding m * 10^d / 2^-e to an integer: with 10^d < 2^64 the
// product fits in 117 bits, so one 128-bit multiply, a shift and a look at
// the remainder give the correctly rounded result, ties to even, as the
// general conversion does. Values whose rounded result does not fit in
// 64 bits take the general path.

constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

// |v| * 10^d rounded to an integer (ties to even) into q; false when v is
// not finite, d > 19, or the result reaches 10^19.
[[gnu::always_inline]] inline bool scaled_round(double v, int d, std::uint64_t& q) {
  if (d < 0 || d > 19) return false;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7ff) return false;
  int e = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
  if (m == 0) {
    q = 0;
    return true;
  }
  if (e >= 0) return false;  // |v| >= 2^52: no room left for decimals
  const int s = -e;
  if (s >= 118) {  // m * 10^d < 2^117 <= half of 2^s: rounds to 0
    q = 0;
    return true;
  }
  __extension__ typedef unsigned __int128 u128;
  const u128 n = static_cast<u128>(m) * kPow10[d];
  u128 qq = n >> s;
  const u128 r = n - (qq << s);
  const u128 half = static_cast<u128>(1) << (s - 1);
  if (r > half || (r == half && (qq & 1) != 0)) ++qq;
  if (qq >= kPow10[19]) return false;
  q = static_cast<std::uint64_t>(qq);
  return true;
}

// "00" to "99": two digits per step.
constexpr char kPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// The n lowest decimal digits of v (leading zeros included; v < 10^n)
// ending at p; returns their start.
char* put_digits(char* p, std::uint64_t v, int n) {
  while (n >= 8) {  // two independent halves of four digits
    const auto chunk = static_cast<std::uint32_t>(v % 100000000U);
    v /= 100000000U;
    const std::uint32_t hi = chunk / 10000, lo = chunk % 10000;
    p -= 8;
    std::memcpy(p, kPairs + 2 * (hi / 100), 2);
    std::memcpy(p + 2, kPairs + 2 * (hi % 100), 2);
    std::memcpy(p + 4, kPairs + 2 * (lo / 100), 2);
    std::memcpy(p + 6, kPairs + 2 * (lo % 100), 2);
    n -= 8;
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

// Fw.d from the rounded scaled magnitude q: the same text as the general
// path, or asterisks when it cannot fit. The field is built in place and
// appended at once.
void fixed_from_scaled(std::string& out, bool neg, std::uint64_t q, int w, int d) {
  constexpr std::size_t kRoom = 64;  // > 19 + 1 + 19 digits and a sign
  char buf[kRoom];
  std::memset(buf, ' ', kRoom);
  char* const end = buf + kRoom;
  const std::uint64_t ip = q / kPow10[d];
  char* p = put_digits(end, q - ip * kPow10[d], d);
  *--p = '.';
  int ip_digits = 1;
  while (ip_digits < 19 && ip >= kPow10[ip_digits]) ++ip_digits;
  p = put_digits(p, ip, ip_digits);
  if (q == 0) neg = false;  // negative values that round to zero are unsigned
  std::size_t len = static_cast<std::size_t>(end - p) + (neg ? 1 : 0);
  const auto uw = static_cast<std::size_t>(w);
  if (ip == 0 && len > uw) {  // drop the optional 0
    ++p;
    --len;
  }
  if (len > uw) {
    out.append(uw, '*');
    return;
  }
  if (neg) *--p = '-';
  if (uw <= kRoom) {
    out.append(end - uw, uw);  // the blanks before p are already there
    return;
  }
  pad(out, uw, len);
  out.append(p, len);
}

// The 8 decimal digits of x < 10^8 (leading zeros included) at p[0, 8):
// both halves of four digits, then each pair, then each digit, divided in
// the lanes of one 64-bit word.
inline void put8(char* p, std::uint32_t x) {
  const std::uint64_t m = (x / 10000) | (static_cast<std::uint64_t>(x % 10000) << 32);
  const std::uint64_t h = ((m * 10486) >> 20) & 0x0000007F0000007FULL;  // /100 in each 32-bit lane
  const std::uint64_t pairs = h | ((m - h * 100) << 16);                // 16-bit lanes, first pair lowest
  const std::uint64_t t = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;  // /10 in each 16-bit lane
  std::uint64_t digits = t | ((pairs - t * 10) << 8);
  digits |= 0x3030303030303030ULL;
  static_assert(std::endian::native == std::endian::little);
  std::memcpy(p, &digits, 8);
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

// Fw.d (w <= 32) from the rounded scaled magnitude q into out[0, w), with
// room for 32 characters at out: the text of fixed_from_scaled, stored
// from the right straight into place (the field is never read back, so no
// load waits on the narrow stores that built it).
void fixed_field_from_scaled(char* out, bool neg, std::uint64_t q, int w, int d) {
  const std::uint64_t ip = div_pow10(q, d);
  int ip_digits = 1;
  while (ip_digits < 19 && ip >= kPow10[ip_digits]) ++ip_digits;
  if (q == 0) neg = false;  // negative values that round to zero are unsigned
  const auto uw = static_cast<std::size_t>(w);
  std::size_t len = static_cast<std::size_t>(ip_digits + 1 + d) + (neg ? 1 : 0);
  const bool drop_zero = ip == 0 && len > uw;  // the optional 0 goes first
  if (drop_zero) --len;
  if (len > uw) {
    std::memset(out, '*', uw);
    return;
  }
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  for (int i = 0; i < 32; i += 8) std::memcpy(out + i, &kBlanks, 8);
  std::uint64_t frac = q - ip * kPow10[d];
  char* p = out + uw;
  int k = d;
  for (; k >= 8; k -= 8) {
    p -= 8;
    put8(p, static_cast<std::uint32_t>(frac % 100000000U));
    frac /= 100000000U;
  }
  auto c = static_cast<std::uint32_t>(frac);
  for (; k >= 2; k -= 2) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (c % 100), 2);
    c /= 100;
  }
  if (k == 1) *--p = static_cast<char>('0' + c);
  *--p = '.';
  if (!drop_zero) {
    std::uint64_t v = ip;
    while (v >= 100) {
      p -= 2;
      std::memcpy(p, kPairs + 2 * (v % 100), 2);
      v /= 100;
    }
    if (v >= 10) {
      p -= 2;
      std::memcpy(p, kPairs + 2 * v, 2);
    } else {
      *--p = static_cast<char>('0' + v);
    }
  }
  if (neg) *--p = '-';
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
  fixed_field_from_scaled(out, std::signbit(v), q, w, d);
  return true;
}

void fixed(std::string& out, double v, int w, int d) {
  if (w < 0) w = 0;
  if (d < 0) d = 0;
  auto uw = static_cast<std::size_t>(w);
  std::uint64_t q;
  if (scaled_round(v, d, q)) {  // finite, of modest magnitude
    if (w >= 1 && w <= 32) {
      const std::size_t at = out.size();
      out.resize(at + 32);
      fixed_field_from_scaled(out.data() + at, std::signbit(v), q, w, d);
      out.resize(at + uw);
      return;
    }
    fixed_from_scaled(out, std::signbit(v), q, w, d);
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
  if (!fixed_text(out, v, w, d)) out.append(uw, '*');
}

std::size_t fixed_length(double v, int d) {
  std::string t;
  if (d < 0) d = 0;
  fixed_text(t, v, 400 + d, d);
  std::size_t b = t.find_first_not_of(' ');
  return b == std::string::npos ? 0 : t.size() - b;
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
        fixed_from_scaled(out, std::signbit(v), q, 19, 15 - h);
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
