// Conversion of one list-directed value to a numeric target (number_read.cpp),
// shared by the statement reader and by tests that check the number grammar.
#pragma once

#include <cstddef>      // size_t
#include <cstdint>      // int32_t
#include <string_view>  // the value text

#include "textio.h"  // to_double, to_integer

namespace textio::list_read {

// The number at the start of s: used is where the grammar stops, which may
// be before the end of s. False when no number starts s.
bool number_prefix(std::string_view s, double& out, std::size_t& used);

// to_double and to_integer, the whole-value conversions, are on the face
// (textio.h).

}  // namespace textio::list_read
