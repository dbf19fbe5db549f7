// orthofit: matches two rectangular cells. Reads cell A (echoed in full)
// and cell B, reports the four in-plane lengths, then searches supercells.
#include <utility>  // the two lengths of a cell

#include "banner.h"
#include "channels.h"
#include "lattice.h"  // angle_degrees, rectangular_shape
#include "matcher_cell.h"
#include "poscar.h"
#include "search.h"
#include "textio.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: orthofit\n"
    "\n"
    "Matches two rectangular cells (vectors 1 and 2 at 90 degrees). Reads\n"
    "cell A from 03_black_P_POSCAR and cell B from 03_Graphene_POSCAR_rect\n"
    "in the current directory (POSCAR records 1 to 5), prints their in-plane\n"
    "lengths, and for every pair of multiples that agree within 5 %, axis by\n"
    "axis or crosswise, writes the matrices TRAN_A<n> and TRAN_B<n>.\n"
    "Asks nothing. Build the supercells with cellgrow --pair.\n"
    "\n"
    "  -h, --help  print this help and exit\n"
    "\n"
    "The manual: man orthofit\n";

using textio::kConsoleOut;

void print(std::string_view line) { textio::write_list(kConsoleOut, {line}); }

// The search multiplies the lengths of vectors 1 and 2 as if the axes were
// at right angles; a cell of another shape gets one line on standard error.
void warn_unless_rectangular(std::string_view file, const poscar::LatticeMatrix& AL, double len1, double len2) {
  const double angle = lattice::angle_degrees(AL.v[0], AL.v[1]);
  if (lattice::rectangular_shape(angle)) return;
  textio::warn("orthofit: warning: " + std::string(file) + ": vectors 1 and 2 are " + textio::decimals_text(len1, 6) +
               " and " + textio::decimals_text(len2, 6) + " long at " + textio::decimals_text(angle, 2) +
               " degrees; the deviations assume rectangular cells, vectors 1 and 2 at 90 degrees (a 120-degree "
               "hexagonal cell becomes one with cellgrow and the matrix 1 0 0 / 1 2 0 / 0 0 1)");
}

// The lengths of vectors 1 and 2 of a cell whose records 3 to 5 are read,
// each printed as it is found: the warning of a left-handed cell first, the
// scale (a volume when negative) turned into the length factor, and the
// warning of a cell that is not rectangular last.
std::pair<double, double> lengths(const char* file, double SCALE, const poscar::LatticeMatrix& AL) {
  matcher_cell::warn_if_left_handed("orthofit", file, AL);
  const double FACTOR = matcher_cell::length_factor("orthofit", file, SCALE, AL);
  const double LEN1 = poscar::scaled_length(AL.v[0], FACTOR);
  textio::write_list(kConsoleOut, {LEN1});
  const double LEN2 = poscar::scaled_length(AL.v[1], FACTOR);
  textio::write_list(kConsoleOut, {LEN2});
  warn_unless_rectangular(file, AL, LEN1, LEN2);
  return {LEN1, LEN2};
}

void orthofit_main() {
  banner::print(banner::Program::Orthofit);

  // Cell A, echoed record by record.
  textio::open_unit(channels::kFirstInput, "03_black_P_POSCAR");
  textio::rewind_unit(channels::kFirstInput);
  std::string SYSNAME_A = poscar::read_title(channels::kFirstInput, 16);
  print(SYSNAME_A);
  double SCALE_A = poscar::read_scale(channels::kFirstInput);
  textio::write_list(kConsoleOut, {SCALE_A});
  poscar::LatticeMatrix AL_A;
  for (auto& v : AL_A.v) {
    v = poscar::read_triple(channels::kFirstInput);
    textio::write_list(kConsoleOut, {v[0], v[1], v[2]});
  }
  // The scale is echoed as read; a negative one is the volume.
  const auto [LEN_A1, LEN_A2] = lengths("03_black_P_POSCAR", SCALE_A, AL_A);

  // Cell B: only its name and lengths are shown.
  textio::open_unit(channels::kSecondInput, "03_Graphene_POSCAR_rect");
  textio::rewind_unit(channels::kSecondInput);
  std::string SYSNAME_B = poscar::read_title(channels::kSecondInput, 16);
  print(SYSNAME_B);
  double SCALE_B = poscar::read_scale(channels::kSecondInput);
  poscar::LatticeMatrix AL_B;
  for (auto& v : AL_B.v) v = poscar::read_triple(channels::kSecondInput);
  const auto [LEN_B1, LEN_B2] = lengths("03_Graphene_POSCAR_rect", SCALE_B, AL_B);

  orthofit::search(LEN_A1, LEN_A2, LEN_B1, LEN_B2);
}

}  // namespace

int main(int argc, char** argv) { return textio::run_program(argc, argv, orthofit_main, kUsage); }
