// cellgrow: builds supercells from a unit cell and a matrix file of cellfit
// or orthofit, in the layout plystak reads; with --pair, both supercells of
// one match, aligned and in the same orientation, with the strain of each
// layer once plystak averages them.
#include <string>
#include <vector>

#include "cell_file.h"       // read_cell, read_matrix, InputError
#include "channels.h"        // the channel table
#include "lattice.h"         // LatticeMatrix, handedness
#include "program/console.h"         // print, to_stderr
#include "options.h"         // option_table, options_of
#include "output_files.h"    // the output transaction
#include "program/run.h"     // run
#include "stacking.h"        // mean_cell: the cell plystak makes of the two
#include "strain_report.h"   // in_lengths, take_in_plane, report_strain
#include "summary.h"         // summary
#include "supercell.h"       // build
#include "supercell_matrix.h"  // crossed_match, diagonal

namespace {

using namespace cellgrow;
using console::print;
using supercell_matrix::crossed_match;
using supercell_matrix::diagonal;

// Channels: the inputs as the matchers number theirs, the outputs after them.
using channels::cellgrow::kCellA, channels::cellgrow::kMatrixA, channels::cellgrow::kCellB, channels::cellgrow::kMatrixB;
using channels::cellgrow::kOutputA, channels::cellgrow::kOutputB;

// The largest supercell built, in cells and in atoms.
constexpr std::int64_t kAtomsMax = 1000000;

// The matrix of the cell in cell_path, refused when it spans no supercell,
// one too large, or one that would be written turned over: a left-handed
// supercell (from a left-handed cell, or from a matrix with a negative
// determinant on a right-handed one).
Matrix checked_matrix(const std::string& path, const Cell& cell, const std::string& cell_path, int unit) {
  Matrix m = cell_file::read_matrix(unit, path);
  if (determinant(m) == 0)
    throw cell_file::InputError(path, "lines 2 to 4", "the matrix is singular (determinant 0), it spans no supercell");
  std::int64_t D = cell_count(m);
  std::int64_t atoms = 0;
  for (auto c : cell.counts) atoms += c;
  if (D > kAtomsMax || atoms * D > kAtomsMax)
    throw cell_file::InputError(path, 0,
                                "the supercell would hold " + std::to_string(D) + " cells of " + std::to_string(atoms) +
                                    " atoms, more than 1000000 atoms");
  const lattice::LatticeMatrix L = multiply(m, cell.L);
  if (std::string fault = cell_file::lattice_fault(supercell_scale(cell.scale, m), L); !fault.empty())
    throw cell_file::InputError(path, "lines 2 to 4", "in the supercell it spans, " + fault);
  if (lattice::handedness(L) < 0) {
    if (lattice::handedness(cell.L) < 0) throw cell_file::left_handed(cell_path);
    throw cell_file::InputError(path, "lines 2 to 4",
                                "the matrix has a negative determinant (" + std::to_string(determinant(m)) +
                                    "), the supercell would be left-handed (vector 3 below the plane of vectors 1 "
                                    "and 2); exchange rows 1 and 2 (in both matrices of a pair) or change the sign "
                                    "of row 3");
  }
  return m;
}

void single(const std::string& cell_path, const std::string& tran_path, const std::string& out_path, bool keep) {
  Cell cell = cell_file::read_cell(kCellA, cell_path);
  Matrix m = checked_matrix(tran_path, cell, cell_path, kMatrixA);
  Supercell s = build(cell, m, keep);
  const Output outs[] = {{out_path, kOutputA}};
  const Supercell* cells[] = {&s};
  write_outputs(outs, cells);
  print(summary(out_path, s, cell_count(m)));
}

// Whether B's axes are exchanged: decided from the lengths unless forced;
// only a diagonal pair can be crossed.
bool crossed_pair(const Options& o, const Cell& A, const Matrix& MA, const Cell& B, const Matrix& MB) {
  switch (o.orientation) {
    case Orientation::Aligned:
      return false;
    case Orientation::Crossed:
      if (!diagonal(MA) || !diagonal(MB))
        throw cell_file::InputError(diagonal(MA) ? o.files[3] : o.files[1], "lines 2 to 4",
                                    "--crossed needs diagonal matrices, as orthofit writes them");
      return true;
    case Orientation::FromLengths:
      break;
  }
  return crossed_match(A, MA, B, MB);
}

void pair(const Options& o) {
  const std::string &cell_a = o.files[0], &tran_a = o.files[1], &cell_b = o.files[2], &tran_b = o.files[3];
  Cell A = cell_file::read_cell(kCellA, cell_a);
  Matrix MA = checked_matrix(tran_a, A, cell_a, kMatrixA);
  Cell B = cell_file::read_cell(kCellB, cell_b);
  Matrix MB = checked_matrix(tran_b, B, cell_b, kMatrixB);
  bool crossed = crossed_pair(o, A, MA, B, MB);
  if (crossed) MB = exchange_axes(MB);

  Supercell SA = build(A, MA, false), SB = build(B, MB, false);
  // The strain goes where it is asked: to the mean cell, or all to one layer.
  const lattice::LatticeMatrix LA = in_lengths(SA), LB = in_lengths(SB);
  if (o.strain_on == StrainOn::A) take_in_plane(SA, LB);
  if (o.strain_on == StrainOn::B) take_in_plane(SB, LA);
  const Output outs[] = {{"SUPERCELL_A.vasp", kOutputA}, {"SUPERCELL_B.vasp", kOutputB}};
  const Supercell* cells[] = {&SA, &SB};
  write_outputs(outs, cells);

  print(summary("SUPERCELL_A.vasp", SA, cell_count(MA)) + ", from " + cell_a + " and " + tran_a);
  print(summary("SUPERCELL_B.vasp", SB, cell_count(MB)) + ", from " + cell_b + " and " + tran_b);
  if (crossed)
    print("crossed match: B's axes exchanged by a quarter turn (vector 1 = old vector 2, vector 2 = -old vector 1)");
  if (o.strain_on == StrainOn::A) print("strain on A: SUPERCELL_A.vasp has B's vectors 1 and 2, B keeps its cell");
  if (o.strain_on == StrainOn::B) print("strain on B: SUPERCELL_B.vasp has A's vectors 1 and 2, A keeps its cell");
  report_strain(LA, LB, stacking::mean_cell(in_lengths(SA), in_lengths(SB)));
}

int grow(const program::Arguments& given) {
  const Options o = options_of(given);
  if (o.pair)
    pair(o);
  else
    single(o.files[0], o.files[1], o.files[2], o.keep_orientation);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return program::run(argc, argv, option_table(), program::FailureLine::Message, grow);
}
