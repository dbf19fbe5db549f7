// shiftscan's command line: the two supercells, the two heights, the grid,
// the cell it covers, the matrices of the pair and the outputs.
#pragma once

#include <string>  // paths, messages

#include "program/options.h"  // Table, Arguments

namespace shiftscan {

// The largest number of points along one edge of the grid.
inline constexpr int kGridMax = 100;

struct Options {
  enum class Over { Registry, Supercell };
  std::string supercell_a, supercell_b;
  double vacuum = 0.0, distance = 0.0;
  int n = 6, m = 6;
  Over over = Over::Registry;
  bool over_given = false;      // --over was on the command line
  std::string tran_a, tran_b;   // both empty without --tran
  std::string out = "shifts";   // the scan directory
  std::string images;           // the multi-frame file, empty for none
  std::string plot;             // the registry map (SVG), empty for none
  bool force = false;           // replace an earlier scan in out
};

// The table of shiftscan's options, --help and --version.
const program::Table& option_table();

// The options of a command line; throws program::BadArgument.
Options options_of(const program::Arguments& given);

}  // namespace shiftscan
