// A numbered scale of a picture: its ends, its ticks at round steps, and
// where a value lies between two pixel positions.
#pragma once

#include <vector>  // the ticks

namespace svg {

// The step of about `raw` among 1, 2 and 5 times a power of ten.
double nice_step(double raw);

// A scale's ends, its ticks, and whether it is logarithmic.
struct Axis {
  double lo = 0, hi = 1;
  bool log = false;
  std::vector<double> ticks;
  // v in pixels between from (at lo) and to (at hi).
  double position(double v, double from, double to) const;
  // Where v lies between lo (0) and hi (1).
  double fraction(double v) const;
};

// A linear scale covering [lo, hi] (from 0 when from_zero) with about five
// round steps, its ends on ticks; an empty range is widened upwards.
Axis linear_axis(double lo, double hi, bool from_zero);

}  // namespace svg
