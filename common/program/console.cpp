#include "console.h"

#include <cstdio>  // fputs to standard error
#include <string>  // the help with its exit statuses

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

namespace {

// After a blank line that ends the usage text.
constexpr std::string_view kExitStatusLines =
    "Exit status: 0 done, 1 a problem with an input or output file,\n"
    "2 bad arguments, 128 + N when stopped by signal N (SIGINT, SIGTERM,\n"
    "SIGHUP), after removing its temporary files.\n";

}  // namespace

std::string with_exit_status(std::string_view text) { return std::string(text) + std::string(kExitStatusLines); }

void to_stderr(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

}  // namespace console
