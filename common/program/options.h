// A program's command line as one table: each option's names, the kind of
// value it takes and its lines of the help; the parser, --help, --version,
// the usage after a mistake and the wording of every argument error come
// from the table.
#pragma once

#include <array>             // the texts of a short list
#include <cstddef>           // size_t
#include <cstdint>           // whole numbers
#include <initializer_list>  // a short list as written in a table
#include <span>              // the rows of a table
#include <stdexcept>         // BadArgument
#include <string>            // values, messages
#include <string_view>       // names, help lines
#include <vector>            // values

namespace program {

// What follows an option: nothing, a number, a whole number, a text, one
// word of a list, or a fixed count of texts (--tran TRAN_A TRAN_B).
enum class Kind { Flag, Number, Integer, Text, Word, Texts };

// A few texts of a row, written in place in the table (its help lines, the
// words of Kind::Word): a table is constant data, made when the program is
// built, and nothing of it is allocated or copied when the program starts.
// Each text is kept as its start and length, which keeps the rows short.
class Texts {
 public:
  static constexpr std::size_t kMost = 3;

  constexpr Texts() = default;
  // More than kMost texts, or one longer than 65535 characters: a table that
  // does not compile.
  constexpr Texts(std::initializer_list<std::string_view> texts) {
    if (texts.size() > kMost) throw std::length_error("more texts than a table row holds");
    for (std::string_view t : texts) {
      if (t.size() > 0xffff) throw std::length_error("a text longer than a table row holds");
      start_[size_] = t.data();
      length_[size_++] = static_cast<std::uint16_t>(t.size());
    }
  }

  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr std::string_view operator[](std::size_t k) const { return {start_[k], length_[k]}; }

  // The texts in order, for a range-for.
  class Iterator {
   public:
    constexpr Iterator(const Texts& texts, std::size_t k) : texts_(&texts), k_(k) {}
    constexpr std::string_view operator*() const { return (*texts_)[k_]; }
    constexpr Iterator& operator++() {
      ++k_;
      return *this;
    }
    constexpr bool operator==(const Iterator& other) const { return k_ == other.k_; }

   private:
    const Texts* texts_;
    std::size_t k_;
  };
  constexpr Iterator begin() const { return {*this, 0}; }
  constexpr Iterator end() const { return {*this, size_}; }

 private:
  std::array<const char*, kMost> start_{};
  std::array<std::uint16_t, kMost> length_{};
  std::uint8_t size_ = 0;
};

// One row of the table.
struct Option {
  std::string_view names = {};  // "--max-area", "-o, --out": a short name first
  Kind kind = Kind::Flag;
  std::string_view value = {};  // the value's name in the help and errors: "S"
  Texts help = {};              // its help lines, the first beside the names
  // A given time more: its value replaces the last one, or (repeated) every
  // value is kept in order.
  bool repeated = false;
  int count = 1;                        // the texts of Kind::Texts
  std::int32_t least = INT32_MIN;       // the smallest whole number (Kind::Integer)
  Texts words = {};                     // the words of Kind::Word
  bool any_case = false;                // a word matched in either case
  std::string_view heading = {};        // a line of the help before the row ("Output:")
};

// A program's table, constant data like its rows: `options` is an array of
// rows defined beside it.
struct Table {
  std::string_view name;            // "latticefit": the start of every error line
  std::string_view version;         // the line of --version
  std::string_view head;            // the help before the option lines
  std::span<const Option> options;  // without --help and --version, which every table has
  std::string_view tail;            // the help after them
  std::size_t column = 0;           // where the help lines of a row start
};

// The long name of a row, under which its values are kept ("-o, --out":
// "--out").
std::string_view long_name(const Option& row);

// Bad arguments: what is wrong, for the line "PROGRAM: why"; exit status 2.
class BadArgument : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An unknown long option near one of the table's: its line names the one
// meant, and stands without the help.
class MistypedOption : public BadArgument {
 public:
  using BadArgument::BadArgument;
};

// The help of a table: head, every row (and -h, --help and --version), tail.
std::string help_text(const Table& table);

// What a command line gave: the options by their last name (their long
// one, a view of the table's text), each time with its values, and the
// other arguments in order.
class Arguments {
 public:
  bool has(std::string_view option) const;
  // The values of the last time the option was given, or of every time.
  const std::vector<std::string>& last(std::string_view option) const;
  std::vector<std::string> every(std::string_view option) const;
  // The last value as text, number or whole number, or the fallback.
  std::string text(std::string_view option, const std::string& fallback = {}) const;
  double number(std::string_view option, double fallback) const;
  std::int64_t integer(std::string_view option, std::int64_t fallback) const;

  std::vector<std::string> files;  // the arguments that are not options

 private:
  friend struct Parser;
  // One time an option was given; an option that is not repeated keeps only
  // its last time.
  struct Given {
    std::string_view option;
    std::vector<std::string> values;
  };
  std::vector<Given> given_;  // in the order given
};

// What parsing asked for besides a run.
enum class Asked { Run, Help, Version };

struct Parsed {
  Asked asked = Asked::Run;
  Arguments arguments;
};

// The command line of argv against the table; throws BadArgument. --help or
// --version stops the parse where it stands.
Parsed parse(const Table& table, int argc, const char* const* argv);

// The one wording of a value that is not what its option expects:
// "OPTION expects WHAT, not 'TEXT'".
[[noreturn]] void refuse_value(std::string_view option, std::string_view what, std::string_view text);

// A number or whole number of an option's value, refused in that wording.
double number_value(std::string_view option, std::string_view text);
std::int64_t integer_value(std::string_view option, std::string_view text, std::int32_t least = INT32_MIN);

// The long option of the table nearest to a mistyped one, empty when none
// is near enough to be the one meant.
std::string nearest_option(const Table& table, std::string_view given);

}  // namespace program
