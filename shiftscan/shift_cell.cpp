/*
 * Chooses the cell that the grid of shifts will cover. Without a matrix for A the default
 * ShiftCell is returned; otherwise each matrix is cut to its in-plane block and tested against the
 * atoms of its layer. The two blocks that fit then give the registry lattice, which supplies the
 * count of registries and, if asked for, the grid's cell.
 */
#include "shift_cell.h"

#include "cell_file.h"  // read_matrix
#include "fit.h"
#include "outputs.h"    // FileError
#include "channels.h"  // the channel table
#include "supercell_matrix.h"  // exchange_axes: B's matrix of a crossed match

namespace shiftscan {
namespace {

// The in-plane block of a pair's matrix; the supercell's vectors 1 and 2
// must lie in the layer's plane.
IMat2 in_plane(const tranfile::TransformationMatrix& m, const std::string& path) {
  if (m.m[0][2] != 0 || m.m[1][2] != 0)
    throw FileError{"shiftscan: " + path +
                    ": supercell vectors 1 and 2 leave the plane of the layer (column 3 of rows 1 and 2 is not 0)"};
  IMat2 p{m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1]};
  // A determinant without a value counts as 0 and is refused too. For rows (2, 1) and (4, 2) it is
  // 2*2 - 1*4 = 0; a negative one passes.
  if (determinant(p).value_or(0) == 0)
    throw FileError{"shiftscan: " + path + ": the in-plane part of the matrix is singular"};
  return p;
}

// False means only that the atoms do not repeat, which lets the caller try another matrix; a
// matrix too large to test throws at once.
bool fits(const poscar::Cell& s, const IMat2& p, const std::string& path) {
  auto l = unit_lattice(p);
  if (!l) throw FileError{"shiftscan: " + path + ": the matrix is too large for the registry cell"};
  return repeats_atoms(s, *l);
}

FileError misfit(const std::string& tran, const std::string& cell) {
  return FileError{"shiftscan: " + tran + ": the matrix does not fit " + cell +
                   " (the unit-cell vectors it stands for do not repeat the layer's atoms)"};
}

}  // namespace

ShiftCell shift_cell(const Options& o, const Layers& l) {
  ShiftCell sc;
  if (o.tran_a.empty()) return sc;  // the supercell: {identity, 1}
  return shift_cell_of(o, l, cell_file::read_matrix(channels::shiftscan::kTranA, o.tran_a),
                       cell_file::read_matrix(channels::shiftscan::kTranB, o.tran_b));
}

ShiftCell shift_cell_of(const Options& o, const Layers& l, const tranfile::TransformationMatrix& ma,
                        const tranfile::TransformationMatrix& mb) {
  ShiftCell sc;
  IMat2 pa = in_plane(ma, o.tran_a), pb = in_plane(mb, o.tran_b);
  if (!fits(l.A_read, pa, o.tran_a)) throw misfit(o.tran_a, o.supercell_a);
  // The matrix is tried as given first, so a B that fits both ways is not marked as exchanged.
  if (!fits(l.B_read, pb, o.tran_b)) {
    // A crossed match: cellgrow --pair builds B with its axes exchanged.
    IMat2 x = in_plane(supercell_matrix::exchange_axes(mb), o.tran_b);
    if (!fits(l.B_read, x, o.tran_b)) throw misfit(o.tran_b, o.supercell_b);
    // The registry lattice below must be built from the block that fits B's atoms.
    pb = x;
    sc.exchanged = true;
  }
  auto reg = registry_lattice(pa, pb);
  sc.registries = reg ? cells_per_supercell(*reg) : 0;
  // A count of 0 is refused because in ShiftCell it means that no matrices were given.
  if (!reg || sc.registries == 0)
    throw FileError{"shiftscan: " + o.tran_a + ", " + o.tran_b + ": the matrices are too large for the registry cell"};
  if (o.over == Options::Over::Registry) {
    const auto &v1 = l.mean.v[0], &v2 = l.mean.v[1];
    // Dot products of the mean vectors let the reduction measure real lengths, not fractions: v1 =
    // (3, 0, 0) and v2 = (1, 2, 0) give {{9, 3}, {3, 5}}.
    std::array<std::array<double, 2>, 2> g{
        {{lattice::dot(v1, v1), lattice::dot(v1, v2)}, {lattice::dot(v2, v1), lattice::dot(v2, v2)}}};
    sc.cell = reduced(*reg, g);
  }
  return sc;
}

}  // namespace shiftscan
