// plystak: stacks two supercells. Asks for the vacuum, the interlayer
// distance and each layer's origin, reports both structures, and writes the
// heterostructure, layer A above layer B, to POSCAR.
#include <cmath>  // isfinite

#include "banner.h"
#include "channels.h"
#include "lattice.h"
#include "poscar.h"
#include "stacking.h"
#include "supercell_input.h"
#include "textio.h"

namespace {

using textio::kConsoleIn;
using textio::kConsoleOut;

void print(std::string_view line) { textio::write_list(kConsoleOut, {line}); }

poscar::Vec3 ask_triple(std::string_view prompt) {
  print(prompt);
  poscar::Vec3 v{};
  textio::read_list(kConsoleIn, {v[0], v[1], v[2]});
  return v;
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

  std::string LINE1(255, ' '), LINE2(255, ' ');
  poscar::Structure A, B;
  double LEN_A1 = 0, LEN_A2 = 0, LEN_B1 = 0, LEN_B2 = 0;
  plystak::read_structure(channels::kFirstInput, "SUPERCELL_A.vasp", A, LEN_A1, LEN_A2, LINE1, LINE2);
  poscar::Vec3 OFF_CEN = ask_triple("A off_centre = (x,y,z) as new origine");
  plystak::process_layer(A.POS, OFF_CEN, A.AL.v[2][2] * A.SCALE);
  // A lone 9 between the two layers' reports: a progress mark that plystak
  // has always printed; kept so that transcripts keep their lines.
  textio::write_list(kConsoleOut, {9});

  plystak::read_structure(channels::kSecondInput, "SUPERCELL_B.vasp", B, LEN_B1, LEN_B2, LINE1, LINE2);
  OFF_CEN = ask_triple("B off_centre = (x,y,z) as new origine");
  plystak::process_layer(B.POS, OFF_CEN, B.AL.v[2][2] * B.SCALE);

  double MISMATCH = LEN_A1 / LEN_B1 - 1.0;
  textio::write_list(kConsoleOut, {"lattice mismatch is:", MISMATCH});
  textio::write_list(kConsoleOut, {"combination of A and B:", A.SYSNAME, "_", B.SYSNAME});
  auto range_a = plystak::height_range(A.POS);
  auto range_b = plystak::height_range(B.POS);
  plystak::Stack st = plystak::stack_layers(VACUUM, DIST, range_a, range_b);
  textio::write_list(kConsoleOut, {"delta A distance is :", st.DELTA_A});
  textio::write_list(kConsoleOut, {"delta B distance is :", st.DELTA_B});

  // The combined cell: in-plane vectors averaged, vector 3 along z.
  poscar::Vec3 v1, v2;
  poscar::Vec3 a1 = lattice::scaled(A.AL.v[0], A.SCALE), b1 = lattice::scaled(B.AL.v[0], B.SCALE);
  poscar::Vec3 a2 = lattice::scaled(A.AL.v[1], A.SCALE), b2 = lattice::scaled(B.AL.v[1], B.SCALE);
  for (int k = 0; k < 3; ++k) {
    v1[k] = (a1[k] + b1[k]) * 0.5;
    v2[k] = (a2[k] + b2[k]) * 0.5;
  }
  if (!(st.CELL_C > 0.0))
    textio::refuse("plystak: the combined cell height is not positive (vacuum + distance + thicknesses), "
                   "POSCAR not written");
  bool finite = plystak::to_stacked_fractions(A.POS, B.POS, st);
  finite = finite && std::isfinite(st.CELL_C);
  for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(v1[k]) && std::isfinite(v2[k]);
  if (!finite) textio::refuse("plystak: a coordinate of the stacked structure is not finite, POSCAR not written");

  textio::open_unit(channels::kStructureOut, "POSCAR");
  textio::rewind_unit(channels::kStructureOut);
  poscar::write_title(channels::kStructureOut, A.SYSNAME.substr(0, 6), B.SYSNAME.substr(0, 6));
  poscar::write_scale(channels::kStructureOut);
  poscar::write_vector(channels::kStructureOut, v1);
  poscar::write_vector(channels::kStructureOut, v2);
  poscar::write_vector(channels::kStructureOut, 0.0f, 0.0f, st.CELL_C);
  std::vector<std::string> names(A.ELE_NAME);
  names.insert(names.end(), B.ELE_NAME.begin(), B.ELE_NAME.end());
  poscar::write_species(channels::kStructureOut, names);
  std::vector<std::int32_t> counts(A.NITYPE);
  counts.insert(counts.end(), B.NITYPE.begin(), B.NITYPE.end());
  poscar::write_counts(channels::kStructureOut, counts);
  poscar::write_mode(channels::kStructureOut);
  for (const auto& p : A.POS) poscar::write_vector(channels::kStructureOut, p);
  for (const auto& p : B.POS) poscar::write_vector(channels::kStructureOut, p);
}

}  // namespace

int main(int argc, char** argv) { return textio::run_program(argc, argv, plystak_main); }
