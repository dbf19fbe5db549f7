// Supercells of a unit cell: the lattice M·L, every image of the cell's
// atoms inside it, the standard orientation, and the POSCAR records.
#pragma once

#include <cstdint>  // int64_t
#include <string>   // title
#include <vector>   // positions

#include "lattice.h"    // standard_orientation
#include "poscar.h"     // Cell
#include "supercell_matrix.h"  // determinant, cell_count, multiply, exchange_axes
#include "tranfile.h"

namespace cellgrow {

using Matrix = tranfile::TransformationMatrix;
using poscar::Cell;

// The matrix rules, from their home in common/.
using supercell_matrix::cell_count;
using supercell_matrix::determinant;
using supercell_matrix::exchange_axes;
using supercell_matrix::multiply;

// The fractional coordinates in the supercell of rows m of every image
// r + n (n an integer vector) of every position r that lies in [0, 1) along
// all three supercell vectors: |det m| images per position, the images of
// each position together and ordered along vector 1, then 2, then 3. Which
// images belong is decided in integers, so faces and corners are neither
// lost nor doubled. m must not be singular.
poscar::Table images(std::span<const poscar::Vec3> frac, const Matrix& m);

// The coordinate written for a fractional coordinate s of images(): one
// that its F16.12 text would show as 1 is written as 0, its image one
// supercell vector back, so every written coordinate lies in [0, 1).
double wrap_written(double s);

// True when m keeps vector 3 as it is: row 3 and column 3 both 0 0 1. The
// supercell is then built in the plane, and the coordinates along vector 3
// are kept as read, not wrapped (a layer that crosses the cell's z = 0 face
// stays whole).
bool keeps_vector3(const Matrix& m);

// The scale factor of the supercell: a positive one as it is, a negative
// one (a target volume) times |det m|.
double supercell_scale(double scale, const Matrix& m);


// A whole supercell, ready to write.
struct Supercell {
  std::string title;
  double scale = 1.0;
  poscar::LatticeMatrix L;
  std::vector<std::string> species;
  std::vector<std::int32_t> counts;
  poscar::Table frac;
  bool vector3_kept = false;  // coordinates along vector 3 as read
};

// The supercell of rows m of the cell, in the standard orientation unless
// keep_orientation is set. In-plane coordinates lie in [0, 1); so do those
// along vector 3 unless m keeps vector 3.
Supercell build(const Cell& cell, const Matrix& m, bool keep_orientation);

// The POSCAR records of a supercell on a connected channel: title, scale,
// lattice and positions in F16.12 (wider where a value needs it), species
// and counts as plystak writes them, the mode "Direct".
void write_supercell(int unit, const Supercell& s);

// The position rows write_supercell writes: in-plane coordinates (and
// those along vector 3 unless it was kept) as wrap_written gives them.
poscar::Table written_rows(const Supercell& s);

}  // namespace cellgrow
