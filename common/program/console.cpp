/*
 * Sends report lines through textio's console channel and problems to stderr, where the newline is
 * joined on so one fputs writes both.
 */
#include "console.h"

#include <cstdio>  // fputs to standard error

#include "textio.h"

namespace console {

void print(std::string_view line) {
  static constexpr textio::Format text("(A)");
  textio::write_formatted(textio::kConsoleOut, text, {line});
}

void print_lines(std::string_view text) { textio::write_lines(textio::kConsoleOut, text); }

void to_stderr(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

}  // namespace console
