#include "fixed_record.h"

#include "decimal_digits.h"  // scaled_round, put8, kPairs

namespace textio::edit {
namespace {

// One F16.12 field of a plain value at out[0, 16): blanks, sign, one or two
// integer digits, the point and twelve decimals, each stored in place.
[[gnu::always_inline]] inline void field(char* out, double v) {
  std::uint64_t q = 0;
  scaled_round(v, kPositionDecimals, q);  // always fits: |v| < 100
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  std::memcpy(out, &kBlanks, 8);
  const std::uint64_t ip = q / kPow10[kPositionDecimals];
  const std::uint64_t frac = q - ip * kPow10[kPositionDecimals];
  const auto high = static_cast<std::uint32_t>(frac / 100000000U);  // decimals 1 to 4
  put8(out + 8, static_cast<std::uint32_t>(frac % 100000000U));
  std::memcpy(out + 4, kPairs + 2 * (high / 100), 2);
  std::memcpy(out + 6, kPairs + 2 * (high % 100), 2);
  out[3] = '.';
  char* p = out + 3;
  if (ip >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * ip, 2);
  } else {
    *--p = static_cast<char>('0' + ip);
  }
  if (q != 0 && v < 0) *--p = '-';  // a negative value that rounds to zero is unsigned
}

}  // namespace

bool position_record(char* out, double x, double y, double z) {
  if (!(plain_position(x) && plain_position(y) && plain_position(z))) return false;
  field(out, x);
  field(out + kPositionWidth, y);
  field(out + 2 * kPositionWidth, z);
  out[3 * kPositionWidth] = '\n';
  return true;
}

}  // namespace textio::edit
