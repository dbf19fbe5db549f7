#include "format.h"

#include <cctype>     // toupper, isdigit
#include <stdexcept>  // invalid_argument

namespace textio {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  void parse(std::vector<Edit>& out, int& reversion, bool& has_data) {
    skip();
    expect('(');
    list(out, 0, reversion, has_data);
    expect(')');
    skip();
    if (i_ != t_.size()) bad();
  }

 private:
  [[noreturn]] void bad() const { throw std::invalid_argument("bad format: " + std::string(t_)); }
  void skip() {
    while (i_ < t_.size() && t_[i_] == ' ') ++i_;
  }
  char peek() {
    skip();
    return i_ < t_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(t_[i_]))) : '\0';
  }
  void expect(char c) {
    if (peek() != c) bad();
    ++i_;
  }
  int number() {  // -1 when no digits
    skip();
    if (i_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[i_]))) return -1;
    int v = 0;
    while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) {
      v = v * 10 + (t_[i_++] - '0');
      if (v > 100000) bad();
    }
    return v;
  }

  // A comma-separated list up to (not including) the closing parenthesis.
  void list(std::vector<Edit>& out, int depth, int& reversion, bool& has_data) {
    if (peek() == ')') return;
    for (;;) {
      item(out, depth, reversion, has_data);
      if (peek() != ',') return;
      ++i_;
    }
  }

  void item(std::vector<Edit>& out, int depth, int& reversion, bool& has_data) {
    int count = number();
    char c = peek();
    if (c == 'X') {
      ++i_;
      out.push_back({Edit::Op::X, count < 0 ? 1 : count});
      return;
    }
    if (c == '(') {
      ++i_;
      int open = static_cast<int>(out.size());
      if (depth == 0) reversion = open;
      out.push_back({Edit::Op::Group, count < 0 ? 1 : count});
      list(out, depth + 1, reversion, has_data);
      expect(')');
      out[open].match = static_cast<int>(out.size());
      out.push_back({Edit::Op::GroupEnd, 0, 0, open});
      return;
    }
    // A repeat count on a data edit is a group that format reversion skips.
    int open = -1;
    if (count >= 0) {
      open = static_cast<int>(out.size());
      out.push_back({Edit::Op::Group, count, 1});
    }
    ++i_;
    Edit e{Edit::Op::I};
    if (c == 'I') {
      e.w = number();
      if (e.w < 1) bad();
    } else if (c == 'F') {
      e.op = Edit::Op::F;
      e.w = number();
      expect('.');
      e.d = number();
      if (e.w < 1 || e.d < 0) bad();
    } else if (c == 'A') {
      e.w = number();
      e.op = e.w < 0 ? Edit::Op::A : Edit::Op::Aw;
      if (e.w == 0) bad();
    } else {
      bad();
    }
    has_data = true;
    out.push_back(e);
    if (open >= 0) {
      out[open].match = static_cast<int>(out.size());
      out.push_back({Edit::Op::GroupEnd, 0, 0, open});
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

}  // namespace

Format::Format(std::string_view text) {
  Parser(text).parse(edits_, reversion_, has_data_);
  all_fixed_ = !edits_.empty();
  for (const Edit& e : edits_)
    if (e.op != Edit::Op::F) all_fixed_ = false;
}

}  // namespace textio
