// cellgrow's command line: the options, the file arguments, --help and
// --version; bad arguments stop with the usage on standard error, exit 2.
#pragma once

#include <string>  // file arguments
#include <vector>  // file arguments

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
  bool done = false;              // --help or --version answered: exit 0
  std::vector<std::string> files;  // CELL TRAN OUT, or CELL_A TRAN_A CELL_B TRAN_B
};

// The options of argv; prints the help or version itself (done set), and
// exits with status 2 on bad arguments.
Options parse_options(int argc, char** argv);

}  // namespace cellgrow
