// cellgrow's console: report lines through the text layer, problems and
// warnings on standard error, and the one-line summary of a written file.
#pragma once

#include <cstdint>      // int64_t
#include <string>       // lines
#include <string_view>  // lines

#include "supercell.h"  // Supercell

namespace cellgrow {

// One line on standard output, as it is.
void print(std::string_view line);

// Each line of a text on standard output.
void print_lines(std::string_view text);

// One line on standard error.
void to_stderr(const std::string& line);

// "OUT: TITLE, N cell(s), M atoms (X a, Y b)" for a written supercell.
std::string summary(const std::string& out, const Supercell& s, std::int64_t cells);

}  // namespace cellgrow
