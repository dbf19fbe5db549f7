// The programs' console: report lines through the text layer's console
// channel, problems on standard error.
#pragma once

#include <string>       // lines
#include <string_view>  // lines

namespace console {

// One line on standard output, as it is.
void print(std::string_view line);

// Each line of a text on standard output.
void print_lines(std::string_view text);

// The end of the help of cellgrow and shiftscan: a blank line, then the
// lines on the exit statuses they share.
inline constexpr std::string_view kExitStatusTail =
    "\n"
    "Exit status: 0 done, 1 a problem with an input or output file,\n"
    "2 bad arguments, 128 + N when stopped by signal N (SIGINT, SIGTERM,\n"
    "SIGHUP), after removing its temporary files.\n";

// One line on standard error.
void to_stderr(const std::string& line);

}  // namespace console
