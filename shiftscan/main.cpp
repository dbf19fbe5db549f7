// shiftscan: every in-plane registry of a matched pair, ready to compute.
// Stacks SUPERCELL_A on SUPERCELL_B as plystak does, once per shift of B on
// a grid over the cell of distinct registries (or B's whole supercell), and
// writes one POSCAR per shift, the table of shifts and optionally all
// images as one multi-frame file.
#include <string>

#include "program/console.h"  // print
#include "grid.h"
#include "layers.h"
#include "options.h"
#include "outputs.h"  // FileError
#include "program/run.h"  // run: a layer that cannot be stacked is refused in its own line
#include "report.h"
#include "scan_files.h"
#include "shift_cell.h"
#include "textio.h"

namespace {

using console::print;
using shiftscan::Options;

int scan(const program::Arguments& given) {
  const Options o = shiftscan::options_of(given);
  shiftscan::Layers layers = shiftscan::read_layers(o.supercell_a, o.supercell_b);
  shiftscan::ShiftCell cell = shiftscan::shift_cell(o, layers);
  const std::vector<shiftscan::Shift> points = shiftscan::grid_points(cell.cell, o.n, o.m);
  for (const auto& line : shiftscan::pair_warnings(layers, o.supercell_a, o.supercell_b)) textio::warn(line);
  shiftscan::write_scan(o, layers, cell, points);
  for (const auto& line : shiftscan::report(o, layers, cell, points.size())) print(line);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return program::run(argc, argv, shiftscan::option_table(), program::FailureLine::Message, scan);
}
