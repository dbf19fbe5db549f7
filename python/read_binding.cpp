// read_cell: a POSCAR cell read by the suite's cell reader, as latticefit and
// cellgrow read theirs.
#include <unistd.h>  // access: whether the file may be read

#include <filesystem>  // whether the path is a file
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "bindings.h"
#include "cell_convert.h"  // cell_to
#include "cell_file.h"     // read_cell, InputError
#include "channels.h"      // the channel of a cell read
#include "lattice.h"       // length_factor
#include "problems.h"      // guarded, ChannelsClosed, raise_os_error

namespace pyext {
namespace py = pybind11;

namespace {

py::tuple read_cell(const std::string& path, const std::string& program) {
  const ChannelsClosed closed;
  try {
    return cell_to(cell_file::read_cell(channels::cellgrow::kCellA, path));
  } catch (const cell_file::InputError& e) {
    // A file that is not there or may not be read is the file's problem,
    // not the cell's.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ::access(path.c_str(), R_OK) != 0)
      raise_os_error(program + ": " + e.what());
    throw;
  }
}

}  // namespace

void def_cells(py::module_& m) {
  m.def(
      "read_cell",
      [](const std::string& path, const std::string& program) {
        return guarded(program, [&] { return read_cell(path, program); });
      },
      py::arg("path"), py::arg("program"),
      "The cell of a POSCAR file as the suite's programs read it; problems in the words of `program`.");
  m.def(
      "length_factor",
      [](double scale, const std::vector<std::vector<double>>& rows) {
        if (rows.size() != 3 || rows[0].size() != 3 || rows[1].size() != 3 || rows[2].size() != 3)
          throw py::value_error("the lattice is not three rows of three numbers");
        poscar::LatticeMatrix L;
        for (std::size_t k = 0; k < 3; ++k) L.v[k] = {rows[k][0], rows[k][1], rows[k][2]};
        return lattice::length_factor(scale, L);
      },
      py::arg("scale"), py::arg("lattice"), "The factor of a scale record: itself, or the one a target volume gives.");
}

}  // namespace pyext
