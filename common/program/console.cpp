#include "console.h"

#include <cstdio>  // fputs to standard error

#include "textio.h"

namespace console {

void print(std::string_view line) {
  static const textio::Format text("(A)");
  textio::write_formatted(textio::kConsoleOut, text, {line});
}

void print_lines(std::string_view text) {
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    print(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
}

void to_stderr(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

}  // namespace console
