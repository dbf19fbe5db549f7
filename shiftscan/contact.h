// The contact of the two layers of a stacked image: the closest approach,
// which tells AA-like (atoms on top of each other) from staggered
// stackings, and the registry label, which names what sits over what.
#pragma once

#include <span>    // position tables
#include <string>  // the label

#include "poscar.h"  // Vec3, Cell

namespace shiftscan {

// The smallest distance between an atom of a and an atom of b, both in
// fractions of the cell with rows v1, v2, v3, over the periodic images of
// the cell. The in-plane vectors are first reduced to the shortest basis of
// their lattice, so the nearest image and its neighbours along that basis
// hold the answer even in a long, thin cell (periodic.h). Infinity when a
// table is empty. Found through cell lists (pair_search.h): the same double
// as over all pairs, in time linear in the atoms.
double closest_distance(std::span<const poscar::Vec3> a, std::span<const poscar::Vec3> b,
                        const poscar::Vec3& v1, const poscar::Vec3& v2, const poscar::Vec3& v3);

// In-plane distances (in Angstrom) below this put an atom of A over one of B.
inline constexpr double kOverTolerance = 0.1;

// The answer for an atom of A over no atom of B.
inline constexpr const char* kHollow = "hollow";

// What sits over what, whatever the cell's vectors: for each species of a
// (the upper layer), in the order of its file, "SPECIES:BELOW", the entries
// joined by one space. For each atom of that species the atom of b nearest
// in the plane (the part along v3, the normal, dropped; over the periodic
// images, as closest_distance; of atoms equally near, the first in b's
// file) is found; its species when that in-plane
// distance is below tolerance, else kHollow. When the atoms of one species
// disagree, the distinct answers in the order of a's atoms, joined by "/".
// Both tables in fractions of the cell with rows v1, v2, v3: "Mo:S S:Mo"
// for 2H MoS2 on MoS2, "C:C/hollow" for Bernal graphene.
std::string registry_label(const poscar::Cell& a, const poscar::Cell& b, const poscar::Vec3& v1,
                           const poscar::Vec3& v2, const poscar::Vec3& v3, double tolerance);

}  // namespace shiftscan
