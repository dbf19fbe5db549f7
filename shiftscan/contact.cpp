#include "contact.h"

#include <algorithm>  // max
#include <cmath>      // sqrt
#include <vector>     // species of rows

#include "pair_search.h"  // least_squared, nearest_within
#include "textio.h"       // trim

namespace shiftscan {

double closest_distance(std::span<const poscar::Vec3> a, std::span<const poscar::Vec3> b,
                        const poscar::Vec3& v1, const poscar::Vec3& v2, const poscar::Vec3& v3) {
  return std::sqrt(least_squared(a, b, Periodic(v1, v2, v3)));
}

std::string registry_label(const poscar::Cell& a, const poscar::Cell& b, const poscar::Vec3& v1,
                           const poscar::Vec3& v2, const poscar::Vec3& v3, double tolerance) {
  // The species of each row of a table, in the order of the file; a name
  // without the blanks of its record.
  auto species_of_rows = [](const poscar::Cell& c) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < c.species.size() && k < c.counts.size(); ++k) {
      names.insert(names.end(), static_cast<std::size_t>(std::max(c.counts[k], 0)), textio::trim(c.species[k]));
    }
    names.resize(c.frac.size());
    return names;
  };
  const std::vector<std::string> rows_a = species_of_rows(a), rows_b = species_of_rows(b);
  auto add_once = [](std::vector<std::string>& list, const std::string& name) {
    for (const auto& n : list)
      if (n == name) return;
    list.push_back(name);
  };
  std::vector<std::string> order;  // A's species, each once, in the order of the file
  for (const auto& name : rows_a) add_once(order, name);
  const std::vector<std::size_t> below_rows = nearest_within(a.frac, b.frac, Periodic(v1, v2, v3), tolerance);
  std::string label;
  for (const auto& species : order) {
    std::vector<std::string> below;  // the distinct answers of this species' atoms
    for (std::size_t i = 0; i < a.frac.size(); ++i) {
      if (rows_a[i] != species) continue;
      add_once(below, below_rows[i] == kNoAtom ? std::string(kHollow) : rows_b[below_rows[i]]);
    }
    if (!label.empty()) label += ' ';
    label += species + ':';
    for (std::size_t k = 0; k < below.size(); ++k) label += (k ? "/" : "") + below[k];
  }
  return label;
}

}  // namespace shiftscan
