// shiftscan without its contact searches: every distance 0 and no atom
// below another. Linked with the rest of shiftscan, the floor of a scan
// (reading, stacking and writing the images and the table), for bench/run to
// time beside the program.
#include "pair_search.h"

namespace shiftscan {

double least_squared(std::span<const lattice::Vec3>, std::span<const lattice::Vec3>, const Periodic&) { return 0.0; }

std::vector<std::size_t> nearest_within(std::span<const lattice::Vec3> a, std::span<const lattice::Vec3>,
                                        const Periodic&, double) {
  return std::vector<std::size_t>(a.size(), kNoAtom);
}

}  // namespace shiftscan
