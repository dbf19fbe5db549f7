#include "layers.h"

#include <filesystem>  // existence of an input before it is opened
#include <utility>     // move

#include "cell_file.h"  // require_right_handed, read_failure
#include "misfit.h"     // stack_warnings
#include "outputs.h"  // FileError
#include "channels.h"  // the channel table
#include "supercell_input.h"
#include "textio.h"  // Failure

namespace shiftscan {
namespace {

// An input file must exist before it is opened (opening creates a missing
// file).
void require_file(const std::string& path) {
  std::error_code ec;
  auto st = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(st)) throw FileError{"shiftscan: " + path + ": no such file"};
  if (std::filesystem::is_directory(st)) throw FileError{"shiftscan: " + path + ": is a directory, not a file"};
}

// One supercell read as plystak reads it; a record the text layer cannot
// read is an InputError naming the file as given and its line, and so is a
// lattice in one plane or one whose lengths or volume leave the doubles
// (a zero scale is left to the stacking rule, which names it). A
// left-handed supercell would be stacked turned over.
poscar::Cell read_layer(int unit, const std::string& path) {
  poscar::Cell s;
  try {
    s = std::move(stacking::read_structure(unit, path, "shiftscan", false).cell);
  } catch (const textio::Failure& f) {  // a record of the file, or the names or counts record read from it
    throw cell_file::read_failure(path, f.line, f.message, f.unit == textio::kInternal ? "" : "the layer is complete");
  }
  if (s.scale != 0.0)
    if (std::string fault = cell_file::lattice_fault(s.scale, s.L); !fault.empty())
      throw cell_file::InputError(path, "lines 3 to 5", fault);
  cell_file::require_right_handed(path, s.L);
  return s;
}

}  // namespace

Layers read_layers(const std::string& path_a, const std::string& path_b) {
  require_file(path_a);
  require_file(path_b);
  poscar::Cell a = read_layer(channels::shiftscan::kLayerA, path_a);
  return layers_of(std::move(a), read_layer(channels::shiftscan::kLayerB, path_b));
}

Layers layers_of(poscar::Cell a, poscar::Cell b) {
  Layers l;
  l.A_read = std::move(a);
  l.B_read = std::move(b);
  l.A = l.A_read;
  double factor_a = stacking::prepare_layer(l.A, {0.0, 0.0, 0.0});
  double factor_b = lattice::length_factor(l.B_read.scale, l.B_read.L);
  l.mean = stacking::written_cell(l.A_read, factor_a, l.B_read, factor_b);
  l.cell_a = stacking::in_lengths(l.A_read.L, factor_a);
  l.cell_b = stacking::in_lengths(l.B_read.L, factor_b);
  return l;
}

std::vector<std::string> pair_warnings(const Layers& l, const std::string& path_a, const std::string& path_b) {
  return misfit::stack_warnings("shiftscan", {"A", path_a, l.cell_a}, {"B", path_b, l.cell_b}, l.mean);
}

Image stack_image(const Layers& l, double VACUUM, double DIST, const poscar::Vec3& off) {
  Image im{l.A, l.B_read, {}};
  stacking::prepare_layer(im.B, off);
  im.st = stacking::stack_of(VACUUM, DIST, im.A, im.B);
  if (std::string why = stacking::place_layers(im.A, im.B, im.st, l.mean); !why.empty())
    throw FileError{"shiftscan: " + why + "; nothing written"};
  return im;
}

}  // namespace shiftscan
