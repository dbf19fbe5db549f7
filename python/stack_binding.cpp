// stack: two supercells stacked as plystak stacks them, with its answers
// (vacuum, distance, each layer's origin) given, and its warnings.
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "bindings.h"
#include "cell_convert.h"     // cell_from, cell_to
#include "heterostructure.h"  // negative_height, prepare_layer, stack_of, written_cell, place_layers
#include "misfit.h"           // stack_warnings
#include "problems.h"         // guarded, raise_value_error
#include "stacking.h"         // in_lengths
#include "stacked_cell.h"     // as_stacking_reads, stacked_cell

namespace pyext {
namespace py = pybind11;

namespace {

// Only the length is checked here: two or four numbers raise a ValueError that names the argument
// through `what`.
poscar::Vec3 triple(const std::vector<double>& v, const char* what) {
  if (v.size() != 3) throw py::value_error(std::string(what) + " is three fractional coordinates");
  return {v[0], v[1], v[2]};
}

// Works on its own copies of the two cells, which pass through preparation and placement before
// they are joined. The result pairs the stacked cell with the warnings, which do not stop the
// stacking.
py::tuple stack(const py::handle& cell_a, const py::handle& cell_b, double vacuum, double distance,
                const std::vector<double>& origin_a, const std::vector<double>& origin_b) {
  // The heights are checked before either cell is converted, so a negative vacuum is reported even
  // when a cell is bad too. The vacuum comes first if both are negative.
  for (const auto& [value, what] : {std::pair{vacuum, "vacuum height"}, std::pair{distance, "interlayer distance"}})
    if (const std::string why = stacking::negative_height(value, what); !why.empty()) raise_value_error("plystak: " + why);
  // The padding has to follow cell_from, whose species check then sees the names as given.
  poscar::Cell A = as_stacking_reads(cell_from(cell_a, "SUPERCELL_A.vasp"));
  poscar::Cell B = as_stacking_reads(cell_from(cell_b, "SUPERCELL_B.vasp"));
  // Each layer's factor is kept because both the common cell and the lengths for the warnings need
  // it later.
  const double factor_a = stacking::prepare_layer(A, triple(origin_a, "origin_a"));
  const double factor_b = stacking::prepare_layer(B, triple(origin_b, "origin_b"));
  const stacking::Stack st = stacking::stack_of(vacuum, distance, A, B);
  const lattice::LatticeMatrix mean = stacking::written_cell(A, factor_a, B, factor_b);
  // An empty string means the layers were placed. This must succeed before stacked_cell, which
  // copies the positions of A and B as they stand.
  if (const std::string why = stacking::place_layers(A, B, st, mean); !why.empty())
    raise_value_error("plystak: " + why + ", POSCAR not written");
  // Each lattice is taken with its own factor, as the two cells may have different scales.
  const lattice::LatticeMatrix cell_a_l = stacking::in_lengths(A.L, factor_a), cell_b_l = stacking::in_lengths(B.L, factor_b);
  const std::vector<std::string> warnings =
      misfit::stack_warnings("plystak", {"A", "SUPERCELL_A.vasp", cell_a_l}, {"B", "SUPERCELL_B.vasp", cell_b_l}, mean);
  return py::make_tuple(cell_to(stacked_cell(A, B, st, mean)), warnings);
}

}  // namespace

void def_stack(py::module_& m) {
  m.def(
      "stack",
      [](const py::handle& cell_a, const py::handle& cell_b, double vacuum, double distance,
         const std::vector<double>& origin_a, const std::vector<double>& origin_b) {
        // Errors raised through raise_value_error already start with the program's name, and
        // guarded passes them on without adding it again.
        return guarded("plystak", [&] { return stack(cell_a, cell_b, vacuum, distance, origin_a, origin_b); });
      },
      py::arg("cell_a"), py::arg("cell_b"), py::arg("vacuum"), py::arg("distance"), py::arg("origin_a"),
      py::arg("origin_b"), "Stacks two supercells as plystak does: (structure, warnings).");
}

}  // namespace pyext
