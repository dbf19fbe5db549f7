/*
 * Lists the shifts of a grid in exact integer arithmetic, leaving floating point to the final
 * division. An overflow empties the whole answer, and the checked entry point turns that into a
 * FileError.
 */
#include "grid.h"

#include <cstdint>  // int64_t

#include "outputs.h"  // FileError: a grid too fine

namespace shiftscan {
namespace {

// a * b + c * d, checked.
bool mul_add(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, std::int64_t& out) {
  std::int64_t x, y;
  // The sum runs only when both products fit. After a false return out must not be used.
  return !__builtin_mul_overflow(a, b, &x) && !__builtin_mul_overflow(c, d, &y) && !__builtin_add_overflow(x, y, &out);
}

}  // namespace

std::optional<std::vector<Shift>> grid(const FracLattice& cell, int n, int m) {
  std::int64_t den;
  // The zero pair makes this a plain checked product, and widening n first keeps n * m itself
  // within 64 bits.
  if (n <= 0 || m <= 0 || !mul_add(static_cast<std::int64_t>(n) * m, cell.denominator, 0, 0, den)) return std::nullopt;
  const auto& r = cell.rows;
  std::vector<Shift> out;
  out.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(m));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      // (i / n) r1 + (j / m) r2 = (i m r1 + j n r2) / (n m den)
      std::int64_t a, b;
      // With n = 2, m = 3, rows (1, 0) and (0, 1) and denominator 1, the point i = 1, j = 2 has a
      // = 3, b = 4 over den = 6.
      if (!mul_add(static_cast<std::int64_t>(i) * m, r.a, static_cast<std::int64_t>(j) * n, r.c, a) ||
          !mul_add(static_cast<std::int64_t>(i) * m, r.b, static_cast<std::int64_t>(j) * n, r.d, b))
        return std::nullopt;
      out.push_back({i, j, static_cast<double>(a) / static_cast<double>(den),
                     static_cast<double>(b) / static_cast<double>(den)});
    }
  return out;
}

// Plain negation would turn a zero shift into -0.
poscar::Vec3 off_centre(const Shift& s) { return {0.0 - s.s1, 0.0 - s.s2, 0.0}; }

std::vector<Shift> grid_points(const FracLattice& cell, int n, int m) {
  auto points = grid(cell, n, m);
  if (!points) throw FileError{"shiftscan: the grid over the registry cell is too fine for exact shifts"};
  return std::move(*points);
}

}  // namespace shiftscan
