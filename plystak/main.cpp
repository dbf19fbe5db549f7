// plystak: stacks two supercells. Asks for the vacuum, the interlayer
// distance and each layer's origin, reports both structures, and writes the
// heterostructure, layer A above layer B, to POSCAR.
#include <string>  // the reason a stack is refused

#include "banner.h"
#include "channels.h"
#include "heterostructure.h"  // prepare_layer, place_layers, the records
#include "lattice.h"
#include "misfit.h"
#include "poscar.h"
#include "supercell_input.h"
#include "textio.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: plystak\n"
    "\n"
    "Stacks two matched supercells into one cell. Reads SUPERCELL_A.vasp (the\n"
    "upper layer) and SUPERCELL_B.vasp (the lower one) in the current\n"
    "directory, as cellgrow --pair writes them, and asks on standard input\n"
    "for the vacuum height, the distance between the layers (both in\n"
    "Angstrom, not negative) and each layer's origin as three fractional\n"
    "coordinates. Writes the heterostructure to POSCAR.\n"
    "\n"
    "  -h, --help  print this help and exit\n"
    "\n"
    "The manual: man plystak\n";

using textio::kConsoleIn;
using textio::kConsoleOut;

void print(std::string_view line) { textio::write_list(kConsoleOut, {line}); }

// A null value or a slash keeps what the triple held before.
void ask_triple(std::string_view prompt, poscar::Vec3& v) {
  print(prompt);
  textio::read_list(kConsoleIn, {v[0], v[1], v[2]});
}

// A negative vacuum or distance makes the layers overlap: refused before
// any file is opened.
void refuse_negative(double value, std::string_view what) {
  if (const std::string why = stacking::negative_height(value, what); !why.empty()) textio::refuse("plystak: " + why);
}

double ask(std::string_view prompt) {
  print(prompt);
  double v = 0.0;
  textio::read_list(kConsoleIn, {v});
  return v;
}

void plystak_main() {
  banner::print(banner::Program::Plystak);

  // The prompts keep their first spellings ("vallcum", "origine"): answer
  // files and transcripts of earlier runs are matched against these bytes.
  double VACUUM = ask("input the height of vallcum:");
  double DIST = ask("input the distance between nearby layers");
  refuse_negative(VACUUM, "vacuum height");
  refuse_negative(DIST, "interlayer distance");

  stacking::SupercellRead read_a = stacking::read_structure(channels::kFirstInput, "SUPERCELL_A.vasp");
  poscar::Cell& A = read_a.cell;
  poscar::Vec3 OFF_CEN{};
  ask_triple("A off_centre = (x,y,z) as new origine", OFF_CEN);
  const double FACTOR_A = stacking::prepare_layer(A, OFF_CEN);
  // A lone 9 between the two layers' reports: a progress mark that plystak
  // has always printed; kept so that transcripts keep their lines.
  textio::write_list(kConsoleOut, {9});

  stacking::SupercellRead read_b = stacking::read_structure(channels::kSecondInput, "SUPERCELL_B.vasp");
  poscar::Cell& B = read_b.cell;
  ask_triple("B off_centre = (x,y,z) as new origine", OFF_CEN);
  const double FACTOR_B = stacking::prepare_layer(B, OFF_CEN);

  double MISMATCH = read_a.len1 / read_b.len1 - 1.0;
  textio::write_list(kConsoleOut, {"lattice mismatch is:", MISMATCH});
  textio::write_list(kConsoleOut, {"combination of A and B:", A.name, "_", B.name});
  stacking::Stack st = stacking::stack_of(VACUUM, DIST, A, B);
  textio::write_list(kConsoleOut, {"delta A distance is :", st.DELTA_A});
  textio::write_list(kConsoleOut, {"delta B distance is :", st.DELTA_B});

  // The combined cell: in-plane vectors averaged, vector 3 along z.
  const lattice::LatticeMatrix MEAN = stacking::written_cell(A, FACTOR_A, B, FACTOR_B);
  if (std::string why = stacking::place_layers(A, B, st, MEAN); !why.empty())
    textio::refuse("plystak: " + why + ", POSCAR not written");

  const lattice::LatticeMatrix CELL_A = stacking::in_lengths(A.L, FACTOR_A), CELL_B = stacking::in_lengths(B.L, FACTOR_B);
  for (const auto& line : misfit::stack_warnings("plystak", {"A", "SUPERCELL_A.vasp", CELL_A}, {"B", "SUPERCELL_B.vasp", CELL_B}, MEAN))
    textio::warn(line);

  textio::open_unit(channels::kStructureOut, "POSCAR");
  textio::rewind_unit(channels::kStructureOut);
  stacking::write_heterostructure(channels::kStructureOut, A, B, st, MEAN);
}

}  // namespace

int main(int argc, char** argv) { return textio::run_program(argc, argv, plystak_main, kUsage); }
