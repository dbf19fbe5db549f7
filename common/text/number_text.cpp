// Number text for message lines: exact and locale-free, subnormal values
// included.
#include <charconv>  // to_chars
#include <optional>  // a mode guard only for subnormal values

#include "fpmode.h"
#include "textio.h"

namespace textio {
namespace {

template <class... Form>
std::string render(double v, Form... form) {
  std::optional<fpmode::ExactOperands> exact;
  if (fpmode::subnormal(v)) exact.emplace();
  char buf[400];  // room for the 309 integer digits of the largest double
  auto res = std::to_chars(buf, buf + sizeof buf, v, form...);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string shortest_text(double v) { return render(v); }

std::string decimals_text(double v, int d) {
  if (d < 0) d = 0;
  if (d > 60) d = 60;
  std::string t = render(v, std::chars_format::fixed, d);
  // A negative value that rounds to zero has no sign.
  if (t.front() == '-' && t.find_first_of("123456789") == std::string::npos) t.erase(0, 1);
  return t;
}

}  // namespace textio
