#include "program/run.h"

#include <cstdio>   // the help on standard error
#include <new>      // bad_alloc
#include <stdexcept>  // length_error
#include <string>

#include "cell_file.h"   // InputError
#include "console.h"     // print, print_lines, to_stderr
#include "interrupts.h"  // temporaries removed on an interrupt
#include "textio.h"      // guard_standard_descriptors, FailuresToCaller, Failure

namespace program {

namespace {

constexpr const char* kNoMemory = "not enough memory for this run";

int bad_arguments(const Table& table, const BadArgument& e) {
  console::to_stderr(std::string(table.name) + ": " + e.what());
  // A mistyped option names the one meant instead of the whole help.
  if (dynamic_cast<const MistypedOption*>(&e) == nullptr) std::fputs(help_text(table).c_str(), stderr);
  return kBadArguments;
}

std::string failure_line(const Table& table, FailureLine how, const textio::Failure& f) {
  return std::string(table.name) + ": " + f.file + ": " +
         (how == FailureLine::Message ? textio::message_text(f.message)
                                      : textio::failure_text(f.message, f.unit, f.file));
}

}  // namespace

int run(int argc, char** argv, const Table& table, FailureLine failures,
        const std::function<int(const Arguments&)>& body) {
  textio::guard_standard_descriptors();
  interrupts::install_interrupt_handlers(table.name.data());
  Parsed parsed;
  try {
    parsed = parse(table, argc, argv);
  } catch (const BadArgument& e) {
    return bad_arguments(table, e);
  }
  if (parsed.asked == Asked::Help) {
    console::print_lines(help_text(table));
    return kDone;
  }
  if (parsed.asked == Asked::Version) {
    console::print(table.version);
    return kDone;
  }
  const textio::FailuresToCaller own_reports;
  try {
    return body(parsed.arguments);
  } catch (const BadArgument& e) {
    return bad_arguments(table, e);
  } catch (...) {  // every other problem: its one line (problem_line passes on what is none of them)
    console::to_stderr(problem_line(table, failures, std::current_exception()));
  }
  return kFileProblem;
}

std::string problem_line(const Table& table, FailureLine failures, const std::exception_ptr& problem) {
  try {
    std::rethrow_exception(problem);
  } catch (const cell_file::InputError& e) {
    return std::string(table.name) + ": " + e.what();
  } catch (const FileProblem& e) {
    return e.line;
  } catch (const textio::Failure& f) {
    return failure_line(table, failures, f);
  } catch (const std::length_error&) {  // a table longer than the library can hold
    return std::string(table.name) + ": " + kNoMemory;
  } catch (const std::runtime_error& e) {  // a refusal whose line is whole
    return e.what();
  } catch (const std::bad_alloc&) {  // the system gave no more memory
    return std::string(table.name) + ": " + kNoMemory;
  }
}

}  // namespace program
