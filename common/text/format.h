// A format text such as "(5(A4,2X))" compiled once into a list of edits.
#pragma once

#include <string_view>  // the format text
#include <vector>       // the compiled edits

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
  // throws std::invalid_argument.
  explicit Format(std::string_view text);

  const std::vector<Edit>& edits() const { return edits_; }
  // Index where processing resumes when the format ends with items left:
  // the last top-level group, or 0 when there is none.
  int reversion() const { return reversion_; }
  bool has_data() const { return has_data_; }
  // Every edit is a plain Fw.d (no groups, no X): a statement with one item
  // per edit is one record of those fields in order.
  bool all_fixed() const { return all_fixed_; }
  // The format is (A): a statement with one text item is that text as one
  // record.
  bool one_text() const { return edits_.size() == 1 && edits_[0].op == Edit::Op::A; }

 private:
  std::vector<Edit> edits_;
  int reversion_ = 0;
  bool has_data_ = false;
  bool all_fixed_ = false;
};

}  // namespace textio
