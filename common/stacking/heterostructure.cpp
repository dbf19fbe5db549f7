#include "heterostructure.h"

#include <cmath>    // isfinite
#include <cstdint>  // int32_t
#include <vector>   // names, counts

namespace stacking {

double prepare_layer(poscar::Structure& s, const poscar::Vec3& OFF_CEN) {
  const double factor = lattice::length_factor(s.SCALE, s.AL);
  make_contiguous(s.POS);
  poscar::Vec3 origin = OFF_CEN;
  stand_upright(s.POS, origin, lean_of_vector3(s.AL));
  process_layer(s.POS, origin, s.AL.v[2][2] * factor);
  return factor;
}

Stack stack_of(double VACUUM, double DIST, const poscar::Structure& A, const poscar::Structure& B) {
  return stack_layers(VACUUM, DIST, height_range(A.POS), height_range(B.POS));
}

lattice::LatticeMatrix written_cell(const poscar::Structure& A, double FACTOR_A, const poscar::Structure& B,
                                    double FACTOR_B) {
  return mean_cell(in_lengths(A.AL, FACTOR_A), in_lengths(B.AL, FACTOR_B));
}

std::string place_layers(poscar::Structure& A, poscar::Structure& B, const Stack& st,
                         const lattice::LatticeMatrix& mean) {
  if (!(st.CELL_C > 0.0)) return "the combined cell height is not positive (vacuum + distance + thicknesses)";
  bool finite = to_stacked_fractions(A.POS, B.POS, st);
  finite = finite && std::isfinite(st.CELL_C);
  for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(mean.v[0][k]) && std::isfinite(mean.v[1][k]);
  return finite ? std::string() : "a coordinate of the stacked structure is not finite";
}

void write_header(int unit, const poscar::Structure& A, const poscar::Structure& B, const Stack& st,
                  const lattice::LatticeMatrix& mean) {
  poscar::write_title(unit, A.SYSNAME.substr(0, 6), B.SYSNAME.substr(0, 6));
  poscar::write_scale(unit);
  poscar::write_vector(unit, mean.v[0]);
  poscar::write_vector(unit, mean.v[1]);
  poscar::write_vector(unit, 0.0f, 0.0f, st.CELL_C);
  std::vector<std::string> names(A.ELE_NAME);
  names.insert(names.end(), B.ELE_NAME.begin(), B.ELE_NAME.end());
  poscar::write_species(unit, names);
  std::vector<std::int32_t> counts(A.NITYPE);
  counts.insert(counts.end(), B.NITYPE.begin(), B.NITYPE.end());
  poscar::write_counts(unit, counts);
}

void write_positions(int unit, const poscar::Structure& A, const poscar::Structure& B) {
  poscar::write_vectors(unit, A.POS);
  poscar::write_vectors(unit, B.POS);
}

void write_heterostructure(int unit, const poscar::Structure& A, const poscar::Structure& B, const Stack& st,
                           const lattice::LatticeMatrix& mean) {
  write_header(unit, A, B, st, mean);
  poscar::write_mode(unit);
  write_positions(unit, A, B);
}

}  // namespace stacking
