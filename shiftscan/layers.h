// The two layers of a scan, read as plystak reads them but without its
// report, and the stacked image of one shift of B, made by the stacking
// code that plystak runs.
#pragma once

#include <string>  // paths
#include <vector>  // warning lines

#include "heterostructure.h"  // Stack, the records
#include "lattice.h"          // LatticeMatrix
#include "poscar.h"           // Cell

namespace shiftscan {

struct Layers {
  poscar::Cell A_read, B_read;            // as read: fractions of each supercell
  poscar::Cell A;                         // A prepared with the origin 0 0 0
  lattice::LatticeMatrix mean;            // the written in-plane cell
  lattice::LatticeMatrix cell_a, cell_b;  // each layer's lattice in lengths
};

// Reads both supercells (a missing one is a FileError, not created);
// a layer that cannot be stacked is refused in plystak's words, and a
// left-handed one as the suite's cell reader refuses it.
Layers read_layers(const std::string& path_a, const std::string& path_b);

// The layers of two supercells as read (the reader's checks passed).
Layers layers_of(poscar::Cell a, poscar::Cell b);

// plystak's warnings on the pair (misfit, handedness, a layer out of the xy
// plane) in shiftscan's name, the layers named by their files: the same for
// every image, so given once per run.
std::vector<std::string> pair_warnings(const Layers& l, const std::string& path_a, const std::string& path_b);

// One image: both tables in fractions of the combined cell, and its heights.
struct Image {
  poscar::Cell A, B;
  stacking::Stack st;
};

// The image of B moved by minus off (plystak's B off_centre answer), A at
// its origin 0 0 0; a FileError when it cannot be written.
Image stack_image(const Layers& l, double VACUUM, double DIST, const poscar::Vec3& off);

}  // namespace shiftscan
