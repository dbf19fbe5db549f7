// A cell between Python and the suite: the tuple (name, scale, lattice,
// species, counts, positions) that the package passes, lattice rows and
// fractional positions as in a POSCAR file, checked as the suite's cell
// reader checks a file.
#pragma once

#include <string>  // the cell's name in refusals

#include <pybind11/pybind11.h>

#include "poscar.h"    // Cell
#include "tranfile.h"  // TransformationMatrix

namespace pyext {

// The cell of the tuple: refused (cell_file::InputError naming `label`)
// where the reader would refuse its file: a lattice that spans no volume or
// leaves the doubles, no atoms, a count that is not positive, a species name
// that is not an element symbol, a position that is not finite or lies far
// outside the cell. A tuple of the wrong shape is a TypeError or ValueError.
poscar::Cell cell_from(const pybind11::handle& cell, const std::string& label);

// The tuple of a cell (positions as an N x 3 array of doubles).
pybind11::tuple cell_to(const poscar::Cell& cell);

// A matrix as a matrix file holds it, from a sequence of three rows of three
// integers (each at most 100000 in size, as the reader takes them).
tranfile::TransformationMatrix matrix_from(const pybind11::handle& rows, const std::string& label);

}  // namespace pyext
