// The option table of our programs: every value kind, "--", repeats, a
// missing value, unknown options with and without a near name, and the
// exact wording of every argument error; the help made from a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/options.h"

namespace {

using program::Kind;

constexpr program::Option kRows[] = {
    {"-f, --flag", Kind::Flag, {}, {"a flag"}},
    {"--num", Kind::Number, "X", {"a number"}},
    {.names = "--int", .kind = Kind::Integer, .value = "N", .help = {"a count", "of things"}, .least = 0},
    {"--whole", Kind::Integer, "K", {"a whole number"}},
    {.names = "--name", .kind = Kind::Text, .value = "TEXT", .help = {"a text"}, .heading = "Output:"},
    {.names = "--add", .kind = Kind::Text, .value = "ITEM", .repeated = true},
    {.names = "--pair", .kind = Kind::Texts, .value = "A B", .count = 2},
    {.names = "--mode", .kind = Kind::Word, .value = "M", .words = {"fast", "slow"}},
    {.names = "--case", .kind = Kind::Word, .value = "L", .words = {"A", "B", "both"}, .any_case = true},
    {"--max-area", Kind::Number, "S", {"an area"}},
};

constexpr program::Table kFixture{
    "prog", "prog 1.0", "Usage: prog [options] FILE...\n\nLimits:\n", kRows, "\nThe end.\n", 16,
};

const program::Table& fixture() { return kFixture; }

// What a parse gave, as one line: the options given (each with every value),
// then the other arguments; "help", "version", or the error and its kind.
std::string outcome(std::vector<const char*> args) {
  args.insert(args.begin(), "prog");
  try {
    const program::Parsed p = program::parse(fixture(), static_cast<int>(args.size()), args.data());
    if (p.asked == program::Asked::Help) return "help";
    if (p.asked == program::Asked::Version) return "version";
    std::string s;
    for (const char* key : {"--flag", "--num", "--int", "--whole", "--name", "--add", "--pair", "--mode", "--case"}) {
      if (!p.arguments.has(key)) continue;
      s += key;
      const std::vector<std::string> all = p.arguments.every(key);
      for (std::size_t k = 0; k < all.size(); ++k) s += (k == 0 ? "=" : ",") + all[k];
      s += " ";
    }
    s += "|";
    for (const auto& f : p.arguments.files) s += " " + f;
    return s;
  } catch (const program::MistypedOption& e) {
    return std::string("mistyped: ") + e.what();
  } catch (const program::BadArgument& e) {
    return std::string("error: ") + e.what();
  }
}

struct Case {
  std::vector<const char*> args;
  std::string expected;
};

TEST(ProgramOptions, EachCommandLineParsesOrIsRefusedInItsWords) {
  const std::vector<Case> cases = {
      {{}, "|"},
      {{"x", "y"}, "| x y"},
      // flags, by either name; a flag takes no value
      {{"-f", "x"}, "--flag |"  " x"},
      {{"--flag", "--flag"}, "--flag |"},
      {{"--flag=1"}, "error: --flag expects no value, not '1'"},
      // numbers: after the option or after "="; a negative one is a value
      {{"--num", "1.5"}, "--num=1.5 |"},
      {{"--num=2e3", "a"}, "--num=2e3 | a"},
      {{"--num", "-1"}, "--num=-1 |"},
      {{"--num", "abc"}, "error: --num expects a number, not 'abc'"},
      {{"--num", "inf"}, "error: --num expects a number, not 'inf'"},
      {{"--num", "1e400"}, "error: --num expects a number, not '1e400'"},
      {{"--num="}, "error: --num expects a number, not ''"},
      {{"--num"}, "error: --num expects a value"},
      // whole numbers, with and without a least one
      {{"--int", "0"}, "--int=0 |"},
      {{"--int", "-1"}, "error: --int expects a whole number >= 0, not '-1'"},
      {{"--int", "1.5"}, "error: --int expects a whole number >= 0, not '1.5'"},
      {{"--whole", "-7"}, "--whole=-7 |"},
      {{"--whole", "x"}, "error: --whole expects a whole number, not 'x'"},
      {{"--whole", "99999999999"}, "error: --whole expects a whole number, not '99999999999'"},
      // texts: taken as they are, even one that looks like an option; the last one counts
      {{"--name", "--flag"}, "--name=--flag |"},
      {{"--name="}, "--name= |"},
      {{"--name", "a", "--name", "b"}, "--name=b |"},
      // a repeated option keeps every value in order
      {{"--add", "a", "x", "--add=b"}, "--add=a,b | x"},
      // a fixed count of values
      {{"--pair", "a", "b", "c"}, "--pair=a,b | c"},
      {{"--pair", "a"}, "error: --pair expects 2 values (A B)"},
      {{"--pair=a"}, "error: --pair expects 2 values (A B)"},
      // words, matched as written or in either case
      {{"--mode", "slow"}, "--mode=slow |"},
      {{"--mode", "FAST"}, "error: --mode expects fast or slow, not 'FAST'"},
      {{"--case", "a"}, "--case=A |"},
      {{"--case=both"}, "--case=both |"},
      {{"--case", "BOTH"}, "--case=both |"},
      {{"--case", "x"}, "error: --case expects A, B or both, not 'x'"},
      {{"--case"}, "error: --case expects A, B or both"},
      // "--" ends the options; "-" alone is an argument
      {{"--", "-f", "--num"}, "| -f --num"},
      {{"-", "x"}, "| - x"},
      {{"--", "--help"}, "| --help"},
      // --help and --version stop the parse where they stand
      {{"--help", "--bogus"}, "help"},
      {{"-h"}, "help"},
      {{"x", "--version", "--num"}, "version"},
      {{"--bogus", "--help"}, "error: unknown option --bogus"},
      // unknown options: the near one named, or none
      {{"--frobnicate"}, "error: unknown option --frobnicate"},
      {{"-x"}, "error: unknown option -x"},
      {{"--max-aera", "1"}, "mistyped: unknown option --max-aera; did you mean --max-area?"},
      {{"--max-are=1"}, "mistyped: unknown option --max-are; did you mean --max-area?"},
      {{"--nmu", "1"}, "mistyped: unknown option --nmu; did you mean --num?"},
      {{"--fla"}, "mistyped: unknown option --fla; did you mean --flag?"},
      {{"--verison"}, "mistyped: unknown option --verison; did you mean --version?"},
      {{"--nm"}, "mistyped: unknown option --nm; did you mean --num?"},
      {{"--fg"}, "error: unknown option --fg"},
      {{"--mx-aeraa"}, "error: unknown option --mx-aeraa"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* a : c.args) line += std::string(" ") + a;
    EXPECT_EQ(outcome(c.args), c.expected) << "prog" << line;
  }
}

TEST(ProgramOptions, ValuesComeBackAsTheirKindOrTheFallback) {
  std::vector<const char*> args = {"prog", "--num", "0.1", "--whole", "-3"};
  const program::Arguments a = program::parse(fixture(), 5, args.data()).arguments;
  EXPECT_EQ(a.number("--num", 7.0), 0.1);
  EXPECT_EQ(a.integer("--whole", 7), -3);
  EXPECT_EQ(a.number("--max-area", 400.0), 400.0);
  EXPECT_EQ(a.integer("--int", 20), 20);
  EXPECT_EQ(a.text("--name", "none"), "none");
  EXPECT_TRUE(a.last("--pair").empty());
}

TEST(ProgramOptions, TheHelpIsMadeFromTheTable) {
  EXPECT_EQ(program::help_text(fixture()),
            "Usage: prog [options] FILE...\n"
            "\n"
            "Limits:\n"
            "  -f, --flag    a flag\n"
            "  --num X       a number\n"
            "  --int N       a count\n"
            "                of things\n"
            "  --whole K     a whole number\n"
            "Output:\n"
            "  --name TEXT   a text\n"
            "  --add ITEM\n"
            "  --pair A B\n"
            "  --mode M\n"
            "  --case L\n"
            "  --max-area S  an area\n"
            "  -h, --help    print this help and exit\n"
            "  --version     print the version and exit\n"
            "\n"
            "The end.\n");
}

}  // namespace
