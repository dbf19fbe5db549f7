// Failure reports: the message table, the report line and stack trace, and
// a mode for tests and fuzzing in which a failure throws instead of exiting.
#pragma once

#include <cstddef>      // size_t
#include <string>       // file names
#include <string_view>  // message text

namespace textio {

// Message numbers of the failure reports; each is also the exit status.
inline constexpr int kMsgEndOfFile = 24;    // a read needs a record after the last
inline constexpr int kMsgSyntax = 59;       // a list-directed value that is no number
inline constexpr int kMsgConversion = 64;   // a formatted numeric field that is no number
inline constexpr int kMsgNoAccess = 9;      // open refused, also for reading only
inline constexpr int kMsgNotFound = 29;     // a directory of the path is missing
inline constexpr int kMsgBadName = 43;      // empty or too long a name, a non-directory in the path
inline constexpr int kMsgOpenFailure = 30;  // any other open failure
inline constexpr int kMsgWriteError = 38;   // the system refuses a write
inline constexpr int kMsgReadError = 39;    // the system reports a read error
inline constexpr int kMsgOverflow = 66;     // an internal write longer than its variable
// A record longer than kRecordLimitBytes: reported by one line (no stack
// trace) with exit status 1, since it is a refused input, not a failed
// statement.
inline constexpr int kMsgRecordTooLong = 1;
inline constexpr std::size_t kRecordLimitBytes = std::size_t{64} << 20;

// What a failing statement reports: message number, channel and file name.
struct Failure {
  int message;
  int unit;
  std::string file;
};

// The message text of a number with the channel and file filled in.
std::string failure_text(int message, int unit, std::string_view file);

// The first line of a report, without its line feed.
std::string failure_line(int message, int unit, std::string_view file);

// Stops on a record longer than kRecordLimitBytes: the line
// "<program>: <text>, unit U, file PATH" on standard error, every channel
// closed, exit status 1 (or Failure thrown, as fail() does).
[[noreturn]] void fail_record_too_long(int unit, std::string_view file);

// When set, fail() throws Failure and refuse() throws std::runtime_error,
// without printing or exiting (tests and fuzz targets).
void set_failure_throws(bool throws);

}  // namespace textio
