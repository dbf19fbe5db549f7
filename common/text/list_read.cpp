// List-directed input statements and whole-record input; the number
// grammar itself is in number_read.cpp.
#include <algorithm>  // min, fill
#include <string>     // delimited text values

#include "list_read.h"

#include "failure.h"
#include "textio.h"
#include "units.h"

namespace textio {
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
    if (!src_.next(rec_)) src_.stop(message::kEndOfFile);
  }

  // Returns how many targets were given a value.
  std::size_t statement(std::span<const Target> targets) {
    std::size_t t = 0;
    // Doubles of this record, each after blanks and ending with a blank or
    // the record: read directly. Anything else (a comma, slash, quote,
    // repeat count, the record's end or a value that is not a number) is
    // left, from the start of that value, to the general reader below.
    while (t < targets.size() && targets[t].kind == Target::Kind::Double) {
      const char* const d = rec_.data();
      const std::size_t m = rec_.size();
      std::size_t p = pos_;
      while (p < m && blank(d[p])) ++p;
      if (p >= m) break;
      const char c = d[p];
      if (c == ',' || c == '/' || c == '\'' || c == '"') break;
      double v = 0;
      std::size_t used = 0;
      if (!list_read::number_prefix(rec_.substr(p), v, used)) break;
      if (p + used < m && !blank(d[p + used])) break;
      *static_cast<double*>(targets[t].p) = v;
      pos_ = p + used;
      sep_pending_ = true;
      ++t;
    }
    std::size_t given = t;
    while (t < targets.size()) {
      Kind k = next_value();
      if (k == Kind::Slash) return given;
      std::size_t copies = 1;
      if (repeat_ > 0) copies = repeat_;
      for (std::size_t c = 0; c < copies && t < targets.size(); ++c, ++t)
        if (k == Kind::Value) {
          store(targets[t]);
          ++given;
        }
    }
    return given;
  }

 private:
  enum class Kind { Value, Null, Slash };

  char at() const { return rec_[pos_]; }
  bool end_of_record() const { return pos_ >= rec_.size(); }
  void next_record() {
    if (!src_.next(rec_)) src_.stop(message::kEndOfFile);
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
      if (r == 0) src_.stop(message::kSyntaxError);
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
        if (quoted_ || !list_read::to_double(value_, *static_cast<double*>(t.p))) src_.stop(message::kSyntaxError);
        break;
      case Target::Kind::Integer:
        if (open_) close_value();
        if (quoted_ || !list_read::to_integer(value_, *static_cast<std::int32_t*>(t.p))) src_.stop(message::kSyntaxError);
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

std::size_t read_list(int unit, std::initializer_list<Target> targets) {
  return read_list(unit, std::span<const Target>(targets.begin(), targets.size()));
}

std::size_t read_list(int unit, std::span<const Target> targets) {
  Source src(unit);
  return Scanner(src).statement(targets);
}

std::size_t read_list(std::string_view var, std::initializer_list<Target> targets) {
  return read_list(var, std::span<const Target>(targets.begin(), targets.size()));
}

std::size_t read_list(std::string_view var, std::span<const Target> targets) {
  Source src(var);
  return Scanner(src).statement(targets);
}

void read_record(int unit, std::string& line) {
  std::string_view rec;
  if (!units::next_record(unit, rec)) fail(message::kEndOfFile, unit, units::file_name(unit));
  std::size_t n = std::min(line.size(), rec.size());
  line.replace(0, n, rec.substr(0, n));
  std::fill(line.begin() + static_cast<std::ptrdiff_t>(n), line.end(), ' ');
}

bool read_whole_record(int unit, std::string_view& line, std::size_t limit) {
  bool too_long = false;
  if (!units::next_record(unit, line, limit, too_long)) fail(message::kEndOfFile, unit, units::file_name(unit));
  return !too_long;
}

bool read_whole_record(int unit, std::string& line, std::size_t limit) {
  std::string_view rec;
  if (!read_whole_record(unit, rec, limit)) return false;
  line.assign(rec);
  return true;
}

}  // namespace textio
