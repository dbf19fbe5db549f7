#include "stacking.h"

#include <algorithm>  // sort, find
#include <cmath>      // isfinite, isnan
#include <limits>     // NaN
#include <vector>     // heights, the results of slices

#include "slices.h"

namespace stacking {

lattice::LatticeMatrix in_lengths(const lattice::LatticeMatrix& AL, double factor) {
  lattice::LatticeMatrix r;
  for (int k = 0; k < 3; ++k) r.v[k] = lattice::scaled(AL.v[k], factor);
  return r;
}

lattice::LatticeMatrix mean_cell(const lattice::LatticeMatrix& a, const lattice::LatticeMatrix& b) {
  lattice::LatticeMatrix m;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j) m.v[k][j] = (a.v[k][j] + b.v[k][j]) * 0.5;
  return m;
}

namespace {

// A layer with more distinct heights than this is sorted whole.
constexpr std::size_t kFewHeights = 8;

// What a slice of a table holds in column 3: whether every value is finite,
// and its distinct values in the order met while there are few (many set
// once there are more).
struct SliceHeights {
  bool finite = true;
  bool many = false;
  std::vector<double> z;
};

// Adds v to a list of distinct values unless it is there.
void add_distinct(std::vector<double>& z, double v) {
  if (std::find(z.begin(), z.end(), v) == z.end()) z.push_back(v);
}

// The heights of column 3 in increasing order, into z, each distinct value
// once when there are a few (a layer grown from a unit cell), all of them
// otherwise; false when one is not finite. Equal values leave gaps of zero,
// which never decide the widest gap, so either list decides it as all the
// heights would.
bool distinct_heights(std::span<const poscar::Vec3> pos, std::vector<double>& z) {
  std::vector<SliceHeights> slices(textio::slice_count(pos.size()));
  textio::for_slices(pos.size(), [&](std::size_t k, std::size_t begin, std::size_t end) {
    SliceHeights& h = slices[k];
    for (std::size_t i = begin; i < end; ++i) {
      const double v = pos[i][2];
      if (!std::isfinite(v)) {
        h.finite = false;
        return;
      }
      if (!h.many) {
        add_distinct(h.z, v);
        h.many = h.z.size() > kFewHeights;
      }
    }
  });
  bool few = true;
  for (const SliceHeights& h : slices) {
    if (!h.finite) return false;
    few = few && !h.many;
    for (std::size_t i = 0; few && i < h.z.size(); ++i) {
      add_distinct(z, h.z[i]);
      few = z.size() <= kFewHeights;
    }
  }
  if (!few) {
    z.resize(pos.size());
    textio::for_slices(pos.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) z[i] = pos[i][2];
    });
  }
  textio::sort_in_slices(z);
  return true;
}

}  // namespace

void make_contiguous(std::span<poscar::Vec3> pos) {
  std::vector<double> z;
  if (!distinct_heights(pos, z) || z.size() < 2) return;
  const double across = (z.front() + 1.0) - z.back();
  std::size_t widest = 0;
  for (std::size_t i = 1; i + 1 < z.size(); ++i)
    if (z[i + 1] - z[i] > z[widest + 1] - z[widest]) widest = i;
  if (across >= z[widest + 1] - z[widest]) return;
  const double below = z[widest];
  textio::for_slices(pos.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      if (pos[i][2] <= below) pos[i][2] = pos[i][2] + 1.0;
  });
}

std::array<double, 2> lean_of_vector3(const lattice::LatticeMatrix& AL) {
  const auto &a = AL.v[0], &b = AL.v[1], &c = AL.v[2];
  if (c[0] == 0.0 && c[1] == 0.0) return {0.0, 0.0};
  const double area = a[0] * b[1] - a[1] * b[0];
  if (!(area != 0.0) || !std::isfinite(area)) return {0.0, 0.0};
  return {(c[0] * b[1] - c[1] * b[0]) / area, (a[0] * c[1] - a[1] * c[0]) / area};
}

void stand_upright(std::span<poscar::Vec3> pos, poscar::Vec3& OFF_CEN, const std::array<double, 2>& lean) {
  if (lean[0] == 0.0 && lean[1] == 0.0) return;
  textio::for_slices(pos.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      poscar::Vec3& p = pos[i];
      p[0] = p[0] + p[2] * lean[0];
      p[1] = p[1] + p[2] * lean[1];
    }
  });
  OFF_CEN[0] = OFF_CEN[0] + OFF_CEN[2] * lean[0];
  OFF_CEN[1] = OFF_CEN[1] + OFF_CEN[2] * lean[1];
}

void process_layer(std::span<poscar::Vec3> pos, const poscar::Vec3& OFF_CEN, double height_z) {
  textio::for_slices(pos.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      poscar::Vec3& p = pos[i];
      p[0] = p[0] - OFF_CEN[0];
      p[1] = p[1] - OFF_CEN[1];
      p[2] = (p[2] - OFF_CEN[2]) * height_z;
    }
  });
}

namespace {

// Takes v into r as one more height of the table, later than those before.
void widen(HeightRange& r, double v) {
  if (v < r.lowest) r.lowest = v;
  if (v > r.highest) r.highest = v;
}

}  // namespace

HeightRange height_range(std::span<const poscar::Vec3> pos) {
  // Each slice's range from its first height that is a number, then the
  // slices' ranges taken in order from the first row of all: the
  // comparisons keep the first of equal values and pass over a NaN (a NaN
  // first row stays the answer) as one pass over the table would.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::vector<HeightRange> slices(textio::slice_count(pos.size()), HeightRange{kNaN, kNaN});
  textio::for_slices(pos.size(), [&](std::size_t k, std::size_t begin, std::size_t end) {
    std::size_t i = begin;
    while (i < end && std::isnan(pos[i][2])) ++i;
    if (i == end) return;
    HeightRange r{pos[i][2], pos[i][2]};
    for (++i; i < end; ++i) widen(r, pos[i][2]);
    slices[k] = r;
  });
  HeightRange r{pos.front()[2], pos.front()[2]};
  for (const HeightRange& s : slices) {
    widen(r, s.lowest);
    widen(r, s.highest);
  }
  return r;
}

Stack stack_layers(double VACUUM, double DIST, const HeightRange& a, const HeightRange& b) {
  Stack s{};
  s.DELTA_A = a.highest - a.lowest;
  s.DELTA_B = b.highest - b.lowest;
  s.CELL_C = ((VACUUM + DIST) + s.DELTA_A) + s.DELTA_B;
  s.SHIFT_A = (DIST - a.lowest) + b.highest;
  return s;
}

bool to_stacked_fractions(std::span<poscar::Vec3> pos_a, std::span<poscar::Vec3> pos_b, const Stack& s) {
  // Column 3 of each row placed by place(height), and whether every value
  // of the table is then finite.
  auto placed = [](std::span<poscar::Vec3> pos, auto place) {
    std::vector<char> finite(textio::slice_count(pos.size()), 1);
    textio::for_slices(pos.size(), [&](std::size_t k, std::size_t begin, std::size_t end) {
      bool all = true;
      for (std::size_t i = begin; i < end; ++i) {
        poscar::Vec3& p = pos[i];
        p[2] = place(p[2]);
        all = all && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
      }
      finite[k] = all;
    });
    return std::find(finite.begin(), finite.end(), 0) == finite.end();
  };
  const bool a = placed(pos_a, [&s](double h) { return (h + s.SHIFT_A) / s.CELL_C; });
  const bool b = placed(pos_b, [&s](double h) { return h / s.CELL_C; });
  return a && b;
}

}  // namespace stacking
