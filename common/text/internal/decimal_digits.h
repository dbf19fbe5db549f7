// Exact decimal digits for the fixed-point writers: powers of ten, digit
// pairs, the rounding of a double to d decimals as one integer, and eight
// digits at once. Shared by the Fw.d edit and the position-record writer.
#pragma once

#include <bit>      // endian
#include <cstdint>  // uint64_t
#include <cstring>  // memcpy

namespace textio::edit {

// ---- exact fixed-point path for values of modest magnitude -------------
//
// A finite double is m * 2^e with an integer m < 2^53. Rounding it to d
// decimals is rounding m * 10^d / 2^-e to an integer: with 10^d < 2^64 the
// product fits in 117 bits, so one 128-bit multiply, a shift and a look at
// the remainder give the correctly rounded result, ties to even, as the
// general conversion does. Values whose rounded result does not fit in
// 64 bits take the general path.

inline constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

// |v| * 10^d rounded to an integer (ties to even) into q; false when v is
// not finite, d > 19, or the result reaches 10^19.
[[gnu::always_inline]] inline bool scaled_round(double v, int d, std::uint64_t& q) {
  if (d < 0 || d > 19) return false;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7ff) return false;
  int e = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
  if (m == 0) {
    q = 0;
    return true;
  }
  if (e >= 0) return false;  // |v| >= 2^52: no room left for decimals
  const int s = -e;
  if (s >= 118) {  // m * 10^d < 2^117 <= half of 2^s: rounds to 0
    q = 0;
    return true;
  }
  __extension__ typedef unsigned __int128 u128;
  const u128 n = static_cast<u128>(m) * kPow10[d];
  u128 qq = n >> s;
  const u128 r = n - (qq << s);
  const u128 half = static_cast<u128>(1) << (s - 1);
  if (r > half || (r == half && (qq & 1) != 0)) ++qq;
  if (qq >= kPow10[19]) return false;
  q = static_cast<std::uint64_t>(qq);
  return true;
}

// "00" to "99": two digits per step.
inline constexpr char kPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// The 8 decimal digits of x < 10^8 (leading zeros included) at p[0, 8):
// both halves of four digits, then each pair, then each digit, divided in
// the lanes of one 64-bit word.
[[gnu::always_inline]] inline void put8(char* p, std::uint32_t x) {
  const std::uint64_t m = (x / 10000) | (static_cast<std::uint64_t>(x % 10000) << 32);
  const std::uint64_t h = ((m * 10486) >> 20) & 0x0000007F0000007FULL;  // /100 in each 32-bit lane
  const std::uint64_t pairs = h | ((m - h * 100) << 16);                // 16-bit lanes, first pair lowest
  const std::uint64_t t = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;  // /10 in each 16-bit lane
  std::uint64_t digits = t | ((pairs - t * 10) << 8);
  digits |= 0x3030303030303030ULL;
  static_assert(std::endian::native == std::endian::little);
  std::memcpy(p, &digits, 8);
}

}  // namespace textio::edit
