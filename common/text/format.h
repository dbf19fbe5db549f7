// A format text such as "(5(A4,2X))" compiled into a list of edits: when
// the program is built, for a format written in the program (a static
// Format of a literal text is constant data), or when it is made.
#pragma once

#include <array>        // the edits held in place
#include <cstddef>      // size_t
#include <span>         // the edits
#include <string_view>  // the format text
#include <vector>       // the edits of a long format

namespace textio {

// One compiled node. Data edits consume an item; X moves the position;
// a group repeats the nodes up to its matching GroupEnd.
struct Edit {
  enum class Op : unsigned char { I, F, A, Aw, X, Group, GroupEnd };
  Op op;
  int w = 0;       // width (I, F, Aw), count (X), repeat count (Group)
  int d = 0;       // decimals (F)
  int match = 0;   // Group: index of its GroupEnd; GroupEnd: index of its Group
};

class Format {
 public:
  // Compiles "(...)" with Iw, Fw.d, Aw, A, nX and k(...), an optional repeat
  // count before I, F and A. A malformed text is a programming error and
  // throws std::invalid_argument (a literal one stops the build).
  constexpr explicit Format(std::string_view text);

  std::span<const Edit> edits() const {
    return on_heap_.empty() ? std::span<const Edit>(in_place_.data(), size_) : std::span<const Edit>(on_heap_);
  }
  // Index where processing resumes when the format ends with items left:
  // the last top-level group, or 0 when there is none.
  int reversion() const { return reversion_; }
  bool has_data() const { return has_data_; }
  // Every edit is a plain Fw.d (no groups, no X): a statement with one item
  // per edit is one record of those fields in order.
  bool all_fixed() const { return all_fixed_; }
  // The format is (A): a statement with one text item is that text as one
  // record.
  bool one_text() const { return size_ == 1 && edits()[0].op == Edit::Op::A; }

 private:
  // The edits of most formats are held in place; a longer one has them all
  // on the heap.
  static constexpr std::size_t kInPlace = 20;

  class Parser;
  // Throws the std::invalid_argument of a malformed text.
  [[noreturn]] static void refuse(std::string_view text);
  constexpr void add(const Edit& e);
  constexpr Edit& at(std::size_t i) { return on_heap_.empty() ? in_place_[i] : on_heap_[i]; }

  std::array<Edit, kInPlace> in_place_{};
  std::vector<Edit> on_heap_;
  std::size_t size_ = 0;
  int reversion_ = 0;
  bool has_data_ = false;
  bool all_fixed_ = false;
};

// ---- how a format text is compiled ----------------------------------------

class Format::Parser {
 public:
  constexpr Parser(std::string_view t, Format& out) : t_(t), out_(out) {}

  constexpr void parse() {
    skip();
    expect('(');
    list(0);
    expect(')');
    skip();
    if (i_ != t_.size()) bad();
  }

 private:
  [[noreturn]] void bad() const { refuse(t_); }
  static constexpr bool digit(char c) { return c >= '0' && c <= '9'; }
  static constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
  constexpr void skip() {
    while (i_ < t_.size() && t_[i_] == ' ') ++i_;
  }
  constexpr char peek() {
    skip();
    return i_ < t_.size() ? upper(t_[i_]) : '\0';
  }
  constexpr void expect(char c) {
    if (peek() != c) bad();
    ++i_;
  }
  constexpr int number() {  // -1 when no digits
    skip();
    if (i_ >= t_.size() || !digit(t_[i_])) return -1;
    int v = 0;
    while (i_ < t_.size() && digit(t_[i_])) {
      v = v * 10 + (t_[i_++] - '0');
      if (v > 100000) bad();
    }
    return v;
  }
  constexpr int size() const { return static_cast<int>(out_.size_); }

  // A comma-separated list up to (not including) the closing parenthesis.
  constexpr void list(int depth) {
    if (peek() == ')') return;
    for (;;) {
      item(depth);
      if (peek() != ',') return;
      ++i_;
    }
  }

  constexpr void item(int depth) {
    const int count = number();
    const char c = peek();
    if (c == 'X') {
      ++i_;
      out_.add({Edit::Op::X, count < 0 ? 1 : count});
      return;
    }
    if (c == '(') {
      ++i_;
      const int open = size();
      if (depth == 0) out_.reversion_ = open;
      out_.add({Edit::Op::Group, count < 0 ? 1 : count});
      list(depth + 1);
      expect(')');
      out_.at(static_cast<std::size_t>(open)).match = size();
      out_.add({Edit::Op::GroupEnd, 0, 0, open});
      return;
    }
    // A repeat count on a data edit is a group that format reversion skips.
    int open = -1;
    if (count >= 0) {
      open = size();
      out_.add({Edit::Op::Group, count, 1});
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
    out_.has_data_ = true;
    out_.add(e);
    if (open >= 0) {
      out_.at(static_cast<std::size_t>(open)).match = size();
      out_.add({Edit::Op::GroupEnd, 0, 0, open});
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
  Format& out_;
};

constexpr void Format::add(const Edit& e) {
  if (size_ == kInPlace && on_heap_.empty()) on_heap_.assign(in_place_.begin(), in_place_.end());
  if (on_heap_.empty()) {
    in_place_[size_] = e;
  } else {
    on_heap_.push_back(e);
  }
  ++size_;
}

constexpr Format::Format(std::string_view text) {
  Parser(text, *this).parse();
  all_fixed_ = size_ > 0;
  for (std::size_t i = 0; i < size_; ++i)
    if (at(i).op != Edit::Op::F) all_fixed_ = false;
}

}  // namespace textio
