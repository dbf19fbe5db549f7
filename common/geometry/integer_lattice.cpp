#include "integer_lattice.h"

#include <numeric>  // gcd
#include <utility>  // swap

namespace integer_lattice {
namespace {

bool sub(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_sub_overflow(a, b, &out); }

// x - q * y, checked.
bool minus_multiple(std::int64_t x, std::int64_t q, std::int64_t y, std::int64_t& out) {
  std::int64_t t;
  return checked_mul(q, y, t) && sub(x, t, out);
}

std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

}  // namespace

bool row_minus_multiple(IVec2& x, std::int64_t q, const IVec2& y) {
  return minus_multiple(x[0], q, y[0], x[0]) && minus_multiple(x[1], q, y[1], x[1]) && x[0] != INT64_MIN &&
         x[1] != INT64_MIN;
}

std::optional<IMat2> hermite_basis(std::span<const IVec2> generators) {
  if (generators.empty()) return std::nullopt;
  for (const auto& r : generators)
    if (r[0] == INT64_MIN || r[1] == INT64_MIN) return std::nullopt;
  // Column 1: Euclid between each further row and the pivot row leaves the
  // pivot with the gcd of the first entries and the row with a zero there;
  // column 2 of those rows: their gcd.
  IVec2 pivot = generators[0];
  std::int64_t c = 0;
  for (std::size_t k = 1; k < generators.size(); ++k) {
    IVec2 r = generators[k];
    while (r[0] != 0) {
      if (!row_minus_multiple(pivot, pivot[0] / r[0], r)) return std::nullopt;
      std::swap(pivot, r);
    }
    c = std::gcd(c, magnitude(r[1]));
  }
  if (pivot[0] == 0 || c == 0) return std::nullopt;
  if (pivot[0] < 0) pivot = {-pivot[0], -pivot[1]};
  std::int64_t b = pivot[1] % c;
  if (b < 0) b += c;
  return IMat2{pivot[0], b, 0, c};
}

}  // namespace integer_lattice
