// Failure reports: the message table, the report line and stack trace, and
// a mode for tests and fuzzing in which a failure throws instead of exiting.
// Failure and failure_text are on the face (textio.h).
#pragma once

#include <cstddef>      // size_t
#include <string>       // file names
#include <string_view>  // message text

#include "textio.h"  // Failure, failure_text

namespace textio {

// The first line of a report, without its line feed.
std::string failure_line(int message, int unit, std::string_view file);

// Stops on a record longer than kRecordLimitBytes: the line
// "<program>: <text>, unit U, file PATH" on standard error, every channel
// closed, exit status 1 (or Failure thrown, as fail() does).
[[noreturn]] void fail_record_too_long(int unit, std::string_view file);

// Stops on a record longer than message::kRecordLimitBytes: the line
// "<program>: <text>, unit U, file PATH" on standard error, every channel
// closed, exit status 1 (or Failure thrown, as fail() does).
[[noreturn]] void fail_record_too_long(int unit, std::string_view file);

// When set, fail() throws Failure and refuse() throws std::runtime_error,
// without printing or exiting (tests and fuzz targets).
void set_failure_throws(bool throws);

}  // namespace textio
