// The processor's flush-to-zero and denormals-are-zero modes govern the
// programs' arithmetic only: text conversion sees every stored value as it
// is. These helpers let the text layer render a subnormal value exactly.
#pragma once

#include <bit>      // bit_cast
#include <cstdint>  // uint64_t

#if defined(__SSE__)
#include <xmmintrin.h>  // _mm_getcsr, _mm_setcsr
#endif

namespace textio::fpmode {

// True when v is a nonzero value below the smallest normal double; decided
// on the bits, so denormals-are-zero cannot hide it.
inline bool subnormal(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  return (bits & 0x7ff0000000000000ULL) == 0 && (bits & 0x000fffffffffffffULL) != 0;
}

// True when v is +0 or -0 by its bits (a subnormal is not zero).
inline bool zero(double v) { return (std::bit_cast<std::uint64_t>(v) << 1) == 0; }

// While alive: both modes off, so a conversion of a subnormal value reads
// its true digits; the earlier modes come back at the end of the scope.
class ExactOperands {
 public:
#if defined(__SSE__)
  ExactOperands() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ & ~0x8040u); }  // FTZ bit 15, DAZ bit 6
  ~ExactOperands() { _mm_setcsr(saved_); }
#else
  ExactOperands() = default;
#endif
  ExactOperands(const ExactOperands&) = delete;
  ExactOperands& operator=(const ExactOperands&) = delete;

 private:
#if defined(__SSE__)
  unsigned saved_;
#endif
};

}  // namespace textio::fpmode
