// A program's options given from Python: the words of a command line after
// the program's name, parsed by the program's own table.
#pragma once

#include <string>       // the words
#include <string_view>  // the refusal
#include <vector>

#include "program/options.h"  // Table, Arguments

namespace pyext {

// The arguments of `words` under `table`, refused as the table refuses
// them (a program::BadArgument); --help and --version are refused with
// `not_here`.
program::Arguments run_arguments(const program::Table& table, const std::vector<std::string>& words,
                                 std::string_view not_here = "--help and --version are not options here");

}  // namespace pyext
