#include "pair_cells.h"

#include <cstdint>  // int64_t

#include "cell_file.h"         // InputError, lattice_fault, left_handed
#include "stacking.h"          // mean_cell: the cell plystak makes of the two
#include "strain_report.h"     // in_lengths, take_in_plane
#include "supercell_matrix.h"  // crossed_match, diagonal

namespace cellgrow {
namespace {

// The largest supercell built, in cells and in atoms.
constexpr std::int64_t kAtomsMax = 1000000;

using supercell_matrix::crossed_match;
using supercell_matrix::diagonal;

// Whether B's axes are exchanged: decided from the lengths unless forced;
// only a diagonal pair can be crossed.
bool crossed_pair(const Options& o, const Cell& A, const Matrix& MA, const Cell& B, const Matrix& MB) {
  switch (o.orientation) {
    case Orientation::Aligned:
      return false;
    case Orientation::Crossed:
      if (!diagonal(MA) || !diagonal(MB))
        throw cell_file::InputError(diagonal(MA) ? o.files[3] : o.files[1], "lines 2 to 4",
                                    "--crossed needs diagonal matrices, as orthofit writes them");
      return true;
    case Orientation::FromLengths:
      break;
  }
  return crossed_match(A, MA, B, MB);
}

}  // namespace

Matrix check_matrix(const Matrix& m, const Cell& cell, const std::string& cell_path,
                    const std::string& path) {
  if (determinant(m) == 0)
    throw cell_file::InputError(path, "lines 2 to 4", "the matrix is singular (determinant 0), it spans no supercell");
  std::int64_t D = cell_count(m);
  std::int64_t atoms = 0;
  for (auto c : cell.counts) atoms += c;
  if (D > kAtomsMax || atoms * D > kAtomsMax)
    throw cell_file::InputError(path, 0,
                                "the supercell would hold " + std::to_string(D) + " cells of " + std::to_string(atoms) +
                                    " atoms, more than 1000000 atoms");
  const lattice::LatticeMatrix L = multiply(m, cell.L);
  if (std::string fault = cell_file::lattice_fault(supercell_scale(cell.scale, m), L); !fault.empty())
    throw cell_file::InputError(path, "lines 2 to 4", "in the supercell it spans, " + fault);
  if (lattice::handedness(L) < 0) {
    if (lattice::handedness(cell.L) < 0) throw cell_file::left_handed(cell_path);
    throw cell_file::InputError(path, "lines 2 to 4",
                                "the matrix has a negative determinant (" + std::to_string(determinant(m)) +
                                    "), the supercell would be left-handed (vector 3 below the plane of vectors 1 "
                                    "and 2); exchange rows 1 and 2 (in both matrices of a pair) or change the sign "
                                    "of row 3");
  }
  return m;
}

PairCells build_pair(const Options& o, const Cell& A, const Matrix& MA, const Cell& B, Matrix MB) {
  PairCells p;
  p.crossed = crossed_pair(o, A, MA, B, MB);
  if (p.crossed) MB = exchange_axes(MB);
  p.a = build(A, MA, false);
  p.b = build(B, MB, false);
  // The strain goes where it is asked: to the mean cell, or all to one layer.
  p.la = in_lengths(p.a);
  p.lb = in_lengths(p.b);
  if (o.strain_on == StrainOn::A) take_in_plane(p.a, p.lb);
  if (o.strain_on == StrainOn::B) take_in_plane(p.b, p.la);
  p.target = stacking::mean_cell(in_lengths(p.a), in_lengths(p.b));
  return p;
}

}  // namespace cellgrow
