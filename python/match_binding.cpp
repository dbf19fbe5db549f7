// match: one pair of cells matched by latticefit's search, with every row's
// CSV fields; the search runs without the interpreter's lock.
#include <algorithm>  // min
#include <optional>  // the run, made without the lock
#include <string>
#include <utility>   // move
#include <vector>

#include <pybind11/stl.h>

#include "arguments.h"  // run_arguments
#include "bindings.h"
#include "cell_convert.h"  // cell_from, cell_to
#include "layer.h"         // layer_of
#include "options.h"       // option_table, options_of
#include "pair.h"          // prepare, match_pair
#include "problems.h"      // guarded
#include "report.h"        // Inputs, row_fields

namespace pyext {
namespace py = pybind11;
using namespace latticefit;

namespace {

// The options of a latticefit command line: the arguments, then the two
// cells' names as its files.
Options options_from(const std::vector<std::string>& args, const std::string& label_a, const std::string& label_b) {
  std::vector<std::string> words = args;
  words.push_back("--");  // the names as files, whatever they start with
  words.push_back(label_a);
  words.push_back(label_b);
  return options_of(run_arguments(option_table(), words, "--help and --version are not options of a match"));
}

py::dict match(const py::handle& cell_a, const std::string& label_a, const py::handle& cell_b,
               const std::string& label_b, const std::vector<std::string>& args) {
  const Options o = options_from(args, label_a, label_b);
  poscar::Cell A = cell_from(cell_a, label_a), B = cell_from(cell_b, label_b);
  std::vector<std::string> warnings;
  std::optional<PairRun> run;
  {
    py::gil_scoped_release unlocked;
    const Warn warn = [&warnings](const std::string& w) { warnings.push_back("latticefit: warning: " + w); };
    Layer a = prepare(layer_of(label_a, std::move(A)), o, kPrimitiveA, warn);
    Layer b = prepare(layer_of(label_b, std::move(B)), o, kPrimitiveB, warn);
    run.emplace(match_pair(o, std::move(a), std::move(b), warn));
  }
  const Inputs in{run->a, run->b, run->sym_a, run->sym_b, o.limits, o.rules, o.symmetry, o.symprec};
  const std::size_t written = std::min(o.write, run->matches.size());
  py::list columns, rows, over;
  for (const Field& f : row_fields(in, Match{}, 0, 0)) columns.append(f.name);
  for (std::size_t k = 0; k < run->matches.size(); ++k) {
    py::list row;
    for (const Field& f : row_fields(in, run->matches[k], k + 1, written)) row.append(f.text);
    rows.append(row);
    over.append(py::make_tuple(run->matches[k].primitive_a, run->matches[k].primitive_b));
  }
  py::dict out;
  out["columns"] = columns;
  out["rows"] = rows;
  out["over_primitive"] = over;
  out["primitive_a"] = run->a.given ? py::object(cell_to(run->a.cell)) : py::object(py::none());
  out["primitive_b"] = run->b.given ? py::object(cell_to(run->b.cell)) : py::object(py::none());
  out["warnings"] = warnings;
  return out;
}

}  // namespace

void def_match(py::module_& m) {
  m.def(
      "match",
      [](const py::handle& cell_a, const std::string& label_a, const py::handle& cell_b, const std::string& label_b,
         const std::vector<std::string>& args) {
        return guarded("latticefit", [&] { return match(cell_a, label_a, cell_b, label_b, args); });
      },
      py::arg("cell_a"), py::arg("label_a"), py::arg("cell_b"), py::arg("label_b"), py::arg("args"),
      "Matches two cells as latticefit does with the command-line options `args`.");
}

}  // namespace pyext
