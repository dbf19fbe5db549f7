/*
 * Turns two layers read from structure files into the records of one stacked cell. Preparation
 * leaves each table with heights in column 3, and the ranges of both tables fix the combined cell.
 * Placement overwrites those heights with fractions, so the Stack has to be computed before it and
 * the positions written after it.
 */
#include "heterostructure.h"

#include <cmath>    // isfinite
#include <cstdint>  // int32_t
#include <vector>   // names, counts

#include "textio.h"  // shortest_text

namespace stacking {

std::string negative_height(double value, std::string_view what) {
  // A NaN passes here, since it is not below zero; it makes CELL_C a NaN, which place_layers
  // refuses.
  if (!(value < 0.0)) return {};
  return "the " + std::string(what) + " " + textio::shortest_text(value) +
         " is negative, the layers would overlap; nothing written";
}

double prepare_layer(poscar::Cell& s, const poscar::Vec3& OFF_CEN) {
  const double factor = lattice::length_factor(s.scale, s.L);
  // Must precede stand_upright, which multiplies column 3 by the lean: a row raised by 1 has to
  // shift in the plane by the whole lean.
  make_contiguous(s.frac);
  poscar::Vec3 origin = OFF_CEN;
  stand_upright(s.frac, origin, lean_of_vector3(s.L));
  process_layer(s.frac, origin, s.L.v[2][2] * factor);
  return factor;
}

Stack stack_of(double VACUUM, double DIST, const poscar::Cell& A, const poscar::Cell& B) {
  // With vacuum 15, distance 3 and both layers spanning -1.5 to 1.5, CELL_C is 24 and SHIFT_A 6,
  // so A starts at 4.5, 3 above B's top.
  return stack_layers(VACUUM, DIST, height_range(A.frac), height_range(B.frac));
}

lattice::LatticeMatrix written_cell(const poscar::Cell& A, double FACTOR_A, const poscar::Cell& B,
                                    double FACTOR_B) {
  return mean_cell(in_lengths(A.L, FACTOR_A), in_lengths(B.L, FACTOR_B));
}

std::string place_layers(poscar::Cell& A, poscar::Cell& B, const Stack& st,
                         const lattice::LatticeMatrix& mean) {
  if (!(st.CELL_C > 0.0)) return "the combined cell height is not positive (vacuum + distance + thicknesses)";
  bool finite = to_stacked_fractions(A.frac, B.frac, st);
  // An infinite vacuum gives finite heights the fraction 0, which the row checks alone would
  // accept.
  finite = finite && std::isfinite(st.CELL_C);
  for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(mean.v[0][k]) && std::isfinite(mean.v[1][k]);
  return finite ? std::string() : "a coordinate of the stacked structure is not finite";
}

void write_header(int unit, const poscar::Cell& A, const poscar::Cell& B, const Stack& st,
                  const lattice::LatticeMatrix& mean) {
  poscar::write_title(unit, A.name.substr(0, 6), B.name.substr(0, 6));
  poscar::write_scale(unit);
  poscar::write_vector(unit, mean.v[0]);
  poscar::write_vector(unit, mean.v[1]);
  poscar::write_vector(unit, 0.0f, 0.0f, st.CELL_C);
  // A species present in both layers keeps two entries, matching the A-then-B order of the
  // positions.
  std::vector<std::string> names(A.species);
  names.insert(names.end(), B.species.begin(), B.species.end());
  poscar::write_species(unit, names);
  std::vector<std::int32_t> counts(A.counts);
  counts.insert(counts.end(), B.counts.begin(), B.counts.end());
  poscar::write_counts(unit, counts);
}

void write_positions(int unit, const poscar::Cell& A, const poscar::Cell& B) {
  poscar::write_vectors(unit, A.frac);
  poscar::write_vectors(unit, B.frac);
}

void write_heterostructure(int unit, const poscar::Cell& A, const poscar::Cell& B, const Stack& st,
                           const lattice::LatticeMatrix& mean) {
  write_header(unit, A, B, st, mean);
  poscar::write_mode(unit);
  write_positions(unit, A, B);
}

}  // namespace stacking
