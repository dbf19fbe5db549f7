#include "fit.h"

#include <cmath>    // floor, fabs
#include <cstddef>  // size_t

namespace shiftscan {

bool repeats_atoms(const poscar::Cell& s, const FracLattice& l) {
  // The species of each row: the counts in order.
  std::vector<std::size_t> species;
  for (std::size_t k = 0; k < s.counts.size(); ++k)
    for (std::int32_t c = 0; c < s.counts[k]; ++c) species.push_back(k);
  if (species.size() != s.frac.size()) return false;
  auto close = [](double x) { return std::fabs(x - std::floor(x + 0.5)) <= kFitTolerance; };
  for (const auto& row : l.rows) {
    double t1 = static_cast<double>(row[0]) / static_cast<double>(l.denominator);
    double t2 = static_cast<double>(row[1]) / static_cast<double>(l.denominator);
    for (std::size_t a = 0; a < s.frac.size(); ++a) {
      bool found = false;
      for (std::size_t b = 0; b < s.frac.size() && !found; ++b)
        found = species[a] == species[b] && close(s.frac[a][0] + t1 - s.frac[b][0]) &&
                close(s.frac[a][1] + t2 - s.frac[b][1]) && close(s.frac[a][2] - s.frac[b][2]);
      if (!found) return false;
    }
  }
  return true;
}

}  // namespace shiftscan
