// One layer as the matcher sees it: the POSCAR cell as the suite's cell
// reader gives it (or its primitive cell), its in-plane basis in the
// standard orientation (only the metric of vectors 1 and 2 matters), and its
// atoms by species, height and in-plane fractional position.
#pragma once

#include <cstdint>   // int64_t
#include <optional>  // the cell as given, the lattice as read
#include <string>    // names
#include <vector>   // atoms

#include "lattice2d.h"  // Mat2, Vec2
#include "layer_sites.h"  // Site
#include "poscar.h"       // Cell

namespace latticefit {

// An atom: species, height along the normal (Angstrom), fractions of
// vectors 1 and 2 of the cell.
using Atom = layer_sites::Site;

// The cell of the file when the search uses its primitive cell instead.
struct GivenCell {
  poscar::Cell cell;     // as read
  std::string formula;      // of the cell as read
  std::int64_t atoms = 0;
  IMat2 q;                  // rows: its vectors 1 and 2 over the primitive cell's; det q cells of the primitive
  std::vector<Vec2> centrings;  // the translations that repeat its atoms, fractions of its vectors
  std::string primitive_file;   // the name of the primitive cell's POSCAR among the matrix files
};

struct Layer {
  std::string path;     // as named on the command line
  poscar::Cell cell;  // as read, or the primitive cell of the one read
  std::string formula;  // species and counts as in the file, "MoS2"
  Mat2 basis;           // rows: vector 1 along +x, vector 2 with y > 0, Angstrom
  double area = 0.0;    // |a1 x a2|, square Angstrom
  std::int64_t atoms = 0;
  std::vector<Atom> sites;
  std::optional<Mat2> as_read;     // the basis before it was made exact for the layer's symmetry
  std::optional<GivenCell> given;  // the cell read, when this is its primitive cell
};

// Reads the cell file on channel `unit`; a file that cannot be used throws
// the reader's InputError naming the file (a left-handed cell too).
Layer read_layer(int unit, const std::string& path);

// The layer of a cell (as read from path, or made from the one read).
Layer layer_of(const std::string& path, poscar::Cell cell);

}  // namespace latticefit
