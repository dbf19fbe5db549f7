#include "options.h"

#include <cstdlib>  // exit

#include "console.h"  // print, print_usage, usage_to_stderr, to_stderr

namespace cellgrow {
namespace {

using console::print;
using console::to_stderr;

constexpr const char* kUsage =
    "Usage: cellgrow [--keep-orientation] CELL TRAN OUT\n"
    "       cellgrow --pair [--aligned | --crossed] [--strain-on A|B|both]\n"
    "                CELL_A TRAN_A CELL_B TRAN_B\n"
    "\n"
    "Builds the supercell of the POSCAR cell CELL whose vectors are the rows of\n"
    "the matrix file TRAN (as cellfit and orthofit write it) over the cell's\n"
    "vectors, and writes it to OUT in the layout plystak reads. The lattice is\n"
    "turned into the standard orientation (vector 1 along +x, vector 2 in the\n"
    "xy plane with y > 0); lengths, angles and fractional coordinates stay.\n"
    "\n"
    "With --pair, builds both supercells of one match, writes SUPERCELL_A.vasp\n"
    "and SUPERCELL_B.vasp in the current directory for plystak, and prints the\n"
    "strain of each layer: per axis, and the principal strains and shear of\n"
    "its in-plane deformation. B's axes are exchanged for a crossed match.\n"
    "\n"
    "Options:\n"
    "  --keep-orientation  write the lattice rows(TRAN) x lattice(CELL) as it is\n"
    "  --pair              the two supercells of one match, for plystak\n"
    "  --aligned           with --pair and diagonal matrices: B's axes in order\n"
    "  --crossed           with --pair and diagonal matrices: B's axes exchanged\n"
    "  --strain-on LAYER   with --pair: A or B takes all the strain (its\n"
    "                      vectors 1 and 2 become the other's), or both (the\n"
    "                      default: each meets the mean cell)\n"
    "  -h, --help          print this help and exit\n"
    "  --version           print the version and exit\n"
    "\n";

// The exit status of bad arguments.
constexpr int kBadArguments = 2;

[[noreturn]] void bad_arguments(const std::string& why) {
  to_stderr("cellgrow: " + why);
  console::usage_to_stderr(kUsage);
  std::exit(kBadArguments);
}

}  // namespace

Options parse_options(int argc, char** argv) {
  Options o;
  bool options_done = false, strain_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!options_done && a.size() > 1 && a[0] == '-') {
      if (a == "--") {
        options_done = true;
      } else if (a == "-h" || a == "--help") {
        console::print_usage(kUsage);
        o.done = true;
        return o;
      } else if (a == "--version") {
        print("cellgrow 1.0");
        o.done = true;
        return o;
      } else if (a == "--keep-orientation") {
        o.keep_orientation = true;
      } else if (a == "--pair") {
        o.pair = true;
      } else if (a == "--aligned" || a == "--crossed") {
        Orientation want = a == "--aligned" ? Orientation::Aligned : Orientation::Crossed;
        if (o.orientation != Orientation::FromLengths && o.orientation != want)
          bad_arguments("--aligned and --crossed exclude each other");
        o.orientation = want;
      } else if (a == "--strain-on" || a.rfind("--strain-on=", 0) == 0) {
        std::string v;
        if (a == "--strain-on") {
          if (i + 1 >= argc) bad_arguments("--strain-on needs A, B or both");
          v = argv[++i];
        } else {
          v = a.substr(std::string("--strain-on=").size());
        }
        if (v == "A" || v == "a")
          o.strain_on = StrainOn::A;
        else if (v == "B" || v == "b")
          o.strain_on = StrainOn::B;
        else if (v == "both")
          o.strain_on = StrainOn::Both;
        else
          bad_arguments("--strain-on takes A, B or both, not '" + v + "'");
        strain_given = true;
      } else {
        bad_arguments("unknown option " + a);
      }
      continue;
    }
    o.files.push_back(a);
  }
  if (o.pair && o.keep_orientation) bad_arguments("--keep-orientation does not go with --pair (both supercells are turned)");
  if (!o.pair && o.orientation != Orientation::FromLengths)
    bad_arguments(std::string(o.orientation == Orientation::Aligned ? "--aligned" : "--crossed") + " goes with --pair only");
  if (!o.pair && strain_given) bad_arguments("--strain-on goes with --pair only");
  std::size_t want = o.pair ? 4 : 3;
  if (o.files.size() != want)
    bad_arguments(std::string("expected ") + (o.pair ? "CELL_A TRAN_A CELL_B TRAN_B" : "CELL TRAN OUT") + ", got " +
                  std::to_string(o.files.size()) + " argument(s)");
  for (const auto& a : o.files)
    if (a.empty()) bad_arguments("an empty file name");
  return o;
}

}  // namespace cellgrow
