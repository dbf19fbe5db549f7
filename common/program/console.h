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

// The end of the help of cellgrow and shiftscan: text, then the lines on
// the exit statuses they share.
std::string with_exit_status(std::string_view text);

// One line on standard error.
void to_stderr(const std::string& line);

}  // namespace console
