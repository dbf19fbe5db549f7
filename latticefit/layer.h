// One layer as the matcher sees it: the POSCAR cell as the suite's cell
// reader gives it, its in-plane basis in the standard orientation (only the
// metric of vectors 1 and 2 matters), and its atoms by species, height and
// in-plane fractional position.
#pragma once

#include <cstdint>  // int64_t
#include <string>   // names
#include <vector>   // atoms

#include "cell_file.h"  // Cell
#include "lattice2d.h"  // Mat2, Vec2

namespace latticefit {

struct Atom {
  int species = 0;      // index into Layer::species
  double height = 0.0;  // along the normal of the plane, Angstrom
  Vec2 frac;            // over vectors 1 and 2 of the cell
};

struct Layer {
  std::string path;     // as named on the command line
  cell_file::Cell cell;  // as read
  std::string formula;  // species and counts as in the file, "MoS2"
  Mat2 basis;           // rows: vector 1 along +x, vector 2 with y > 0, Angstrom
  double area = 0.0;    // |a1 x a2|, square Angstrom
  std::int64_t atoms = 0;
  std::vector<Atom> sites;
};

// Reads the cell file on channel `unit`; a file that cannot be used throws
// the reader's InputError naming the file (a left-handed cell too).
Layer read_layer(int unit, const std::string& path);

}  // namespace latticefit
