#include "contact.h"

#include <cmath>   // floor, sqrt
#include <limits>  // infinity

namespace shiftscan {

double closest_distance(const std::vector<poscar::Vec3>& a, const std::vector<poscar::Vec3>& b,
                        const poscar::Vec3& v1, const poscar::Vec3& v2, const poscar::Vec3& v3) {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& p : a)
    for (const auto& q : b) {
      poscar::Vec3 d;
      for (int k = 0; k < 3; ++k) {
        d[k] = p[k] - q[k];
        d[k] -= std::floor(d[k] + 0.5);  // the nearest image, in [-0.5, 0.5)
      }
      for (int s = -1; s <= 1; ++s)
        for (int t = -1; t <= 1; ++t) {
          double f1 = d[0] + s, f2 = d[1] + t, sum = 0.0;
          for (int k = 0; k < 3; ++k) {
            double x = f1 * v1[k] + f2 * v2[k] + d[2] * v3[k];
            sum += x * x;
          }
          if (sum < best) best = sum;
        }
    }
  return std::sqrt(best);
}

}  // namespace shiftscan
