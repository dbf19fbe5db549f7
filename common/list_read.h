// Conversion of one list-directed value to a numeric target, shared by the
// statement reader and by tests that check the number grammar directly.
#pragma once

#include <cstdint>      // int32_t
#include <string_view>  // the value text

namespace textio::list_read {

// A double: optional sign, digits with an optional point, an optional
// exponent E or D (either case) with an optionally signed integer; the
// nearest double. False when the text is not such a number.
bool to_double(std::string_view s, double& out);

// A 32-bit integer: optional sign and decimal digits only, in range.
bool to_integer(std::string_view s, std::int32_t& out);

}  // namespace textio::list_read
