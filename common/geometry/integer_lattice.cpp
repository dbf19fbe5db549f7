#include "integer_lattice.h"

#include <numeric>  // gcd
#include <utility>  // swap

namespace integer_lattice {
namespace {

__extension__ using Wide = __int128;

std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

}  // namespace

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

std::optional<HermiteReduction> hermite_reduction(const IMat2& rows) {
  for (const std::int64_t v : {rows.a, rows.b, rows.c, rows.d})
    if (v == INT64_MIN) return std::nullopt;
  // Euclid on the first column, the row operations alongside: row 1 of W
  // ends with the gcd there (up to its sign) and row 2 with a zero. The
  // remainders never overflow (|q y| <= |x|); the operations are checked.
  std::int64_t x = rows.a, y = rows.c;
  IVec2 wx{1, 0}, wy{0, 1};
  while (y != 0) {
    const std::int64_t q = x / y, r = x - q * y;
    if (!row_minus_multiple(wx, q, wy)) return std::nullopt;
    x = y, y = r;
    std::swap(wx, wy);
  }
  if (x == 0) return std::nullopt;
  // The second column of W rows, in 128 bits: its terms may pass 64 bits
  // where the entries do not.
  auto entry = [](const IVec2& w, std::int64_t p, std::int64_t q, std::int64_t& out) {
    const Wide v = static_cast<Wide>(w[0]) * p + static_cast<Wide>(w[1]) * q;
    out = static_cast<std::int64_t>(v);
    return v > static_cast<Wide>(INT64_MIN) && v <= static_cast<Wide>(INT64_MAX);
  };
  IVec2 r1{x, 0}, r2{0, 0};
  if (!entry(wx, rows.b, rows.d, r1[1]) || !entry(wy, rows.b, rows.d, r2[1]) || r2[1] == 0) return std::nullopt;
  if (r1[0] < 0) r1 = {-r1[0], -r1[1]}, wx = {-wx[0], -wx[1]};
  if (r2[1] < 0) r2 = {-r2[0], -r2[1]}, wy = {-wy[0], -wy[1]};
  // Row 1's second entry into [0, c): minus the floor of its quotient by c.
  std::int64_t k = r1[1] / r2[1];
  if (r1[1] % r2[1] < 0) --k;
  if (!row_minus_multiple(r1, k, r2) || !row_minus_multiple(wx, k, wy)) return std::nullopt;
  return HermiteReduction{from_rows(r1, r2), from_rows(wx, wy)};
}

}  // namespace integer_lattice
