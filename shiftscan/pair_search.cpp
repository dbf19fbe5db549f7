// Cell lists: the atoms of b sorted into bins over the periodic cell, along
// its short basis, so that an atom of a meets only the atoms of b in the
// bins around its own. The bins visited hold every atom of b within the
// search radius over any periodic image, with a margin far above the
// rounding of the coordinates; each pair met is measured by the one rule
// of Periodic, so the least square over the pairs met is the least over
// all pairs, the same double.
#include "pair_search.h"

#include <algorithm>  // max, min
#include <array>      // per-axis sizes
#include <cmath>      // floor, ceil, sqrt, pow, isfinite, fabs
#include <limits>     // infinity

#include "all_pairs.h"  // the path for what cannot be binned
#include "slices.h"     // for_tasks: the crew

namespace shiftscan {
namespace {

using lattice::Vec3;

// Rows of a handed to one task of the crew.
constexpr std::size_t kRowsPerTask = 256;

// Rows of a whose distance to every atom of b bounds the search radius.
constexpr std::size_t kProbes = 8;

// The largest magnitude of a coordinate of either table; infinity when one
// is not finite.
double largest_coordinate(std::span<const Vec3> a, std::span<const Vec3> b) {
  double m = 0.0;
  for (auto table : {a, b})
    for (const auto& p : table)
      for (double x : p) {
        if (!std::isfinite(x)) return std::numeric_limits<double>::infinity();
        m = std::max(m, std::fabs(x));
      }
  return m;
}

// Runs job(t, begin, end) for task t of the consecutive rows [0, n), in
// tasks of kRowsPerTask rows on the crew: the tasks do not depend on the
// number of threads.
template <class Job>
void in_tasks(std::size_t n, const Job& job) {
  const std::size_t tasks = (n + kRowsPerTask - 1) / kRowsPerTask;
  textio::for_tasks(tasks, [&](std::size_t t) { job(t, t * kRowsPerTask, std::min(n, (t + 1) * kRowsPerTask)); });
}

// The atoms of b in bins along the short basis of the cell: dims = 3 for
// distances in space, 2 for distances in the plane (vector 3's part
// dropped, one bin along it). For a point p, each_near visits every atom
// of b within radius of p over the periodic images.
class Bins {
 public:
  Bins(const Periodic& cell, int dims, double radius, double largest, std::span<const Vec3> b)
      : cell_(cell), dims_(dims) {
    const auto& u = cell.short_basis().v;
    const auto& v = cell.cell().v;
    // dual[i]: one over the spacing of the lattice planes that vector i
    // crosses; a vector of length r changes fraction i by at most r dual[i].
    std::array<double, 3> dual{};
    if (dims == 3) {
      const double volume = std::fabs(lattice::dot(u[0], lattice::cross(u[1], u[2])));
      for (int i = 0; i < 3; ++i) dual[i] = lattice::length(lattice::cross(u[(i + 1) % 3], u[(i + 2) % 3])) / volume;
    } else {
      const double area = lattice::length(lattice::cross(u[0], u[1]));
      dual[0] = lattice::length(u[1]) / area;
      dual[1] = lattice::length(u[0]) / area;
    }
    double size = 0.0, skew = 1.0;
    for (int i = 0; i < 3; ++i) size += lattice::length(u[i]) + lattice::length(v[i]);
    for (int i = 0; i < dims; ++i) {
      if (!(std::isfinite(dual[i]) && dual[i] > 0.0)) return;  // a flat cell
      skew = std::max(skew, lattice::length(u[i]) * dual[i]);
    }
    // Far above the rounding of a position's fractions and of a pair's
    // distance, which grow with the coordinates, the cell and its skew.
    const double slack = 1e-9 * (1.0 + largest) * size * skew;
    if (!(slack < 1e-3 * size)) return;  // coordinates too far out to bin
    slack_ = slack;
    const double cap = std::max<double>(8.0, 2.0 * static_cast<double>(b.size()));
    std::array<double, 3> delta{}, want{1.0, 1.0, 1.0};
    double product = 1.0;
    for (int i = 0; i < dims; ++i) {
      delta[i] = (radius + 2.0 * slack) * dual[i] + 1e-12;  // the reach in fractions
      if (delta[i] < 0.5) want[i] = std::min(cap, std::floor(1.0 / delta[i]));
      product *= want[i];
    }
    if (product > cap) {  // no more bins than about twice the atoms
      const double f = std::pow(cap / product, 1.0 / dims);
      for (int i = 0; i < dims; ++i) want[i] = std::max(1.0, std::floor(want[i] * f));
    }
    screened_ = true;
    for (int i = 0; i < dims; ++i) {
      n_[i] = static_cast<std::size_t>(want[i]);
      const double r = std::ceil(delta[i] * want[i]);  // bins a point within delta[i] may lie away
      all_[i] = !(2.0 * r + 1.0 <= want[i]);
      reach_[i] = all_[i] ? 0 : static_cast<std::size_t>(r);
      screened_ = screened_ && !all_[i];
    }
    std::vector<std::size_t> bin_of_row(b.size());
    std::vector<Vec3> inside(b.size());
    start_.assign(n_[0] * n_[1] * n_[2] + 1, 0);
    for (std::size_t j = 0; j < b.size(); ++j) {
      inside[j] = wrapped(cell.short_fractions(b[j]));
      for (int i = 0; i < dims; ++i)
        if (!std::isfinite(inside[j][i])) return;
      bin_of_row[j] = index(bin_of(inside[j]));
      ++start_[bin_of_row[j] + 1];
    }
    for (std::size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
    rows_.resize(b.size());
    inside_.resize(b.size());
    std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
    for (std::size_t j = 0; j < b.size(); ++j) {  // in b's order within a bin
      inside_[next[bin_of_row[j]]] = inside[j];
      rows_[next[bin_of_row[j]]++] = j;
    }
    usable_ = true;
  }

  bool usable() const { return usable_; }

  // visit(j) for the atoms j of b in the bins around p; every atom of b when
  // p's fractions are not finite. When no axis takes every bin, each bin
  // visited stands for one image of its atoms (the bins past an end of an
  // axis for those one cell on), and an atom whose image there lies farther
  // from p than radius (with the margin) is passed over: an atom within
  // radius is visited through the bin of its nearest image. radius may shrink
  // between visits.
  template <class Visit>
  void each_near(const Vec3& p, const double& radius, const Visit& visit) const {
    const Vec3 g = wrapped(cell_.short_fractions(p));
    for (int i = 0; i < dims_; ++i)
      if (!std::isfinite(g[i])) {
        for (std::size_t j : rows_) visit(j);
        return;
      }
    const std::array<std::size_t, 3> at = bin_of(g);
    const auto& u = cell_.short_basis().v;
    std::array<std::size_t, 3> count{}, c{};
    std::array<double, 3> shift{};
    for (int i = 0; i < 3; ++i) count[i] = all_[i] ? n_[i] : 2 * reach_[i] + 1;
    // The k-th bin along axis i, and the image its atoms stand for there.
    auto axis = [&](int i, std::size_t k) {
      if (all_[i]) {
        c[i] = k;
        return;
      }
      const std::size_t unwrapped = at[i] + n_[i] - reach_[i] + k;  // n_[i] past the bin at the start
      c[i] = unwrapped % n_[i];
      shift[i] = static_cast<double>(unwrapped / n_[i]) - 1.0;
    };
    for (std::size_t k0 = 0; k0 < count[0]; ++k0) {
      axis(0, k0);
      for (std::size_t k1 = 0; k1 < count[1]; ++k1) {
        axis(1, k1);
        for (std::size_t k2 = 0; k2 < count[2]; ++k2) {
          axis(2, k2);
          const std::size_t bin = index(c);
          for (std::size_t k = start_[bin]; k < start_[bin + 1]; ++k) {
            if (screened_) {
              Vec3 w{};
              for (int i = 0; i < dims_; ++i) {
                const double f = inside_[k][i] + shift[i] - g[i];
                for (int x = 0; x < 3; ++x) w[x] += f * u[i][x];
              }
              const double reach = radius + slack_;
              if (lattice::dot(w, w) > reach * reach) continue;
            }
            visit(rows_[k]);
          }
        }
      }
    }
  }

 private:
  // Fractions brought into [0, 1].
  static Vec3 wrapped(Vec3 g) {
    for (double& x : g) x -= std::floor(x);
    return g;
  }

  std::array<std::size_t, 3> bin_of(const Vec3& w) const {
    std::array<std::size_t, 3> c{};
    for (int i = 0; i < dims_; ++i)
      c[i] = std::min(n_[i] - 1, static_cast<std::size_t>(w[i] * static_cast<double>(n_[i])));
    return c;
  }

  std::size_t index(const std::array<std::size_t, 3>& c) const { return (c[0] * n_[1] + c[1]) * n_[2] + c[2]; }

  const Periodic& cell_;
  int dims_;
  std::array<std::size_t, 3> n_{1, 1, 1}, reach_{};
  std::array<bool, 3> all_{true, true, true};
  std::vector<std::size_t> start_, rows_;  // rows_[start_[k] .. start_[k + 1]): the atoms of bin k
  std::vector<Vec3> inside_;               // their fractions along the short basis, in [0, 1]
  double slack_ = 0.0;                     // the margin of a distance, far above its rounding
  bool screened_ = false;                  // no axis takes every bin: each bin is one image
  bool usable_ = false;
};

}  // namespace

double least_squared(std::span<const Vec3> a, std::span<const Vec3> b, const Periodic& cell) {
  if (a.empty() || b.empty()) return std::numeric_limits<double>::infinity();
  const double largest = largest_coordinate(a, b);
  // A bound on the answer: a few atoms of a, spread over the table, against
  // every atom of b. No pair farther apart than its root can be the least.
  const std::size_t probes = std::min(kProbes, a.size());
  std::vector<double> probed(probes, std::numeric_limits<double>::infinity());
  textio::for_tasks(probes, [&](std::size_t t) {
    const Vec3& p = a[t * (a.size() / probes)];
    for (const auto& q : b) {
      double sum = cell.squared(p, q, false);
      if (sum < probed[t]) probed[t] = sum;
    }
  });
  double bound = std::numeric_limits<double>::infinity();
  for (double x : probed)
    if (x < bound) bound = x;
  if (!(bound < std::numeric_limits<double>::infinity())) return least_squared_all_pairs(a, b, cell);
  const Bins bins(cell, 3, std::sqrt(bound), largest, b);
  if (!bins.usable()) return least_squared_all_pairs(a, b, cell);
  std::vector<double> least((a.size() + kRowsPerTask - 1) / kRowsPerTask, bound);
  in_tasks(a.size(), [&](std::size_t t, std::size_t begin, std::size_t end) {
    double best = bound, radius = std::sqrt(bound);
    for (std::size_t i = begin; i < end; ++i)
      bins.each_near(a[i], radius, [&](std::size_t j) {
        double sum = cell.squared(a[i], b[j], false);
        if (sum < best) best = sum, radius = std::sqrt(sum);
      });
    least[t] = best;
  });
  double best = bound;
  for (double x : least)
    if (x < best) best = x;
  return best;
}

std::vector<std::size_t> nearest_within(std::span<const Vec3> a, std::span<const Vec3> b, const Periodic& cell,
                                        double tolerance) {
  std::vector<std::size_t> found(a.size(), kNoAtom);
  if (!(tolerance > 0.0) || b.empty()) return found;  // no root below it
  const Bins bins(cell, 2, tolerance, largest_coordinate(a, b), b);
  if (!bins.usable()) return nearest_within_all_pairs(a, b, cell, tolerance);
  in_tasks(a.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      double best = std::numeric_limits<double>::infinity();
      std::size_t nearest = kNoAtom;
      bins.each_near(a[i], tolerance, [&](std::size_t j) {
        double sum = cell.squared(a[i], b[j], true);
        if (sum < best || (sum == best && j < nearest)) best = sum, nearest = j;
      });
      if (nearest != kNoAtom && std::sqrt(best) < tolerance) found[i] = nearest;
    }
  });
  return found;
}

}  // namespace shiftscan
