// List-directed input statements and whole-record input.
#include "list_read.h"

#include <bit>       // endian
#include <charconv>  // from_chars: exact, locale-free
#include <cmath>     // HUGE_VAL
#include <cstring>   // memcpy
#include <limits>    // infinity
#include <string>    // value text

#include "failure.h"
#include "textio.h"
#include "units.h"

namespace textio {
namespace list_read {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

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

}  // namespace

namespace {

// Reads the number at the start of s: used is where the number grammar
// stops, which may be before the end of s. False when no number starts s.
bool number_prefix(std::string_view s, double& out, std::size_t& used) {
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

}  // namespace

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

}  // namespace list_read

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

// The records of one statement's source: a channel, or one text variable.
class Source {
 public:
  explicit Source(int unit) : unit_(unit) {}
  explicit Source(std::string_view var) : unit_(kInternal), var_(var), internal_(true) {}

  bool next(std::string_view& rec) {
    if (!internal_) return units::next_record(unit_, rec);
    if (used_) return false;
    used_ = true;
    rec = var_;
    return true;
  }
  [[noreturn]] void stop(int message) const {
    fail(message, unit_, internal_ ? std::string("Internal List-Directed Read") : units::file_name(unit_));
  }

 private:
  int unit_;
  std::string_view var_;
  bool internal_ = false;
  bool used_ = false;
};

class Scanner {
 public:
  explicit Scanner(Source& src) : src_(src) {
    if (!src_.next(rec_)) src_.stop(24);
  }

  void statement(std::span<const Target> targets) {
    std::size_t t = 0;
    while (t < targets.size()) {
      Kind k = next_value();
      if (k == Kind::Slash) return;
      std::size_t copies = 1;
      if (repeat_ > 0) copies = repeat_;
      for (std::size_t c = 0; c < copies && t < targets.size(); ++c, ++t)
        if (k == Kind::Value) store(targets[t]);
      if (open_) close_value();
    }
  }

 private:
  enum class Kind { Value, Null, Slash };

  char at() const { return rec_[pos_]; }
  bool end_of_record() const { return pos_ >= rec_.size(); }
  void next_record() {
    if (!src_.next(rec_)) src_.stop(24);
    pos_ = 0;
  }

  // Finds the next value, null or slash; the end of a record is a blank.
  Kind next_value() {
    repeat_ = 0;
    for (;;) {
      if (end_of_record()) {
        next_record();
        continue;
      }
      char c = at();
      if (blank(c)) {  // the whole run of blanks
        std::size_t p = pos_ + 1;
        const std::size_t m = rec_.size();
        while (p < m && blank(rec_[p])) ++p;
        pos_ = p;
        continue;
      }
      if (c == ',') {
        ++pos_;
        if (sep_pending_) {
          sep_pending_ = false;
          continue;
        }
        return Kind::Null;
      }
      if (c == '/') return Kind::Slash;
      break;
    }
    sep_pending_ = true;
    // r*c or r*: a run of digits and an asterisk.
    std::size_t k = pos_;
    while (k < rec_.size() && rec_[k] >= '0' && rec_[k] <= '9') ++k;
    if (k > pos_ && k < rec_.size() && rec_[k] == '*') {
      std::int32_t r = 0;
      std::string_view digits = rec_.substr(pos_, k - pos_);
      if (!list_read::to_integer(digits, r)) r = 2147483647;
      if (r == 0) src_.stop(59);
      repeat_ = static_cast<std::size_t>(r);
      pos_ = k + 1;
      if (end_of_record() || ends_value(at())) return Kind::Null;
    }
    char c = at();
    quoted_ = false;
    if (c == '\'' || c == '"') {
      quoted_ = true;
      text_.clear();
      ++pos_;
      for (;;) {
        if (end_of_record()) {  // a delimited text goes on in the next record
          next_record();
          continue;
        }
        char ch = at();
        ++pos_;
        if (ch == c) {
          if (!end_of_record() && at() == c) {
            text_ += c;
            ++pos_;
            continue;
          }
          break;
        }
        text_ += ch;
      }
      value_ = text_;
    } else {
      open_ = true;  // its end is found by store() or close_value()
    }
    return Kind::Value;
  }

  // An unquoted value ends before the next blank, comma or slash, or with
  // its record; the view stays valid until the next record is read.
  void close_value() {
    const std::size_t b = pos_, m = rec_.size();
    const char* d = rec_.data();
    std::size_t e = b;
    while (e < m && !ends_value(d[e])) ++e;
    pos_ = e;
    value_ = rec_.substr(b, e - b);
    open_ = false;
  }

  void store(const Target& t) {
    switch (t.kind) {
      case Target::Kind::Double:
        if (open_) {
          // Number and value end in one pass: where the number grammar stops
          // at a value separator or the record end, that is the value.
          std::string_view rest = rec_.substr(pos_);
          double v = 0;
          std::size_t used = 0;
          if (list_read::number_prefix(rest, v, used) && (used == rest.size() || ends_value(rest[used]))) {
            value_ = rest.substr(0, used);
            pos_ += used;
            open_ = false;
            *static_cast<double*>(t.p) = v;
            break;
          }
          close_value();
        }
        if (quoted_ || !list_read::to_double(value_, *static_cast<double*>(t.p))) src_.stop(59);
        break;
      case Target::Kind::Integer:
        if (open_) close_value();
        if (quoted_ || !list_read::to_integer(value_, *static_cast<std::int32_t*>(t.p))) src_.stop(59);
        break;
      case Target::Kind::Text: {
        if (open_) close_value();
        auto& s = *static_cast<std::string*>(t.p);
        std::size_t n = std::min(s.size(), value_.size());
        s.replace(0, n, value_.substr(0, n));
        std::fill(s.begin() + static_cast<std::ptrdiff_t>(n), s.end(), ' ');
        break;
      }
    }
  }

  Source& src_;
  std::string_view rec_;
  std::size_t pos_ = 0;
  bool sep_pending_ = false;
  std::size_t repeat_ = 0;
  bool quoted_ = false;
  bool open_ = false;       // an unquoted value whose end is not yet found
  std::string_view value_;  // the last value: into the record, or text_
  std::string text_;        // a delimited text value, quotes resolved
};

}  // namespace

void read_list(int unit, std::initializer_list<Target> targets) {
  read_list(unit, std::span<const Target>(targets.begin(), targets.size()));
}

void read_list(int unit, std::span<const Target> targets) {
  Source src(unit);
  Scanner(src).statement(targets);
}

void read_list(std::string_view var, std::initializer_list<Target> targets) {
  read_list(var, std::span<const Target>(targets.begin(), targets.size()));
}

void read_list(std::string_view var, std::span<const Target> targets) {
  Source src(var);
  Scanner(src).statement(targets);
}

void read_record(int unit, std::string& line) {
  std::string_view rec;
  if (!units::next_record(unit, rec)) fail(24, unit, units::file_name(unit));
  std::size_t n = std::min(line.size(), rec.size());
  line.replace(0, n, rec.substr(0, n));
  std::fill(line.begin() + static_cast<std::ptrdiff_t>(n), line.end(), ' ');
}

}  // namespace textio
