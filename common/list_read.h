// Conversion of one list-directed value to a numeric target (number_read.cpp),
// shared by the statement reader and by tests that check the number grammar.
#pragma once

#include <cstddef>      // size_t
#include <cstdint>      // int32_t
#include <string_view>  // the value text

namespace textio::list_read {

// The number at the start of s: used is where the grammar stops, which may
// be before the end of s. False when no number starts s.
bool number_prefix(std::string_view s, double& out, std::size_t& used);

// A double: optional sign, digits with an optional point, an optional
// exponent E or D (either case) with an optionally signed integer; the
// nearest double. False when the text is not such a number.
bool to_double(std::string_view s, double& out);

// A 32-bit integer: optional sign and decimal digits only, in range.
bool to_integer(std::string_view s, std::int32_t& out);

}  // namespace textio::list_read
