// The one entry of our programs: each kind of problem, from the command
// line or from the run, as its line (and the help where it belongs) on
// standard error and its exit status.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cell_file.h"    // InputError
#include "program/run.h"
#include "textio.h"       // Failure, message_text, failure_text

namespace {

using program::Kind;

// One number option is enough for these tests: it can be given a bad value, be misspelled closely,
// or be read back by a body.
constexpr program::Option kRows[] = {{"--max-area", Kind::Number, "S", {"an area"}}};

constexpr program::Table kFixture{"prog", "prog 1.0", "Usage: prog [--max-area S] FILE\n\n", kRows, "", 16};

const program::Table& fixture() { return kFixture; }

struct Outcome {
  int status;
  std::string err;
};

// Runs the entry as main would and returns its status with what it wrote on standard error. The
// arguments come by value because the program name and the end mark are added to them here.
Outcome run(std::vector<const char*> args, program::FailureLine how,
            const std::function<int(const program::Arguments&)>& body) {
  args.insert(args.begin(), "prog");
  // The array ends with a null pointer as main's argv does; the count passed below leaves it out,
  // so {"a"} gives argc 2.
  args.push_back(nullptr);
  // The capture must start before the run and is ended by GetCapturedStderr, which hands over the
  // text.
  testing::internal::CaptureStderr();
  const int status = program::run(static_cast<int>(args.size()) - 1, const_cast<char**>(args.data()), fixture(), how, body);
  return {status, testing::internal::GetCapturedStderr()};
}

// A body that succeeds. The refused command lines expect status 2, so reaching it would show as
// status 0.
int done(const program::Arguments&) { return 0; }

TEST(ProgramRun, BadArgumentsAreStatus2WithTheHelpUnlessTheOptionMeantIsNamed) {
  // Taken from the same table, so these rows check only where the help appears, not its wording.
  const std::string help = program::help_text(fixture());
  struct Case {
    std::vector<const char*> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--max-area", "x"}, "prog: --max-area expects a number, not 'x'\n" + help},
      {{"--frobnicate"}, "prog: unknown option --frobnicate\n" + help},
      {{"--max-aera", "1"}, "prog: unknown option --max-aera; did you mean --max-area?\n"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.args, program::FailureLine::Message, done);
    EXPECT_EQ(o.status, 2) << c.args.front();
    EXPECT_EQ(o.err, c.err) << c.args.front();
  }
  // The body's own checks of the options.
  const Outcome o = run({"a"}, program::FailureLine::Message, [](const program::Arguments&) -> int {
    // Thrown after the parse has succeeded, yet it ends like a parse error: status 2, the line,
    // then the help.
    throw program::BadArgument("expected FILE FILE, got 1 argument(s)");
  });
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "prog: expected FILE FILE, got 1 argument(s)\n" + help);
}

TEST(ProgramRun, ProblemsOfTheRunAreStatus1InOneLine) {
  using Body = std::function<int(const program::Arguments&)>;
  struct Case {
    const char* what;
    program::FailureLine how;
    Body body;
    std::string err;
  };
  // The file problem and the runtime error already start with "prog: ", and the name is expected
  // once, not twice. The last two rows throw the same Failure, so only the FailureLine makes their
  // text differ.
  const std::vector<Case> cases = {
      {"input", program::FailureLine::Message,
       [](const program::Arguments&) -> int { throw cell_file::InputError("CELL", 3, "no atoms"); },
       "prog: CELL, line 3: no atoms\n"},
      {"file", program::FailureLine::Message,
       [](const program::Arguments&) -> int { throw program::FileProblem{"prog: cannot write OUT: full"}; },
       "prog: cannot write OUT: full\n"},
      {"whole line", program::FailureLine::Message,
       [](const program::Arguments&) -> int { throw std::runtime_error("prog: the layer is flat"); },
       "prog: the layer is flat\n"},
      {"failure, message", program::FailureLine::Message,
       [](const program::Arguments&) -> int { throw textio::Failure{24, 7, "CELL"}; },
       "prog: CELL: " + textio::message_text(24) + "\n"},
      {"failure, with channel", program::FailureLine::WithChannel,
       [](const program::Arguments&) -> int { throw textio::Failure{24, 7, "CELL"}; },
       "prog: CELL: " + textio::failure_text(24, 7, "CELL") + "\n"},
  };
  for (const Case& c : cases) {
    const Outcome o = run({"a"}, c.how, c.body);
    EXPECT_EQ(o.status, 1) << c.what;
    EXPECT_EQ(o.err, c.err) << c.what;
  }
}

TEST(ProgramRun, TheBodysStatusIsTheRunsAndItSeesTheArguments) {
  const Outcome o = run({"--max-area", "5", "a", "b"}, program::FailureLine::Message, [](const program::Arguments& g) {
    // Status 3 marks arguments that arrived wrong, apart from the 1 and 2 that the entry gives for
    // problems.
    return g.number("--max-area", 0.0) == 5.0 && g.files == std::vector<std::string>{"a", "b"} ? 0 : 3;
  });
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
}

}  // namespace
