// The one-line summary cellgrow prints of a written supercell.
#pragma once

#include <cstdint>  // int64_t
#include <string>   // the line

#include "supercell.h"  // Supercell

namespace cellgrow {

// "OUT: TITLE, N cell(s), M atoms (X a, Y b)" for a written supercell.
std::string summary(const std::string& out, const Supercell& s, std::int64_t cells);

}  // namespace cellgrow
