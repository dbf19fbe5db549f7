// cellgrow's supercells from cells in memory: one supercell, both of a pair
// (with the strain warning cellgrow prints), and a supercell written as
// cellgrow writes it.
#include <charconv>  // the decimals of a written number
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "arguments.h"  // run_arguments
#include "bindings.h"
#include "cell_convert.h"  // cell_from, cell_to, matrix_from
#include "channels.h"      // cellgrow's output channel
#include "options.h"       // option_table, options_of
#include "output_files.h"  // write_outputs
#include "pair_cells.h"    // check_matrix, build_pair
#include "problems.h"      // guarded, ChannelsClosed
#include "strain_report.h"  // strain_warning
#include "slices.h"        // for_slices
#include "supercell.h"     // build, written_rows

namespace pyext {
namespace py = pybind11;
using namespace cellgrow;

namespace {

// The value that a number written with 12 decimals (F16.12, or wider for
// a value that needs it) reads back as: the correctly rounded decimal.
double as_read_back(double v) {
  char text[400];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 12).ptr;
  double back = v;
  std::from_chars(text, end, back);
  return back;
}

// A supercell as the cell its file holds, read back: the title as the name,
// the scale, lattice and positions as written.
poscar::Cell as_written(const Supercell& s) {
  poscar::Cell c;
  c.name = s.title;
  c.scale = as_read_back(s.scale);
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) c.L.v[k][j] = as_read_back(s.L.v[k][j]);
  c.species = s.species;
  c.counts = s.counts;
  c.frac = written_rows(s);
  textio::for_slices(c.frac.size(), [&c](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      for (double& x : c.frac[i]) x = as_read_back(x);
  });
  return c;
}

Options options_from(const std::vector<std::string>& words) {
  return options_of(run_arguments(option_table(), words));
}

py::tuple supercell(const py::handle& cell, const std::string& label, const py::handle& matrix,
                    const std::string& matrix_label, bool keep_orientation) {
  const Cell c = cell_from(cell, label);
  const Matrix m = check_matrix(matrix_from(matrix, matrix_label), c, label, matrix_label);
  return cell_to(as_written(build(c, m, keep_orientation)));
}

py::tuple pair_supercells(const py::handle& cell_a, const std::string& label_a, const py::handle& matrix_a,
                          const std::string& matrix_label_a, const py::handle& cell_b, const std::string& label_b,
                          const py::handle& matrix_b, const std::string& matrix_label_b,
                          const std::vector<std::string>& args) {
  std::vector<std::string> words{"--pair"};
  words.insert(words.end(), args.begin(), args.end());
  words.insert(words.end(), {"--", label_a, matrix_label_a, label_b, matrix_label_b});
  const Options o = options_from(words);
  const Cell A = cell_from(cell_a, label_a), B = cell_from(cell_b, label_b);
  const Matrix MA = check_matrix(matrix_from(matrix_a, matrix_label_a), A, label_a, matrix_label_a);
  const Matrix MB = check_matrix(matrix_from(matrix_b, matrix_label_b), B, label_b, matrix_label_b);
  const PairCells p = build_pair(o, A, MA, B, MB);
  std::vector<std::string> warnings;
  const std::string w = strain_warning(p.la, p.lb, p.target);
  if (!w.empty()) warnings.push_back("cellgrow: warning: " + w);
  return py::make_tuple(cell_to(as_written(p.a)), cell_to(as_written(p.b)), p.crossed, warnings);
}

void write_supercell(const py::handle& cell, const std::string& path) {
  const Cell c = cell_from(cell, path);
  Supercell s;
  s.title = c.name;
  s.scale = c.scale;
  s.L = c.L;
  s.species = c.species;
  s.counts = c.counts;
  s.frac = c.frac;
  s.vector3_kept = true;  // heights as given
  const ChannelsClosed closed;
  const Output outs[] = {{path, channels::cellgrow::kOutputA}};
  const Supercell* cells[] = {&s};
  write_outputs(outs, cells);
}

}  // namespace

void def_supercells(py::module_& m) {
  m.def(
      "supercell",
      [](const py::handle& cell, const std::string& label, const py::handle& matrix, const std::string& matrix_label,
         bool keep_orientation) {
        return guarded("cellgrow", [&] { return supercell(cell, label, matrix, matrix_label, keep_orientation); });
      },
      py::arg("cell"), py::arg("label"), py::arg("matrix"), py::arg("matrix_label"), py::arg("keep_orientation"),
      "The supercell of rows `matrix` of the cell, as cellgrow builds and writes it.");
  m.def(
      "pair_supercells",
      [](const py::handle& cell_a, const std::string& label_a, const py::handle& matrix_a, const std::string& mla,
         const py::handle& cell_b, const std::string& label_b, const py::handle& matrix_b, const std::string& mlb,
         const std::vector<std::string>& args) {
        return guarded("cellgrow", [&] {
          return pair_supercells(cell_a, label_a, matrix_a, mla, cell_b, label_b, matrix_b, mlb, args);
        });
      },
      "Both supercells of a pair as cellgrow --pair writes them: (A, B, crossed, warnings).");
  m.def(
      "write_supercell",
      [](const py::handle& cell, const std::string& path) {
        guarded("cellgrow", [&] { write_supercell(cell, path); });
      },
      py::arg("cell"), py::arg("path"), "Writes the cell as cellgrow writes a supercell.");
}

}  // namespace pyext
