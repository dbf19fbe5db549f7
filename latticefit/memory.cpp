/*
 * Reads a size written as text into a count of bytes and words the refusal for a bound that is
 * passed. The parser takes off one unit letter, checks the remaining characters itself and only
 * then converts them, so from_chars meets nothing but digits and a point.
 */
#include "memory.h"

#include <charconv>  // from_chars
#include <cmath>     // isfinite

namespace latticefit {

std::optional<double> size_bytes(std::string_view text) {
  double unit = 1.0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K': case 'k': unit = 1024.0; break;
      case 'M': case 'm': unit = 1024.0 * 1024.0; break;
      case 'G': case 'g': unit = 1024.0 * 1024.0 * 1024.0; break;
      case 'T': case 't': unit = 1024.0 * 1024.0 * 1024.0 * 1024.0; break;
      default: break;
    }
    // A lone K leaves empty text here and is refused by the digit count below.
    if (unit > 1.0) text.remove_suffix(1);
  }
  // Digits with at most one point, and at least one digit: no sign, no
  // exponent, no words.
  std::size_t digits = 0, points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.') ++points;
    else return std::nullopt;
  }
  if (digits == 0 || points > 1) return std::nullopt;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const double bytes = v * unit;
  // 1.5K gives 1536, while 0.0001K comes to 0.1024 bytes and is refused just as 0 is.
  if (!std::isfinite(bytes) || bytes < 1.0) return std::nullopt;
  return bytes;
}

std::string memory_refusal(const std::string& bound_text) {
  return "the matches of these limits would take more than --max-memory " + bound_text +
         " of memory; lower --max-area or --max-strain, or raise --max-memory";
}

}  // namespace latticefit
