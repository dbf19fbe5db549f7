// The text layer: every console line, file record and failure of the programs
// goes through these entries. Programs never touch bytes, descriptors or number
// text themselves; this layer knows nothing about structure files.
#pragma once

#include <array>             // rows of three doubles
#include <cstddef>           // size_t
#include <cstdint>           // int32_t
#include <initializer_list>  // statement item lists
#include <span>              // item and target lists of run-time length
#include <string>            // fixed-length texts, results
#include <string_view>       // text items
#include <type_traits>       // the caller's reader of a record left
#include <utility>           // addressof

#include "format.h"  // Format: a compiled format text

namespace textio {

// Channel numbers of the connections that are not files; shown in reports.
inline constexpr int kConsoleOut = -1;  // standard output
inline constexpr int kConsoleIn = -4;   // standard input
inline constexpr int kInternal = -5;    // a text variable used as a record

// The message numbers of failure reports, which are also the exit statuses.
namespace message {
inline constexpr int kPermissionDenied = 9;    // the file may not be opened at all
inline constexpr int kEndOfFile = 24;          // a read past the last record
inline constexpr int kFileNotFound = 29;       // a missing file that cannot be created
inline constexpr int kOpenFailure = 30;        // any other refusal to open
inline constexpr int kWriteError = 38;         // a refused or short write
inline constexpr int kReadError = 39;          // a refused read
inline constexpr int kFileNameError = 43;      // an empty or unusable file name
inline constexpr int kSyntaxError = 59;        // a list-directed value of the wrong form
inline constexpr int kConversionError = 64;    // a number that does not fit its target
inline constexpr int kRecordOverflow = 66;     // output longer than its record
// A record longer than kRecordLimitBytes: a refused input, reported by one
// line (no stack trace) with exit status 1.
inline constexpr int kRecordTooLong = 1;
inline constexpr std::size_t kRecordLimitBytes = std::size_t{64} << 20;
}  // namespace message

// One item of an output statement: a text (its whole length, trailing blanks
// included), a 32-bit integer, a double, or a single (formatted output only).
struct Item {
  enum class Kind : std::uint8_t { Integer, Double, Single, Text };
  Kind kind;
  std::int32_t i = 0;
  double d = 0.0;
  float f = 0.0f;
  std::string_view text;

  Item(std::int32_t v) : kind(Kind::Integer), i(v) {}
  Item(double v) : kind(Kind::Double), d(v) {}
  Item(float v) : kind(Kind::Single), f(v) {}
  Item(std::string_view v) : kind(Kind::Text), text(v) {}
  Item(const char* v) : kind(Kind::Text), text(v) {}
  Item(const std::string& v) : kind(Kind::Text), text(v) {}
};

// One target of an input statement. A text target is a fixed-length text:
// its current size is its length, and a value is stored left-justified,
// padded with blanks or cut to that length.
struct Target {
  enum class Kind : std::uint8_t { Integer, Double, Text };
  Kind kind;
  void* p;

  Target(std::int32_t& v) : kind(Kind::Integer), p(&v) {}
  Target(double& v) : kind(Kind::Double), p(&v) {}
  Target(std::string& v) : kind(Kind::Text), p(&v) {}
};

// ---- output -------------------------------------------------------------

// List-directed output statement to a channel (console or file): one or more
// records of at most 80 characters.
void write_list(int unit, std::initializer_list<Item> items);
void write_list(int unit, std::span<const Item> items);

// List-directed write into a text variable: one record as long as the
// variable, blank filled; a longer result stops with message 66.
void write_list(std::string& var, std::initializer_list<Item> items);

// Formatted output statement to a channel, with format reversion.
void write_formatted(int unit, const Format& fmt, std::initializer_list<Item> items);
void write_formatted(int unit, const Format& fmt, std::span<const Item> items);

// Formatted write into a text variable: the record from its first character,
// the rest blank; a record longer than the variable stops with message 66.
void write_formatted(std::string& var, const Format& fmt, std::initializer_list<Item> items);

// Each line of text as one record of a channel (the last line may lack its
// line feed): the bytes and failures of one statement per line.
void write_lines(int unit, std::string_view text);

// One record of three Fw.d fields per row, w = width(value) for each value:
// the bytes and failures of one write_formatted per row. Long runs are
// rendered on several threads and written in order.
void write_real_rows(int unit, std::span<const std::array<double, 3>> rows, int d, int (*width)(double));

// The text without its trailing blanks.
std::string trim(std::string_view text);

// Numbers inside message lines: the shortest decimal text that reads back
// as v ("-15", "3.3", "1e-310"), and v correctly rounded to d decimals
// without padding ("-15.90", "0.00"); non-finite values as inf, -inf, nan.
std::string shortest_text(double v);
std::string decimals_text(double v, int d);

// ---- input --------------------------------------------------------------

// List-directed input statement from a channel (standard input or a file).
// Returns how many targets were given a value: a target met by a null value
// (an empty value between commas, a repeat of nulls such as 2*) or after a
// slash that ends the statement keeps what it held.
std::size_t read_list(int unit, std::initializer_list<Target> targets);
std::size_t read_list(int unit, std::span<const Target> targets);

// List-directed input from a text variable holding exactly one record.
std::size_t read_list(std::string_view var, std::initializer_list<Target> targets);
std::size_t read_list(std::string_view var, std::span<const Target> targets);

// What read_triples read: the first `rows` rows were each given all three
// values. When a statement gave fewer (a null value, or a slash before its
// third value), the reading stopped right after that statement, its row is
// rows.size() of these, and `given` says how many values it gave (0 to 2);
// otherwise rows is every row and given is 3.
struct RowsRead {
  std::size_t rows;
  std::size_t given;
};

// rows.size() list-directed statements of three double targets each from a
// file channel, row i the targets of statement i: the values, failures and
// record positions of one read_list per row, up to the first statement
// that leaves a target without a value. Long runs of the common record
// (three plain numbers) are converted on several threads; every other
// record goes to the general reader.
RowsRead read_triples(int unit, std::span<std::array<double, 3>> rows);

// Every row of rows from the records of a file channel, in order, by a
// caller's rule, long runs on several threads: take(context, record, row)
// converts one record (its line ending removed) into the three values of
// row (all three, or it must return false), or returns false for a record
// it leaves; take must be a pure function of its arguments. For a record
// left (and at the end of the file) leave(i) reads row i itself, through the
// channel's statements, and may stop the program; it returns whether it set
// all three values of row i: then the rows go on after what it read, else
// the reading stops there. Returns how many rows, from the first, were set
// (rows.size() unless a leave returned false); no row after those is written.
using TakeRecord = bool (*)(const void* context, std::string_view record, double* row);
// The caller's reader of a row, a view of a callable that outlives the
// read_rows call it is given to (a lambda written in the call): nothing is
// copied or allocated.
class LeaveRecord {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, LeaveRecord>>>
  LeaveRecord(F&& leave)  // NOLINT: converts like the callable it views
      : leave_(const_cast<void*>(static_cast<const void*>(std::addressof(leave)))),
        call_([](void* f, std::size_t i) -> bool { return (*static_cast<std::remove_reference_t<F>*>(f))(i); }) {}
  bool operator()(std::size_t i) const { return call_(leave_, i); }

 private:
  void* leave_;
  bool (*call_)(void*, std::size_t);
};
std::size_t read_rows(int unit, std::span<std::array<double, 3>> rows, TakeRecord take, const void* context,
                      const LeaveRecord& leave);

// The number of records that statements and record reads have taken from a
// file channel (or standard input) since it was connected or rewound: the
// line of the last one. 0 for a channel not connected.
std::size_t record_number(int unit);

// The next record of a file channel into a fixed-length text (size kept):
// padded with blanks, or cut with the rest of that record skipped.
void read_record(int unit, std::string& line);

// The next record of a file channel, whole, as its own length: false when
// it is longer than `limit`, found as soon as that many characters are seen
// without the record's end. The end of the file stops with message 24.
bool read_whole_record(int unit, std::string& line, std::size_t limit);

// The same as a view of the channel's buffer, valid until the next
// statement or record read on that channel (empty when too long).
bool read_whole_record(int unit, std::string_view& line, std::size_t limit);

// ---- channels -----------------------------------------------------------

// Connects a file (name blank padded or not) to a channel: read and write,
// created if missing, never truncated here, read-only retry on refusal. An
// existing FIFO or device is opened at its first use instead: read-only for
// a read, write-only for a write.
void open_unit(int unit, std::string_view name);

// Connects a file that does not exist yet, made here (mode 0666 less the
// umask) and never through a symlink: false, with nothing connected, when
// the name is taken; any other refusal stops as open_unit does.
bool open_new_unit(int unit, std::string_view name);

// Positions a channel at its first record; the next record written cuts the
// file off right after itself.
void rewind_unit(int unit);

// ---- start, end and failures ----------------------------------------------

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// no file opened later takes the place of the console or of standard error.
// run_program does this first; a program with a main of its own calls it.
void guard_standard_descriptors();

// Runs a program: installs signal handlers, connects the console, enables
// flush-to-zero and denormals-are-zero, calls body, then closes every
// channel and returns the exit status 0 (or stops with a report).
int run_program(int argc, char** argv, void (*body)());

// The same, except that an argument --help or -h prints usage (lines ended
// by line feeds) on standard output and returns 0 at once, without calling
// body or touching any file. Other arguments are ignored.
int run_program(int argc, char** argv, void (*body)(), std::string_view usage);

// Stops with the failure report of a message number: one line
// "textio: severe (NN): <text>, unit U, file PATH", a stack trace, all
// channels closed, exit status NN.
[[noreturn]] void fail(int message, int unit, std::string_view file);

// Stops a program that refuses its input: the one line on standard error,
// every channel closed, exit status 1.
[[noreturn]] void refuse(std::string_view line);

// One line on standard error, and the program goes on.
void warn(std::string_view line);

// What a failing statement reports: message number, channel and file name,
// and for a read of a file or standard input, the line it stopped at: the
// record that holds a bad value (59, 64), or the one after the last record
// taken when no record could be had (24, 39, a record too long); 0 for any
// other failure and for a text variable's record.
struct Failure {
  int message;
  int unit;
  std::string file;
  std::size_t line = 0;
};

// The message text of a number with the channel and file filled in.
std::string failure_text(int message, int unit, std::string_view file);

// The message text of a number alone ("unknown error" for one not known).
std::string message_text(int message);

// While one is alive, a failing statement throws its Failure instead of
// stopping the program: for programs of ours that report a problem in
// their own words (one line naming the file, exit status 1).
class FailuresToCaller {
  bool before_;  // whether failures went to the caller already

 public:
  FailuresToCaller();
  ~FailuresToCaller();
  FailuresToCaller(const FailuresToCaller&) = delete;
  FailuresToCaller& operator=(const FailuresToCaller&) = delete;
};

// Writes every buffered record and closes every channel; a refused write
// is a failure (message 38) of its channel.
void close_all_units();

// ---- one value and one field, for programs that check their input ------

namespace list_read {
// A double: optional sign, digits with an optional point, an optional
// exponent E or D (either case) with an optionally signed integer; the
// nearest double. False when the text is not such a number.
bool to_double(std::string_view s, double& out);

// A 32-bit integer: optional sign and decimal digits only, in range.
bool to_integer(std::string_view s, std::int32_t& out);

// The number at the start of s, by the grammar of to_double: used is where
// the grammar stops, which may be before the end of s (a blank, a comma, a
// letter); the same value as to_double of s up to there. False when no
// number starts s.
bool number_prefix(std::string_view s, double& out, std::size_t& used);
}  // namespace list_read

namespace edit {
// The length of the Fw.d text of a finite value in a field wide enough for
// all of it (leading 0 included, no padding).
std::size_t fixed_length(double v, int d);

// Appends the shortest text that reads back as exactly v (to_chars without
// a precision: "0.05", "2.46", "1e-15"); "nan", "inf" or "-inf" for a value
// that is not finite.
void shortest(std::string& out, double v);

// The double that the decimal of v rounded to `digits` significant digits
// (1 to 17, correctly rounded, ties to even) reads back as: v itself for a
// value that is not finite and where that decimal lies beyond the largest
// double; worked out without the text for most values.
double rounded_to_digits(double v, int digits);
}  // namespace edit

}  // namespace textio
