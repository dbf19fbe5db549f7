// List-directed input statements and whole-record input.
#include "list_read.h"

#include <charconv>  // from_chars: exact, locale-free
#include <cmath>     // HUGE_VAL
#include <limits>    // infinity
#include <string>    // value text

#include "failure.h"
#include "textio.h"
#include "units.h"

namespace textio {
namespace list_read {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool to_double(std::string_view s, double& out) {
  std::size_t i = 0, n = s.size();
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::size_t mant_begin = i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < n && digit(s[i])) ++i, ++int_digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && digit(s[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return false;
  std::size_t mant_end = i;
  std::size_t exp_begin = n;
  if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    ++i;
    exp_begin = i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != n) return false;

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
  bool zero = true;
  for (char c : mant)
    if (c >= '1' && c <= '9') zero = false;
  if (zero) {
    out = neg ? -0.0 : 0.0;
    return true;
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
      if (blank(c)) {
        ++pos_;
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
    value_.clear();
    quoted_ = false;
    if (c == '\'' || c == '"') {
      quoted_ = true;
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
            value_ += c;
            ++pos_;
            continue;
          }
          break;
        }
        value_ += ch;
      }
    } else {
      std::size_t b = pos_;
      while (pos_ < rec_.size() && !ends_value(rec_[pos_])) ++pos_;
      value_.assign(rec_.substr(b, pos_ - b));
    }
    return Kind::Value;
  }

  void store(const Target& t) {
    switch (t.kind) {
      case Target::Kind::Double:
        if (quoted_ || !list_read::to_double(value_, *static_cast<double*>(t.p))) src_.stop(59);
        break;
      case Target::Kind::Integer:
        if (quoted_ || !list_read::to_integer(value_, *static_cast<std::int32_t*>(t.p))) src_.stop(59);
        break;
      case Target::Kind::Text: {
        auto& s = *static_cast<std::string*>(t.p);
        std::size_t n = std::min(s.size(), value_.size());
        s.replace(0, n, value_, 0, n);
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
  std::string value_;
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
