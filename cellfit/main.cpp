// cellfit: matches two hexagonal cells. Reads cell A and cell B, reports
// their in-plane lengths and mismatch, then searches matching supercells.
#include "banner.h"
#include "channels.h"
#include "lattice.h"  // angle_degrees, hexagonal_shape
#include "matcher_cell.h"
#include "poscar.h"
#include "search.h"
#include "textio.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: cellfit\n"
    "\n"
    "Matches two hexagonal cells (vectors 1 and 2 of equal length at 120\n"
    "degrees). Reads cell A from 02_Graphene_POSCAR and cell B from\n"
    "02_MoS2_POSCAR in the current directory (POSCAR records 1 to 5), prints\n"
    "their in-plane lengths and mismatch, and for every pair of supercells\n"
    "that agree within 5 % writes the matrices TRAN_A<n> and TRAN_B<n>.\n"
    "Asks nothing. Build the supercells with cellgrow --pair.\n"
    "\n"
    "  -h, --help  print this help and exit\n"
    "\n"
    "The manual: man cellfit\n";

using textio::kConsoleOut;

void print(std::string_view line) { textio::write_list(kConsoleOut, {line}); }

struct Cell {
  std::string SYSNAME;
  double SCALE;
  poscar::LatticeMatrix AL;
  double LEN1, LEN2;
};

// The search multiplies the lengths of vectors 1 as if both cells were
// hexagonal; a cell of another shape gets one line on standard error.
void warn_unless_hexagonal(std::string_view file, const Cell& c) {
  const double angle = lattice::angle_degrees(c.AL.v[0], c.AL.v[1]);
  if (lattice::hexagonal_shape(c.LEN1, c.LEN2, angle)) return;
  textio::warn("cellfit: warning: " + std::string(file) + ": vectors 1 and 2 are " + textio::decimals_text(c.LEN1, 6) +
               " and " + textio::decimals_text(c.LEN2, 6) + " long at " + textio::decimals_text(angle, 2) +
               " degrees; the deviations assume hexagonal cells, vectors 1 and 2 of equal length at 120 degrees "
               "(a 60-degree cell becomes one with cellgrow and the matrix 1 0 0 / -1 1 0 / 0 0 1)");
}

// Opens a cell file on its channel and reads records 1 to 5, printing the
// name and the lengths of vectors 1 and 2 (a negative scale is the volume).
Cell read_cell(int unit, std::string_view file) {
  Cell c;
  textio::open_unit(unit, file);
  textio::rewind_unit(unit);
  c.SYSNAME = poscar::read_title(unit, 8);
  print(c.SYSNAME);
  c.SCALE = poscar::read_scale(unit);
  for (auto& v : c.AL.v) v = poscar::read_triple(unit);
  matcher_cell::warn_if_left_handed("cellfit", file, c.AL);
  const double factor = matcher_cell::length_factor("cellfit", file, c.SCALE, c.AL);
  c.LEN1 = poscar::scaled_length(c.AL.v[0], factor);
  textio::write_list(kConsoleOut, {c.LEN1});
  c.LEN2 = poscar::scaled_length(c.AL.v[1], factor);
  textio::write_list(kConsoleOut, {c.LEN2});
  warn_unless_hexagonal(file, c);
  return c;
}

void cellfit_main() {
  banner::print(banner::Program::Cellfit);

  Cell A = read_cell(channels::kFirstInput, "02_Graphene_POSCAR");
  Cell B = read_cell(channels::kSecondInput, "02_MoS2_POSCAR");
  double MISMATCH = A.LEN1 / B.LEN1 - 1.0;
  textio::write_list(kConsoleOut, {"lattice mismatch is:", MISMATCH});

  cellfit::search(A.LEN1, B.LEN1);
}

}  // namespace

int main(int argc, char** argv) { return textio::run_program(argc, argv, cellfit_main, kUsage); }
