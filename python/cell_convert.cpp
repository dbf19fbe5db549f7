/*
 * Converts cells between the Python tuple and poscar::Cell, and nested integer rows into a matrix.
 * Data of the wrong shape raises a pybind11 exception, while well-shaped data with bad values
 * throws cell_file::InputError naming the label, so both kinds can reach a caller. cell_from
 * checks the fields in order and relies on the earlier checks in the later ones.
 */
#include "cell_convert.h"

#include <cstdint>  // counts

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "cell_file.h"  // InputError, lattice_fault, position_fault, species_fault

namespace pyext {
namespace py = pybind11;

namespace {

// The most atoms of a cell, as the reader takes them.
constexpr long long kCellAtoms = 1000000;

[[noreturn]] void refuse(const std::string& label, const std::string& why) { throw cell_file::InputError(label, 0, why); }

}  // namespace

poscar::Cell cell_from(const py::handle& given, const std::string& label) {
  const py::tuple t = py::reinterpret_borrow<py::object>(given).cast<py::tuple>();
  if (t.size() != 6) throw py::value_error("a cell is (name, scale, lattice, species, counts, positions)");
  poscar::Cell c;
  c.name = t[0].cast<std::string>();
  c.scale = t[1].cast<double>();
  const auto rows = t[2].cast<std::vector<std::vector<double>>>();
  if (rows.size() != 3 || rows[0].size() != 3 || rows[1].size() != 3 || rows[2].size() != 3)
    throw py::value_error(label + ": the lattice is not three rows of three numbers");
  for (int k = 0; k < 3; ++k) c.L.v[k] = {rows[k][0], rows[k][1], rows[k][2]};
  c.species = t[3].cast<std::vector<std::string>>();
  const auto counts = t[4].cast<std::vector<long long>>();
  // Zero is refused on its own, before the lattice check that takes the scale. A negative scale
  // passes this line and is left to lattice_fault.
  if (c.scale == 0.0) refuse(label, "the scale factor is 0");
  if (std::string fault = cell_file::lattice_fault(c.scale, c.L); !fault.empty()) refuse(label, fault);
  if (c.species.empty()) refuse(label, "the cell holds no atoms");
  if (counts.size() != c.species.size())
    refuse(label, "expected " + std::to_string(c.species.size()) + " atom count(s), one per species, found " +
                      std::to_string(counts.size()) + " value(s)");
  for (const std::string& name : c.species)
    if (std::string why = cell_file::species_fault(name); !why.empty()) refuse(label, why);
  long long total = 0;
  for (long long n : counts) {
    // Bounding each count here keeps the narrowing to 32 bits below lossless and the running total
    // small.
    if (n <= 0 || n > kCellAtoms) refuse(label, "expected a positive atom count, found '" + std::to_string(n) + "'");
    total += n;
    c.counts.push_back(static_cast<std::int32_t>(n));
  }
  // The sum needs its own limit: counts of 600000 and 600000 each pass the loop, but their total
  // of 1200000 is refused here.
  if (total > kCellAtoms) refuse(label, "more than 1000000 atoms in the cell");
  // Accepts nested lists or arrays of another number type by converting them to contiguous
  // doubles. On failure ensure gives an empty handle instead of throwing, so that must be tested
  // before ndim or shape is used.
  const auto frac = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(t[5]);
  if (!frac || frac.ndim() != 2 || frac.shape(1) != 3)
    throw py::value_error(label + ": the positions are not an N x 3 table of numbers");
  // Sizing frac by the total is only right because the table has exactly that many rows.
  if (frac.shape(0) != total)
    refuse(label, "the counts give " + std::to_string(total) + " atoms, the positions " + std::to_string(frac.shape(0)));
  const auto f = frac.unchecked<2>();
  c.frac.resize(static_cast<std::size_t>(total));
  for (py::ssize_t i = 0; i < frac.shape(0); ++i) {
    c.frac[static_cast<std::size_t>(i)] = {f(i, 0), f(i, 1), f(i, 2)};
    // The atom number passed on starts at 1, so row 0 is atom 1.
    if (std::string why = cell_file::position_fault(c.frac[static_cast<std::size_t>(i)], static_cast<std::size_t>(i) + 1);
        !why.empty())
      refuse(label, why);
  }
  return c;
}

// The positions are copied into a new array, so the tuple stays valid after the cell is gone. The
// scale is passed on unapplied, with the lattice rows as stored.
py::tuple cell_to(const poscar::Cell& c) {
  py::list lattice;
  for (const auto& v : c.L.v) lattice.append(py::make_tuple(v[0], v[1], v[2]));
  py::array_t<double> frac({static_cast<py::ssize_t>(c.frac.size()), py::ssize_t{3}});
  auto f = frac.mutable_unchecked<2>();
  for (std::size_t i = 0; i < c.frac.size(); ++i)
    for (int j = 0; j < 3; ++j) f(static_cast<py::ssize_t>(i), j) = c.frac[i][static_cast<std::size_t>(j)];
  return py::make_tuple(c.name, c.scale, lattice, c.species, std::vector<long long>(c.counts.begin(), c.counts.end()),
                        frac);
}

tranfile::TransformationMatrix matrix_from(const py::handle& rows, const std::string& label) {
  const auto m = py::reinterpret_borrow<py::object>(rows).cast<std::vector<std::vector<long long>>>();
  if (m.size() != 3 || m[0].size() != 3 || m[1].size() != 3 || m[2].size() != 3)
    throw py::value_error(label + ": a matrix is three rows of three integers");
  tranfile::TransformationMatrix out;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) {
      // Entries are read as 64-bit integers and range-checked before narrowing, so 100001 is
      // refused by value and 100000 is kept.
      const long long v = m[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
      if (v > 100000 || v < -100000)
        throw cell_file::InputError(label, 0, "the entry " + std::to_string(v) + " is out of range (at most 100000 in size)");
      out.m[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] = static_cast<std::int32_t>(v);
    }
  return out;
}

}  // namespace pyext
