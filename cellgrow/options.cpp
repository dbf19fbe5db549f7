/*
 * Turns a parsed command line into the Options of a run and refuses combinations that contradict
 * each other. The constant table describes the options to the shared parser, and options_of then
 * reads the Arguments by option name, so a name must be spelled alike in both places. The checks
 * go from conflicting flags to the number of files to empty file names, and the first that fails
 * throws program::BadArgument.
 */
#include "options.h"

#include "program/console.h"  // kExitStatusTail

namespace cellgrow {

using program::Kind;

// The help before the options.
constexpr const char* kHelpHead = R"(Usage: cellgrow [--keep-orientation] CELL TRAN OUT
       cellgrow --pair [--aligned | --crossed] [--strain-on A|B|both]
                CELL_A TRAN_A CELL_B TRAN_B

Builds the supercell of the POSCAR cell CELL whose vectors are the rows of
the matrix file TRAN (as cellfit and orthofit write it) over the cell's
vectors, and writes it to OUT in the layout plystak reads. The lattice is
turned into the standard orientation (vector 1 along +x, vector 2 in the
xy plane with y > 0); lengths, angles and fractional coordinates stay.

With --pair, builds both supercells of one match, writes SUPERCELL_A.vasp
and SUPERCELL_B.vasp in the current directory for plystak, and prints the
strain of each layer: per axis, and the principal strains and shear of
its in-plane deformation. B's axes are exchanged for a crossed match.

Options:
)";

namespace {

constexpr program::Option kOptions[] = {
    {"--keep-orientation", Kind::Flag, {}, {"write the lattice rows(TRAN) x lattice(CELL) as it is"}},
    {"--pair", Kind::Flag, {}, {"the two supercells of one match, for plystak"}},
    {"--aligned", Kind::Flag, {}, {"with --pair and diagonal matrices: B's axes in order"}},
    {"--crossed", Kind::Flag, {}, {"with --pair and diagonal matrices: B's axes exchanged"}},
    {.names = "--strain-on",
     .kind = Kind::Word,
     .value = "LAYER",
     .help = {"with --pair: A or B takes all the strain (its", "vectors 1 and 2 become the other's), or both (the",
              "default: each meets the mean cell)"},
     .words = {"A", "B", "both"},
     .any_case = true},
};

constexpr program::Table kTable{"cellgrow", "cellgrow 1.0", kHelpHead, kOptions, console::kExitStatusTail, 22};

}  // namespace

const program::Table& option_table() { return kTable; }

Options options_of(const program::Arguments& given) {
  using program::BadArgument;
  Options o;
  o.keep_orientation = given.has("--keep-orientation");
  o.pair = given.has("--pair");
  if (given.has("--aligned") && given.has("--crossed")) throw BadArgument("--aligned and --crossed exclude each other");
  if (given.has("--aligned")) o.orientation = Orientation::Aligned;
  if (given.has("--crossed")) o.orientation = Orientation::Crossed;
  // The default "both" lets a command line without --strain-on fall through to the last branch
  // below, StrainOn::Both.
  const std::string strain = given.text("--strain-on", "both");
  o.strain_on = strain == "A" ? StrainOn::A : strain == "B" ? StrainOn::B : StrainOn::Both;
  o.files = given.files;
  if (o.pair && o.keep_orientation)
    throw BadArgument("--keep-orientation does not go with --pair (both supercells are turned)");
  // Anything but FromLengths means that one of the two flags was given, so the value alone is
  // enough to name that flag in the message.
  if (!o.pair && o.orientation != Orientation::FromLengths)
    throw BadArgument(std::string(o.orientation == Orientation::Aligned ? "--aligned" : "--crossed") +
                      " goes with --pair only");
  // Asks whether the option was given, not for its value: an explicit "both" equals the default
  // and would otherwise pass unnoticed without --pair.
  if (!o.pair && given.has("--strain-on")) throw BadArgument("--strain-on goes with --pair only");
  // A pair takes a cell and a matrix for each layer and no output name, since its two outputs have
  // fixed names; a single supercell takes its output as the third argument.
  const std::size_t want = o.pair ? 4 : 3;
  if (o.files.size() != want)
    throw BadArgument(std::string("expected ") + (o.pair ? "CELL_A TRAN_A CELL_B TRAN_B" : "CELL TRAN OUT") + ", got " +
                      std::to_string(o.files.size()) + " argument(s)");
  for (const auto& a : o.files)
    if (a.empty()) throw BadArgument("an empty file name");
  return o;
}

}  // namespace cellgrow
