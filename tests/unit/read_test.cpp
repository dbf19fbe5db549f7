// Input statements: list-directed values from files, standard input and a
// text variable; whole records; the end-of-file and syntax failures.
#include <gtest/gtest.h>

#include <fcntl.h>  // posix_openpt, open

#include <bit>      // bit_cast
#include <cstdlib>  // grantpt, unlockpt, ptsname
#include <cstdint>  // int32_t
#include <limits>   // infinity
#include <string>
#include <vector>

#include "support.h"
#include "textio.h"

namespace {

using textio::kConsoleIn;
using textio::kInternal;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kKeep = -9.0;  // the value a target holds before the statement

double bits(std::uint64_t b) { return std::bit_cast<double>(b); }

class ReadList : public unit_support::TextLayer {};

// Three double targets from the start of a file, then one more statement of
// one double, which shows where the second statement starts.
TEST_F(ReadList, ThreeDoublesThenTheNextStatement) {
  const struct {
    const char* content;
    double a, b, c;
    double next;
  } rows[] = {
      // separators: blanks, tabs, commas with or without blanks
      {"1.0 2.0   3.0\n7\n", 1, 2, 3, 7},
      {"\t1\t\t2 \t 3\t\n7\n", 1, 2, 3, 7},
      {"1.0 , 2.0,3.0\n7\n", 1, 2, 3, 7},
      // values continue over records; empty and blank records are skipped
      {"1.0\n\n\n2.0\n   \n3.0\n7\n", 1, 2, 3, 7},
      // a record of two values: the third comes from the next record, and
      // the next statement starts after that record
      {"1 2\n3 4\n7\n", 1, 2, 3, 7},
      // a record of four: the fourth is never read
      {"1 2 3 4\n7\n", 1, 2, 3, 7},
      {"1 2 3 4 5 6 x y\n7\n", 1, 2, 3, 7},
      // a slash ends the statement; targets not reached keep their values
      {"1 / 3\n7\n", 1, kKeep, kKeep, 7},
      {"/\n7\n", kKeep, kKeep, kKeep, 7},
      {"1 2/\n7\n", 1, 2, kKeep, 7},
      // null values
      {"1,,3\n7\n", 1, kKeep, 3, 7},
      {"1, ,3\n7\n", 1, kKeep, 3, 7},
      {"1,,,4\n7\n", 1, kKeep, kKeep, 7},
      {",2,3\n7\n", kKeep, 2, 3, 7},
      {"  , 2 , 3\n7\n", kKeep, 2, 3, 7},
      // a comma ending a record and one starting the next: a null between
      {"1,\n,3\n7\n", 1, kKeep, 3, 7},
      // a comma starting a later record only separates
      {"1\n,3\n5\n7\n", 1, 3, 5, 7},
      {"1,2,\n5\n7\n", 1, 2, 5, 7},
      // r*c and r*
      {"3*1.5\n7\n", 1.5, 1.5, 1.5, 7},
      {"2*1 3\n7\n", 1, 1, 3, 7},
      {"2* 3\n7\n", kKeep, kKeep, 3, 7},
      {"1 2*\n7\n", 1, kKeep, kKeep, 7},
      {"1,2*4,9\n7\n", 1, 4, 4, 7},
      // more copies than targets: the rest of the record is skipped
      {"5*2\n7\n", 2, 2, 2, 7},
      {"5*\n7\n", kKeep, kKeep, kKeep, 7},
      {"1 4*2\n7\n", 1, 2, 2, 7},
      // the number forms
      {"1e3 1E+03 1.0D-3\n7\n", 1000, 1000, 1.0e-3, 7},
      {"1.0d-3 2.5e-1 -2.46\n7\n", 1.0e-3, 0.25, -2.46, 7},
      {"1. .5 +7\n7\n", 1, 0.5, 7, 7},
      {"-0 +.25E1 12D0\n7\n", 0, 2.5, 12, 7},
      {"0.1 0.30000000000000004 2.46\n7\n", bits(0x3FB999999999999A), bits(0x3FD3333333333334), 2.46, 7},
      // the nearest double of a long mantissa
      {"0.1000000000000000055511151231257827 1.00000000000000011102230246251565404236316680908203125 "
       "1.00000000000000011102230246251565404236316680908203126\n7\n",
       bits(0x3FB999999999999A), 1.0, bits(0x3FF0000000000001), 7},
      // beyond the range: infinity or zero
      {"1e400 -1e400 1e-400\n7\n", kInf, -kInf, 0, 7},
      {"1e99999999999 0e999999 123456789e-99999999999\n7\n", kInf, 0, 0, 7},
      {"0.000001e309 100000e-330 1.7976931348623159e308\n7\n", 1.0e303, 0, kInf, 7},
      // subnormal values are converted, not flushed to zero
      {"1e-310 -4.9e-324 2.2250738585072009e-308\n7\n", bits(0x000012688B70E62B), bits(0x8000000000000001),
       bits(0x000FFFFFFFFFFFFF), 7},
      // CR LF line endings: the values of each record, then the next record
      {"1\r\n2 3\r\n7\r\n", 1, 2, 3, 7},
      {"1 2\r\n\r\n3\r\n7\r", 1, 2, 3, 7},
  };
  for (const auto& r : rows) {
    open_with(17, "cell.txt", r.content);
    double a = kKeep, b = kKeep, c = kKeep, next = kKeep;
    textio::read_list(17, {a, b, c});
    textio::read_list(17, {next});
    EXPECT_EQ(a, r.a) << unit_support::shown(r.content);
    EXPECT_EQ(b, r.b) << unit_support::shown(r.content);
    EXPECT_EQ(c, r.c) << unit_support::shown(r.content);
    EXPECT_EQ(next, r.next) << unit_support::shown(r.content);
  }
}

TEST_F(ReadList, IntegerTargets) {
  const struct {
    const char* content;
    std::int32_t a, b, c;
  } rows[] = {
      {"-12 +7 0042\n", -12, 7, 42},
      {"2147483647 -2147483648 0\n", 2147483647, -2147483647 - 1, 0},
      {"000000000000000000000000042 -0 +0\n", 42, 0, 0},
      {"3*5\n", 5, 5, 5},
      {"1,,3\n", 1, -9, 3},
  };
  for (const auto& r : rows) {
    open_with(17, "counts.txt", r.content);
    std::int32_t a = -9, b = -9, c = -9;
    textio::read_list(17, {a, b, c});
    EXPECT_EQ(a, r.a) << r.content;
    EXPECT_EQ(b, r.b) << r.content;
    EXPECT_EQ(c, r.c) << r.content;
  }
}

TEST_F(ReadList, NumbersThatAreNotNumbersStopWith59) {
  const char* doubles[] = {"abc\n",  "1.0x\n", "2.0\r 1 2\n", "'1.0'\n", "1e\n", "e3\n",  "+\n",
                           ".\n",    "1.2.3\n", "--1\n",  "1e+\n",   "1e3.\n", "0x10\n", "1 2 C\n",
                           // a repeat count of zero, even with values enough after it
                           "0*1.5 2 3 4\n", "00*2 1 1 1\n", "1 0* 2 3\n"};
  for (const char* content : doubles) {
    open_with(18, "SUPERCELL_B.vasp", content);
    double a = 0, b = 0, c = 0;
    EXPECT_FAILURE(textio::read_list(18, {a, b, c}), 59, 18, path("SUPERCELL_B.vasp"));
  }
  const char* integers[] = {"2.5\n", "1e3\n", "2147483648\n", "-2147483649\n", "18446744073709551658\n", "12a\n", "+\n", "1.\n", "\"3\"\n",
                            "0*5 6\n"};
  for (const char* content : integers) {
    open_with(17, "SUPERCELL_A.vasp", content);
    std::int32_t n = 0;
    EXPECT_FAILURE(textio::read_list(17, {n}), 59, 17, path("SUPERCELL_A.vasp"));
  }
}

TEST_F(ReadList, TextTargets) {
  const struct {
    std::size_t width;
    const char* content;
    const char* expected;
  } rows[] = {
      {8, "MoS2 monolayer\n", "MoS2    "},
      {8, "Graphene_on_top\n", "Graphene"},
      {16, "Graphene_on_top\n", "Graphene_on_top "},
      {8, "\n\n   Mo  S\n", "Mo      "},
      {2, "Mo\n", "Mo"},
      {2, "S\n", "S "},
      {3, "12345\n", "123"},
      // undelimited values end before a blank, tab, comma or slash
      {4, "ab,cd\n", "ab  "},
      {4, "ab/cd\n", "ab  "},
      {4, "ab\tcd\n", "ab  "},
      // a carriage return before the line feed, or as the last byte, ends
      // the record; anywhere else it is an ordinary character
      {4, "ab\r\n", "ab  "},
      {4, "ab\r", "ab  "},
      {4, "ab\rc\n", "ab\rc"},
      {4, "ab\r\r\n", "ab\r "},
      // delimited values keep their blanks; a doubled delimiter is one
      {8, "'Mo S2' x\n", "Mo S2   "},
      {8, "\"W Se2\"\n", "W Se2   "},
      {8, "'it''s'\n", "it's    "},
      {8, "\"say \"\"a\"\"\"\n", "say \"a\" "},
      {8, "'a\"b'\n", "a\"b     "},
      {8, "\"a'b\"\n", "a'b     "},
      {4, "'a,b/c d'\n", "a,b/"},
      {4, "''\n", "    "},
  };
  for (const auto& r : rows) {
    open_with(17, "title.txt", r.content);
    std::string t(r.width, '#');
    textio::read_list(17, {t});
    EXPECT_EQ(t + ';', std::string(r.expected) + ';') << unit_support::shown(r.content);
  }
}

TEST_F(ReadList, MixedTargetsInOneStatement) {
  open_with(17, "mixed.txt", "Mo 2\n\n  1.5 rest\nnext\n");
  std::string name(2, ' ');
  std::int32_t n = 0;
  double x = 0;
  textio::read_list(17, {name, n, x});
  EXPECT_EQ(name, "Mo");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(x, 1.5);
  std::string word(4, ' ');
  textio::read_list(17, {word});
  EXPECT_EQ(word, "next");
}

TEST_F(ReadList, NoTargetsDiscardsOneRecord) {
  open_with(17, "skip.txt", "Direct  T T\n\n0.25 0.5 0.1\n5\n");
  double a = 0, b = 0, c = 0;
  std::int32_t n = 0;
  textio::read_list(17, {});              // the mode record
  textio::read_list(17, {});              // an empty record counts as one
  textio::read_list(17, {a, b, c});
  textio::read_list(17, {n});
  EXPECT_EQ(a, 0.25);
  EXPECT_EQ(b, 0.5);
  EXPECT_EQ(c, 0.1);
  EXPECT_EQ(n, 5);
  EXPECT_FAILURE(textio::read_list(17, {}), 24, 17, path("skip.txt"));
}

TEST_F(ReadList, EndOfFileStopsWith24) {
  // a missing file is created empty by the open; its first read ends the file
  textio::open_unit(17, "02_Graphene_POSCAR");
  double x = 0;
  EXPECT_FAILURE(textio::read_list(17, {x}), 24, 17, path("02_Graphene_POSCAR"));
  EXPECT_TRUE(std::filesystem::exists("02_Graphene_POSCAR"));
  EXPECT_EQ(std::filesystem::file_size("02_Graphene_POSCAR"), 0u);

  // too few values: the statement runs off the last record
  open_with(18, "short.txt", "1 2\n\n");
  double a = 0, b = 0, c = 0;
  EXPECT_FAILURE(textio::read_list(18, {a, b, c}), 24, 18, path("short.txt"));

  // one record, two statements
  open_with(19, "one.txt", "1\n");
  textio::read_list(19, {x});
  EXPECT_FAILURE(textio::read_list(19, {x}), 24, 19, path("one.txt"));
}

TEST_F(ReadList, LastRecordWithoutLineFeed) {
  open_with(17, "nolf.txt", "1 2\n3");
  double a = 0, b = 0, c = 0;
  textio::read_list(17, {a, b});
  textio::read_list(17, {c});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_FAILURE(textio::read_list(17, {c}), 24, 17, path("nolf.txt"));
}

TEST_F(ReadList, StandardInput) {
  set_stdin("15\n  3.3 extra\n0 0 0.5\n");
  double vacuum = 0, dist = 0;
  double off[3] = {};
  textio::read_list(kConsoleIn, {vacuum});
  textio::read_list(kConsoleIn, {dist});
  textio::read_list(kConsoleIn, {off[0], off[1], off[2]});
  EXPECT_EQ(vacuum, 15);
  EXPECT_EQ(dist, 3.3);
  EXPECT_EQ(off[2], 0.5);
  // not a terminal: reports name it "stdin"
  EXPECT_FAILURE(textio::read_list(kConsoleIn, {vacuum}), 24, kConsoleIn, "stdin");

  set_stdin("abc\n");
  EXPECT_FAILURE(textio::read_list(kConsoleIn, {vacuum}), 59, kConsoleIn, "stdin");

  // answers typed with CR LF line endings
  set_stdin("15\r\n3.3\r\n");
  textio::read_list(kConsoleIn, {vacuum});
  textio::read_list(kConsoleIn, {dist});
  EXPECT_EQ(vacuum, 15);
  EXPECT_EQ(dist, 3.3);

  // a pipe as standard input, answers split over several records
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  std::string answers = "1,\n\n2\n";
  ASSERT_EQ(::write(p[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  ::close(p[1]);
  textio::units::reset(p[0], out_.fd());
  textio::read_list(kConsoleIn, {vacuum, dist});
  EXPECT_EQ(vacuum, 1);
  EXPECT_EQ(dist, 2);
  EXPECT_FAILURE(textio::read_list(kConsoleIn, {vacuum}), 24, kConsoleIn, "stdin");
  ::close(p[0]);
}

TEST_F(ReadList, TerminalInputIsNamedByItsDevice) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
  const char* name = ::ptsname(master);
  ASSERT_NE(name, nullptr);
  std::string device = name;
  int slave = ::open(device.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ASSERT_EQ(::write(master, "abc\n", 4), 4);
  textio::units::reset(slave, out_.fd());
  double vacuum = 0;
  EXPECT_FAILURE(textio::read_list(kConsoleIn, {vacuum}), 59, kConsoleIn, device);
  textio::units::reset(in_.fd(), out_.fd());
  ::close(slave);
  ::close(master);
}

// A 255-character record held in a text variable, as LINE1 and LINE2.
std::string line255(std::string_view text) {
  std::string s(text);
  s.resize(255, ' ');
  return s;
}

TEST_F(ReadList, InternalRecord) {
  std::string LINE1 = line255("Mo S  W");
  std::string LINE2 = line255("  2   1");
  std::vector<std::string> names(2, std::string(2, ' '));
  std::int32_t c1 = 0, c2 = 0;
  textio::read_list(LINE1, {names[0], names[1]});
  textio::read_list(LINE2, {c1, c2});
  EXPECT_EQ(names[0], "Mo");
  EXPECT_EQ(names[1], "S ");
  EXPECT_EQ(c1, 2);
  EXPECT_EQ(c2, 1);

  // the variable is the only record: values running out end the file
  std::int32_t c3 = 0;
  EXPECT_FAILURE(textio::read_list(LINE2, {c1, c2, c3}), 24, kInternal, "Internal List-Directed Read");
  EXPECT_FAILURE(textio::read_list(line255("Mo"), {names[0], names[1]}), 24, kInternal,
                 "Internal List-Directed Read");
  EXPECT_FAILURE(textio::read_list(line255("2 x"), {c1, c2}), 59, kInternal, "Internal List-Directed Read");
  EXPECT_FAILURE(textio::read_list(line255("2.5 1"), {c1, c2}), 59, kInternal, "Internal List-Directed Read");
  // a slash or r*c work as in any record
  textio::read_list(line255("3*4"), {c1, c2, c3});
  EXPECT_EQ(c3, 4);
}

// ---- whole records -----------------------------------------------------------

TEST_F(ReadList, ReadRecordPadsOrCutsTo255) {
  std::string longer(300, 'x');
  longer[254] = 'E';
  longer[255] = 'Z';
  open_with(17, "records.txt", "  Mo   S\n" + longer + "\n\nlast");
  std::string LINE(255, '#');
  textio::read_record(17, LINE);
  EXPECT_EQ(LINE, line255("  Mo   S"));
  textio::read_record(17, LINE);
  EXPECT_EQ(LINE, longer.substr(0, 255));  // ends with 'E'; the rest of the record is skipped
  textio::read_record(17, LINE);
  EXPECT_EQ(LINE, std::string(255, ' '));
  textio::read_record(17, LINE);
  EXPECT_EQ(LINE, line255("last"));
  EXPECT_FAILURE(textio::read_record(17, LINE), 24, 17, path("records.txt"));
}

TEST_F(ReadList, RecordsAndListStatementsShareThePosition) {
  open_with(17, "mix.txt", "1 2 3 4\nMo S\n5 6\n");
  double a = 0;
  std::string LINE(255, ' ');
  textio::read_list(17, {a});
  textio::read_record(17, LINE);
  EXPECT_EQ(LINE, line255("Mo S"));
  textio::read_list(17, {a});
  EXPECT_EQ(a, 5);
}

}  // namespace

namespace {

// Whole records with a limit of the caller's: the record at the limit is
// read, one past it refused, also when it spans many refills of the read
// buffer or never ends.
TEST_F(ReadList, WholeRecordsWithinALimit) {
  const std::string at_limit(4096, 'a'), past_limit(4097, 'b'), huge(5 << 20, 'c');
  const struct {
    std::string content;
    bool fits;
    std::string expected;
  } rows[] = {
      {"short\nnext\n", true, "short"},
      {at_limit + "\n", true, at_limit},
      {at_limit, true, at_limit},  // the last record, without its line feed
      {past_limit + "\n", false, ""},
      {past_limit, false, ""},
      {huge + "\n", false, ""},
      {"\n", true, ""},
  };
  for (const auto& r : rows) {
    open_with(17, "whole.txt", r.content);
    std::string line = "left alone";
    EXPECT_EQ(textio::read_whole_record(17, line, 4096), r.fits) << r.content.size();
    if (r.fits) {
      EXPECT_EQ(line, r.expected) << r.content.size();
    }
    textio::units::close_all(true);
  }
  open_with(18, "empty.txt", "");
  std::string line;
  EXPECT_FAILURE(textio::read_whole_record(18, line, 4096), 24, 18, path("empty.txt"));
}

// A device that never ends a record is refused once the limit is passed.
TEST_F(ReadList, EndlessRecordIsRefusedAtTheLimit) {
  std::filesystem::create_symlink("/dev/zero", "zero");
  textio::open_unit(17, "zero");
  std::string line;
  EXPECT_FALSE(textio::read_whole_record(17, line, 4096));
  EXPECT_FAILURE(textio::read_record(17, line), textio::message::kRecordTooLong, 17, path("zero"));
}

}  // namespace
