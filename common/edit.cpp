#include "edit.h"

#include <charconv>  // to_chars: exact, locale-free decimal text
#include <cmath>     // isnan, isinf
#include <cstdlib>   // abs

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
  if (d > 400) {
    big.resize(static_cast<std::size_t>(d) + 512);
    first = big.data();
    last = first + big.size();
  }
  auto res = std::to_chars(first, last, v, std::chars_format::fixed, d);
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

void fixed(std::string& out, double v, int w, int d) {
  if (w < 0) w = 0;
  if (d < 0) d = 0;
  auto uw = static_cast<std::size_t>(w);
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
  if (v == 0.0) {  // either sign
    out += "  0.000000000000000E+000";
    return;
  }
  char buf[64];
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

}  // namespace textio::edit
