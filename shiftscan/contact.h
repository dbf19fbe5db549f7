// The closest approach of the two layers of a stacked image: a descriptor
// of the registry that tells AA-like (atoms on top of each other) from
// staggered stackings.
#pragma once

#include <span>  // position tables

#include "poscar.h"  // Vec3

namespace shiftscan {

// The smallest distance between an atom of a and an atom of b, both in
// fractions of the cell with rows v1, v2, v3, over the periodic images of
// the cell. The in-plane vectors are first reduced to the shortest basis of
// their lattice, so the nearest image and its neighbours along that basis
// hold the answer even in a long, thin cell. Infinity when a table is empty.
double closest_distance(std::span<const poscar::Vec3> a, std::span<const poscar::Vec3> b,
                        const poscar::Vec3& v1, const poscar::Vec3& v2, const poscar::Vec3& v3);

}  // namespace shiftscan
