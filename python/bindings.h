// The parts of the extension module _plystak, each defined in its own file
// over one program's code: they add their functions to the module.
#pragma once

#include <pybind11/pybind11.h>

namespace pyext {

void def_cells(pybind11::module_& m);     // read_cell: the suite's cell reader
void def_match(pybind11::module_& m);     // match: latticefit's matching of one pair
void def_supercells(pybind11::module_& m);  // supercell, pair_supercells, write_supercell: cellgrow's
void def_stack(pybind11::module_& m);     // stack: plystak's stacking of two supercells
void def_scan(pybind11::module_& m);      // scan: shiftscan's images of one pair

}  // namespace pyext
