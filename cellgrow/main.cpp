// cellgrow: builds supercells from a unit cell and a matrix file of cellfit
// or orthofit, in the layout plystak reads; with --pair, both supercells of
// one match, aligned and in the same orientation, with the strain of each
// layer once plystak averages them.
#include <string>
#include <vector>

#include "cell_file.h"       // read_cell, read_matrix
#include "channels.h"        // the channel table
#include "program/console.h"  // print
#include "options.h"         // option_table, options_of
#include "output_files.h"    // the output transaction
#include "pair_cells.h"      // check_matrix, build_pair
#include "program/run.h"     // run
#include "strain_report.h"   // report_strain
#include "summary.h"         // summary
#include "supercell.h"       // build

namespace {

using namespace cellgrow;
using console::print;

// Channels: the inputs as the matchers number theirs, the outputs after them.
using channels::cellgrow::kCellA, channels::cellgrow::kMatrixA, channels::cellgrow::kCellB, channels::cellgrow::kMatrixB;
using channels::cellgrow::kOutputA, channels::cellgrow::kOutputB;

// The matrix file of the cell in cell_path, read and checked.
Matrix checked_matrix(const std::string& path, const Cell& cell, const std::string& cell_path, int unit) {
  return check_matrix(cell_file::read_matrix(unit, path), cell, cell_path, path);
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

void pair(const Options& o) {
  const std::string &cell_a = o.files[0], &tran_a = o.files[1], &cell_b = o.files[2], &tran_b = o.files[3];
  Cell A = cell_file::read_cell(kCellA, cell_a);
  Matrix MA = checked_matrix(tran_a, A, cell_a, kMatrixA);
  Cell B = cell_file::read_cell(kCellB, cell_b);
  Matrix MB = checked_matrix(tran_b, B, cell_b, kMatrixB);
  const PairCells built = build_pair(o, A, MA, B, MB);
  const Output outs[] = {{"SUPERCELL_A.vasp", kOutputA}, {"SUPERCELL_B.vasp", kOutputB}};
  const Supercell* cells[] = {&built.a, &built.b};
  write_outputs(outs, cells);

  print(summary("SUPERCELL_A.vasp", built.a, cell_count(MA)) + ", from " + cell_a + " and " + tran_a);
  print(summary("SUPERCELL_B.vasp", built.b, cell_count(MB)) + ", from " + cell_b + " and " + tran_b);
  if (built.crossed)
    print("crossed match: B's axes exchanged by a quarter turn (vector 1 = old vector 2, vector 2 = -old vector 1)");
  if (o.strain_on == StrainOn::A) print("strain on A: SUPERCELL_A.vasp has B's vectors 1 and 2, B keeps its cell");
  if (o.strain_on == StrainOn::B) print("strain on B: SUPERCELL_B.vasp has A's vectors 1 and 2, A keeps its cell");
  report_strain(built.la, built.lb, built.target);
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
