/*
 * Sends report lines to standard output through the text layer and problems to standard error
 * through stdio, while summary() only builds its string for the caller to print.
 */
#include "console.h"

#include <cstdio>  // fputs to standard error

#include "textio.h"

namespace cellgrow {

void print(std::string_view line) {
  static const textio::Format text("(A)");
  textio::write_formatted(textio::kConsoleOut, text, {line});
}

void print_lines(std::string_view text) {
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    // Without a further newline nl is npos and substr takes the rest; a final newline adds no
    // empty line.
    print(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
}

void to_stderr(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

std::string summary(const std::string& out, const Supercell& s, std::int64_t cells) {
  std::int64_t atoms = 0;
  for (auto c : s.counts) atoms += c;
  std::string text = out + ": " + s.title + ", " + std::to_string(cells) + " cell(s), " + std::to_string(atoms) + " atoms (";
  for (std::size_t i = 0; i < s.species.size(); ++i)
    text += (i ? ", " : "") + s.species[i] + " " + std::to_string(s.counts[i]);
  return text + ")";
}

}  // namespace cellgrow
