// Output statements: list-directed records (80 columns) and formatted
// records with reversion, to the console and into text variables. Console
// records are captured in a memory file; each line feed shows as '|'.
#include <gtest/gtest.h>

#include <bit>      // bit_cast
#include <cstdint>  // uint64_t
#include <limits>   // infinity
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>  // _mm_getcsr, _mm_setcsr
#endif

#include "support.h"
#include "textio.h"

namespace {

using textio::Item;
using textio::kConsoleOut;
using textio::kInternal;
using unit_support::shown;

class WriteList : public unit_support::TextLayer {};

TEST_F(WriteList, WorkedExamples) {
  const struct {
    std::vector<Item> items;
    const char* expected;
  } rows[] = {
      {{1.0}, "   1.00000000000000     |"},
      {{-3.0}, "  -3.00000000000000     |"},
      {{1.0e-5}, "  1.000000000000000E-005|"},
      {{5}, "           5|"},
      {{-12}, "         -12|"},
      {{"ntot is", 24}, " ntot is          24|"},
      {{"x = ", "ab  "}, " x = ab  |"},
      {{1.0, 2.0, 1, 2, 3, 4},
       "   1.00000000000000        2.00000000000000                1           2|           3           4|"},
      {{}, "|"},
      // a text after a numeric item gets one blank
      {{5, "abc"}, "           5 abc|"},
      {{"a", 1.0}, " a   1.00000000000000     |"},
      // three doubles fill 72 columns; a fourth does not fit in the 8 left
      {{1.0, 2.0, 3.0, 4.0},
       "   1.00000000000000        2.00000000000000        3.00000000000000     |   4.00000000000000     |"},
      // a text of 7 after 72 columns fits exactly (blank + 7); one of 8 moves on
      {{1.0, 2.0, 3.0, "abcdefg"},
       "   1.00000000000000        2.00000000000000        3.00000000000000      abcdefg|"},
      {{1.0, 2.0, 3.0, "abcdefgh"},
       "   1.00000000000000        2.00000000000000        3.00000000000000     | abcdefgh|"},
      // six integers fill 72 columns, the seventh is 12 wide and moves on
      {{1, 2, 3, 4, 5, 6, 7},
       "           1           2           3           4           5           6|           7|"},
  };
  std::string want;
  for (const auto& r : rows) {
    textio::write_list(kConsoleOut, std::span<const Item>(r.items));
    want += r.expected;
  }
  EXPECT_EQ(shown(console()), want);
}

// A number that ends exactly at column 80 stays in its record; one column
// more and it starts the next.
TEST_F(WriteList, NumbersEndingAtColumnEighty) {
  const std::string one = "   1.00000000000000     ", five = "           5";
  const struct {
    std::size_t text;  // letters before the number (after the record's blank)
    Item number;
    std::string expected;
  } rows[] = {
      {55, 1.0, ' ' + std::string(55, 'a') + one + '\n'},
      {56, 1.0, ' ' + std::string(56, 'a') + '\n' + one + '\n'},
      {67, 5, ' ' + std::string(67, 'a') + five + '\n'},
      {68, 5, ' ' + std::string(68, 'a') + '\n' + five + '\n'},
  };
  for (const auto& r : rows) {
    unit_support::MemFile out;
    textio::units::reset(in_.fd(), out.fd());
    std::string text(r.text, 'a');
    textio::write_list(kConsoleOut, {Item(text), r.number});
    EXPECT_EQ(out.text(), r.expected) << r.text << " letters";
  }
}

TEST_F(WriteList, LongTextsSplitAfterSeventyNineCharacters) {
  auto letters = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  };
  const struct {
    std::size_t n;
    std::vector<std::size_t> pieces;  // text characters per record
  } rows[] = {{79, {79}}, {80, {79, 1}}, {158, {79, 79}}, {159, {79, 79, 1}}, {1, {1}}};
  for (const auto& r : rows) {
    unit_support::MemFile out;
    textio::units::reset(in_.fd(), out.fd());
    std::string text = letters(r.n);
    textio::write_list(kConsoleOut, {text});
    std::string want;
    std::size_t at = 0;
    for (std::size_t k : r.pieces) {
      want += ' ' + text.substr(at, k) + '\n';
      at += k;
    }
    EXPECT_EQ(out.text(), want) << r.n << " characters";
  }
}

TEST_F(WriteList, TextsMoveOnOrSplitWhenTheyDoNotFit) {
  std::string seventy(70, 'a'), ten(10, 'b'), hundred(100, 'c');
  // a text after a text that does not fit the 9 columns left starts a record
  textio::write_list(kConsoleOut, {seventy, ten});
  // a text after an integer: the integer's record ends, the text is split
  textio::write_list(kConsoleOut, {5, hundred});
  std::string want = ' ' + seventy + '\n' + ' ' + ten + '\n' + "           5\n" + ' ' + std::string(79, 'c') + '\n' +
                     ' ' + std::string(21, 'c') + '\n';
  EXPECT_EQ(console(), want);
}

TEST_F(WriteList, InternalRecordIsTheVariableBlankFilled) {
  std::string name(12, '#');
  textio::write_list(name, {"TRAN_A", "1"});
  EXPECT_EQ(name + ';', " TRAN_A1    ;");
  textio::write_list(name, {"TRAN_B", "100"});
  EXPECT_EQ(name + ';', " TRAN_B100  ;");
  // exactly the variable's length
  textio::write_list(name, {"TRAN_A", "12345"});
  EXPECT_EQ(name + ';', " TRAN_A12345;");
  EXPECT_EQ(console(), "");
}

TEST_F(WriteList, InternalOverflowStopsWith66) {
  std::string name(12, ' ');
  EXPECT_FAILURE(textio::write_list(name, {"TRAN_A", "123456"}), 66, kInternal, "Internal List-Directed Write");
  std::string small(5, ' ');
  EXPECT_FAILURE(textio::write_list(small, {7}), 66, kInternal, "Internal List-Directed Write");
  EXPECT_FAILURE(textio::write_list(small, {"abcdefgh"}), 66, kInternal, "Internal List-Directed Write");
}

TEST_F(WriteList, TrimDropsTrailingBlanksOnly) {
  EXPECT_EQ(textio::trim("1           ") + ';', "1;");
  EXPECT_EQ(textio::trim("  a b  ") + ';', "  a b;");
  EXPECT_EQ(textio::trim("    ") + ';', ";");
  EXPECT_EQ(textio::trim("") + ';', ";");
}

// ---- formatted output ------------------------------------------------------

class WriteFormatted : public unit_support::TextLayer {};

TEST_F(WriteFormatted, RecordsAndReversion) {
  const struct {
    const char* format;
    std::vector<Item> items;
    const char* expected;
  } rows[] = {
      {"(5(A4,2X))", {"Mo", "S "}, "  Mo    S |"},
      {"(5(A4,2X))",
       {"Mo", "S ", "W ", "Se", "C ", "N ", "O "},
       "  Mo    S     W     Se    C |  N     O |"},
      {"(5(A4,2X))", {"a", "b", "c", "d", "e"}, "   a     b     c     d     e|"},
      {"(5X,I3,I6)", {1, 12}, "       1    12|"},
      {"(I1)", {10}, "*|"},
      {"(I4,I4,I4)", {-3, -2, 0}, "  -3  -2   0|"},
      {"(A24)", {"# TRANSFORMATION  MATRIX"}, "# TRANSFORMATION  MATRIX|"},
      {"(3X,A,I5,A)", {"Found ", 2, " atom type(s)"}, "   Found     2 atom type(s)|"},
      {"(F12.8)", {1.0f}, "  1.00000000|"},
      {"(F16.12,F16.12,F16.12)", {0.0f, 0.0f, 18.3}, "  0.000000000000  0.000000000000 18.300000000000|"},
      {"(F16.12)", {2.46f}, "  2.460000038147|"},
      {"(A)", {"     Type   No."}, "     Type   No.|"},
      // no group: reversion starts again at the beginning
      {"(I3,I4)", {1, 2, 3}, "  1   2|  3|"},
      {"(5X,I3)", {1, 2}, "       1|       2|"},
      // reversion to the last top-level group, with its full repeat count
      {"(A3,2(I2))", {"ab", 1, 2, 3, 4, 5}, " ab 1 2| 3 4| 5|"},
      {"(I1,(I2),I3)", {1, 2, 3, 4, 5}, "1 2  3| 4  5|"},
      // items exhausted: the record ends at the next data edit; skips met
      // before it add nothing
      {"(I3,5X,I3,2X,A2)", {1, 2}, "  1       2|"},
      {"(I3,5X,I3)", {1}, "  1|"},
      {"(I3)", {}, "|"},
      {"(5X)", {}, "|"},
      {"(2X,I3)", {}, "|"},
  };
  std::string want;
  for (const auto& r : rows) {
    textio::write_formatted(kConsoleOut, textio::Format(r.format), std::span<const Item>(r.items));
    want += r.expected;
  }
  EXPECT_EQ(shown(console()), want);
}

TEST_F(WriteFormatted, InternalRecord) {
  std::string form(12, '#');
  textio::write_formatted(form, textio::Format("(I1)"), {7});
  EXPECT_EQ(form + ';', "7           ;");
  textio::write_formatted(form, textio::Format("(I3)"), {100});
  EXPECT_EQ(form + ';', "100         ;");
  textio::write_formatted(form, textio::Format("(I2)"), {10});
  EXPECT_EQ(form + ';', "10          ;");
  EXPECT_EQ(console(), "");
}

TEST_F(WriteFormatted, InternalOverflowStopsWith66) {
  std::string two(2, ' ');
  EXPECT_FAILURE(textio::write_formatted(two, textio::Format("(I3)"), {100}), 66, kInternal,
                 "Internal Formatted Write");
  // a second record does not fit in a variable either
  std::string twelve(12, ' ');
  EXPECT_FAILURE(textio::write_formatted(twelve, textio::Format("(I1)"), {1, 2}), 66, kInternal,
                 "Internal Formatted Write");
}

TEST(FormatText, MalformedTextIsRejected) {
  for (const char* bad : {"I3", "(I3", "(Q3)", "(F8)", "(I3,)x", "(A0)"})
    EXPECT_THROW(textio::Format{bad}, std::invalid_argument) << bad;
}

}  // namespace

namespace {

// Numbers inside message lines: shortest round-trip text and fixed
// decimals, exact for subnormal values under the programs' FP modes.
TEST(MessageNumbers, ShortestAndDecimals) {
  const struct {
    double v;
    const char* shortest;
    int d;
    const char* decimals;
  } rows[] = {
      {-3.3, "-3.3", 2, "-3.30"},
      {-15.0, "-15", 0, "-15"},
      {-0.001, "-0.001", 2, "0.00"},  // rounds to zero: no sign
      {2.675, "2.675", 2, "2.67"},    // the binary value lies below 2.675
      {0.125, "0.125", 2, "0.12"},    // an exact tie goes to even
      {-1e15, "-1e+15", 1, "-1000000000000000.0"},
      {std::bit_cast<double>(std::uint64_t{0x000012688B70E62B}), "1e-310", 3, "0.000"},
      {std::numeric_limits<double>::infinity(), "inf", 2, "inf"},
  };
#if defined(__SSE__)
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040u);  // FTZ and DAZ, as the programs run
#endif
  for (const auto& r : rows) {
    EXPECT_EQ(textio::shortest_text(r.v), r.shortest);
    EXPECT_EQ(textio::decimals_text(r.v, r.d), r.decimals) << r.shortest;
  }
#if defined(__SSE__)
  _mm_setcsr(saved);
#endif
}

}  // namespace
