// shiftscan: every in-plane registry of a matched pair, ready to compute.
// Stacks SUPERCELL_A on SUPERCELL_B as plystak does, once per shift of B on
// a grid over the cell of distinct registries (or B's whole supercell), and
// writes one POSCAR per shift, the table of shifts and optionally all
// images as one multi-frame file.
#include <stdexcept>  // refusals of a layer
#include <string>

#include "cell_file.h"  // InputError
#include "console.h"    // print, print_usage, usage_to_stderr, to_stderr
#include "grid.h"
#include "interrupts.h"  // temporaries removed on an interrupt
#include "layers.h"
#include "options.h"
#include "outputs.h"     // FileError
#include "report.h"
#include "scan_files.h"
#include "shift_cell.h"
#include "textio.h"

namespace {

using console::print;
using console::to_stderr;
using shiftscan::Options;

int scan(const Options& o) {
  shiftscan::Layers layers = shiftscan::read_layers(o.supercell_a, o.supercell_b);
  shiftscan::ShiftCell cell = shiftscan::shift_cell(o, layers);
  auto points = shiftscan::grid(cell.cell, o.n, o.m);
  if (!points) throw shiftscan::FileError{"shiftscan: the grid over the registry cell is too fine for exact shifts"};
  for (const auto& line : shiftscan::pair_warnings(layers, o.supercell_a, o.supercell_b)) textio::warn(line);
  shiftscan::write_scan(o, layers, *points);
  for (const auto& line : shiftscan::report(o, layers, cell, points->size())) print(line);
  return 0;
}

int run(int argc, char** argv) {
  Options o;
  try {
    o = shiftscan::parse_options(argc, argv);
  } catch (const shiftscan::BadArguments& e) {
    to_stderr("shiftscan: " + e.why);
    console::usage_to_stderr(shiftscan::kUsage);
    return 2;
  }
  if (o.help) {
    console::print_usage(shiftscan::kUsage);
    return 0;
  }
  if (o.version) {
    print("shiftscan 1.0");
    return 0;
  }
  textio::FailuresToCaller own_reports;
  try {
    return scan(o);
  } catch (const cell_file::InputError& e) {
    to_stderr(std::string("shiftscan: ") + e.what());
  } catch (const shiftscan::FileError& e) {
    to_stderr(e.line);
  } catch (const textio::Failure& f) {
    to_stderr("shiftscan: " + f.file + ": " + textio::message_text(f.message));
  } catch (const std::runtime_error& e) {  // a layer that cannot be stacked
    to_stderr(e.what());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  textio::guard_standard_descriptors();
  interrupts::install_interrupt_handlers("shiftscan");
  return run(argc, argv);
}
