// shiftscan's command line: the two supercells, the two heights, the grid,
// the cell it covers, the matrices of the pair and the outputs.
#pragma once

#include <string>  // paths, messages

namespace shiftscan {

// The usage text of --help and of bad arguments.
extern const char* const kUsage;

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
  bool force = false;           // replace an earlier scan in out
  bool help = false, version = false;
};

// Bad arguments: what is wrong, for one line before the usage text.
struct BadArguments {
  std::string why;
};

// The options of argv; throws BadArguments. With --help or --version only
// that flag is set and nothing else is checked.
Options parse_options(int argc, char** argv);

}  // namespace shiftscan
