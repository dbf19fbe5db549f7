// The one entry of our programs: the guards every run needs, the command
// line parsed by the program's table, and every kind of problem turned
// into its line and exit status in one place.
#pragma once

#include <exception>   // a problem caught
#include <functional>  // the body
#include <string>      // lines

#include "program/options.h"  // Table, Arguments, BadArgument

namespace program {

// A problem with a file whose line is already whole ("PROGRAM: ..."); exit
// status 1.
struct FileProblem {
  std::string line;
};

// How the line of a failing statement of the text layer reads after
// "PROGRAM: FILE: ": its message text alone, or with the channel and the
// file filled in.
enum class FailureLine { Message, WithChannel };

// The exit statuses: done, a problem with an input or output file, bad
// arguments (signals are 128 + N, from the interrupt handlers).
inline constexpr int kDone = 0, kFileProblem = 1, kBadArguments = 2;

// The one line run prints for a problem with a file (cell_file::InputError,
// a FileProblem, a textio::Failure or another std::runtime_error) or for
// memory the system refused (std::bad_alloc, std::length_error); any other
// exception is thrown on.
std::string problem_line(const Table& table, FailureLine failures, const std::exception_ptr& problem);

// Guards the standard descriptors, installs the interrupt handlers, parses
// argv by the table (answering --help and --version) and runs body with
// failures of the text layer thrown to it. A BadArgument (from the parse or
// from body's own checks) prints "PROGRAM: why" and the help on standard
// error, exit 2 ("PROGRAM: why" alone when it names the option meant);
// cell_file::InputError, a FileProblem, a textio::Failure or another
// std::runtime_error prints its one line, exit 1; so does memory the
// system will not give (std::bad_alloc, std::length_error): "PROGRAM: not
// enough memory for this run".
int run(int argc, char** argv, const Table& table, FailureLine failures,
        const std::function<int(const Arguments&)>& body);

}  // namespace program
