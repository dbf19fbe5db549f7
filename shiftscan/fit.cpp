#include "fit.h"

#include <cmath>    // floor, fabs
#include <cstddef>  // size_t

namespace shiftscan {

bool repeats_atoms(const poscar::Structure& s, const FracLattice& l) {
  // The species of each row: the counts in order.
  std::vector<std::size_t> species;
  for (std::size_t k = 0; k < s.NITYPE.size(); ++k)
    for (std::int32_t c = 0; c < s.NITYPE[k]; ++c) species.push_back(k);
  if (species.size() != s.POS.size()) return false;
  auto close = [](double x) { return std::fabs(x - std::floor(x + 0.5)) <= kFitTolerance; };
  for (const auto& row : integer_lattice::rows_of(l.rows)) {
    double t1 = static_cast<double>(row[0]) / static_cast<double>(l.denominator);
    double t2 = static_cast<double>(row[1]) / static_cast<double>(l.denominator);
    for (std::size_t a = 0; a < s.POS.size(); ++a) {
      bool found = false;
      for (std::size_t b = 0; b < s.POS.size() && !found; ++b)
        found = species[a] == species[b] && close(s.POS[a][0] + t1 - s.POS[b][0]) &&
                close(s.POS[a][1] + t2 - s.POS[b][1]) && close(s.POS[a][2] - s.POS[b][2]);
      if (!found) return false;
    }
  }
  return true;
}

}  // namespace shiftscan
