// scan: the images of shiftscan for two supercells of a pair, one shift of B
// at a time, each with its shift, closest A-B distance and registry label.
#include <memory>  // the scan held by Python
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "arguments.h"  // run_arguments
#include "bindings.h"
#include "cell_convert.h"  // cell_from, cell_to, matrix_from
#include "cell_file.h"     // require_right_handed
#include "grid.h"          // grid_points, off_centre
#include "layers.h"        // layers_of, pair_warnings, stack_image
#include "options.h"       // option_table, options_of
#include "outputs.h"       // FileError
#include "scan_files.h"    // image_row
#include "problems.h"      // guarded, raise_value_error
#include "shift_cell.h"    // shift_cell_of
#include "stacked_cell.h"  // as_stacking_reads, stacked_cell

namespace pyext {
namespace py = pybind11;
using namespace shiftscan;

namespace {

constexpr const char* kFileA = "SUPERCELL_A.vasp";
constexpr const char* kFileB = "SUPERCELL_B.vasp";

class Scan {
 public:
  Scan(const py::handle& cell_a, const py::handle& cell_b, const py::handle& matrix_a, const py::handle& matrix_b,
       const std::vector<std::string>& args) {
    std::vector<std::string> words = args;
    words.insert(words.end(), {"--", kFileA, kFileB});
    o_ = options_of(run_arguments(option_table(), words));
    poscar::Cell a = as_stacking_reads(cell_from(cell_a, kFileA)), b = as_stacking_reads(cell_from(cell_b, kFileB));
    cell_file::require_right_handed(kFileA, a.L);
    cell_file::require_right_handed(kFileB, b.L);
    layers_ = layers_of(std::move(a), std::move(b));
    cell_ = o_.tran_a.empty() ? ShiftCell{}
                              : shift_cell_of(o_, layers_, matrix_from(matrix_a, o_.tran_a), matrix_from(matrix_b, o_.tran_b));
    points_ = grid_points(cell_.cell, o_.n, o_.m);
    warnings_ = pair_warnings(layers_, kFileA, kFileB);
  }

  std::size_t size() const { return points_.size(); }
  const std::vector<std::string>& warnings() const { return warnings_; }
  std::int64_t registries() const { return cell_.registries; }

  // The image of point k: (i, j, s1, s2, dx, dy, closest, registry, cell).
  py::tuple image(std::size_t k) const {
    if (k >= points_.size()) throw py::index_error("no such shift");
    const Shift& s = points_[k];
    Image im;
    try {
      im = stack_image(layers_, o_.vacuum, o_.distance, off_centre(s));
    } catch (const FileError& e) {  // the stack cannot be written: a problem of the cells
      raise_value_error(e.line);
    }
    const ImageRow r = image_row(s, layers_, im);
    return py::make_tuple(s.i, s.j, s.s1, s.s2, r.dx, r.dy, r.closest, r.registry,
                          cell_to(stacked_cell(im.A, im.B, im.st, layers_.mean)));
  }

 private:
  Options o_;
  Layers layers_;
  ShiftCell cell_;
  std::vector<Shift> points_;
  std::vector<std::string> warnings_;
};

}  // namespace

void def_scan(py::module_& m) {
  py::class_<Scan>(m, "Scan", "The shifts of a scan and the image of each.")
      .def(py::init([](const py::handle& a, const py::handle& b, const py::handle& ma, const py::handle& mb,
                       const std::vector<std::string>& args) {
             return guarded("shiftscan", [&] { return std::make_unique<Scan>(a, b, ma, mb, args); });
           }),
           py::arg("cell_a"), py::arg("cell_b"), py::arg("matrix_a"), py::arg("matrix_b"), py::arg("args"))
      .def("__len__", &Scan::size)
      .def_property_readonly("warnings", &Scan::warnings)
      .def_property_readonly("registries", &Scan::registries)
      .def(
          "image", [](const Scan& s, std::size_t k) { return guarded("shiftscan", [&] { return s.image(k); }); },
          py::arg("k"), "(i, j, shift_1, shift_2, dx, dy, closest_ab, registry, cell) of shift k");
}

}  // namespace pyext
