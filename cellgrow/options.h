// cellgrow's command line: its option table, and the options and file
// arguments of a run.
#pragma once

#include <string>  // file arguments
#include <vector>  // file arguments

#include "program/options.h"  // Table, Arguments

namespace cellgrow {

// Which layer of a pair takes the strain: both (the mean cell, plystak's
// own rule), or A or B alone, the other keeping its cell.
enum class StrainOn { Both, A, B };

// How B's axes meet A's in a diagonal pair: decided from the lengths, or
// forced in order (--aligned) or crosswise (--crossed).
enum class Orientation { FromLengths, Aligned, Crossed };

struct Options {
  bool keep_orientation = false;  // --keep-orientation
  bool pair = false;              // --pair
  Orientation orientation = Orientation::FromLengths;
  StrainOn strain_on = StrainOn::Both;  // --strain-on A|B|both
  std::vector<std::string> files;  // CELL TRAN OUT, or CELL_A TRAN_A CELL_B TRAN_B
};

// The table of cellgrow's options, --help and --version.
const program::Table& option_table();

// The options of a command line; throws program::BadArgument.
Options options_of(const program::Arguments& given);

}  // namespace cellgrow
