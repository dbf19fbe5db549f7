/*
 * Rounds raw steps to 1, 2, 5 or 10 times a power of ten and builds axes whose ends and ticks are
 * multiples of that step.
 */
#include "scale.h"

#include <cmath>  // pow, log10, floor, ceil

namespace svg {

double nice_step(double raw) {
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double m = raw / p;
  return (m <= 1.0 ? 1.0 : m <= 2.0 ? 2.0 : m <= 5.0 ? 5.0 : 10.0) * p;
}

double Axis::fraction(double v) const {
  return log ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo)) : (v - lo) / (hi - lo);
}

double Axis::position(double v, double from, double to) const { return from + fraction(v) * (to - from); }

Axis linear_axis(double lo, double hi, bool from_zero) {
  Axis a;
  if (from_zero) lo = 0.0;
  // Keeps the step above zero, since nice_step takes its logarithm: 3 to 3 becomes 3 to 6.
  if (!(hi > lo)) hi = lo + (lo > 0 ? lo : 1.0);
  const double step = nice_step((hi - lo) / 5.0);
  a.lo = std::floor(lo / step) * step;
  a.hi = std::ceil(hi / step) * step;
  // The small allowance keeps the last tick when rounding lands it just past hi.
  for (double k = 0; a.lo + k * step <= a.hi + step * 1e-9; ++k) a.ticks.push_back(a.lo + k * step);
  return a;
}

}  // namespace svg
