#include "failure.h"

#include <unwind.h>    // _Unwind_Backtrace: the compiler's own unwinder, nothing loaded at run time
#include <fcntl.h>     // fcntl, open
#include <signal.h>    // sigaction
#include <unistd.h>    // write, _exit

#include <cerrno>     // errno
#include <cstdint>    // uintptr_t
#include <cstring>    // strlen, strrchr
#include <stdexcept>  // runtime_error

#if defined(__SSE__)
#include <xmmintrin.h>  // _mm_getcsr, _mm_setcsr
#endif

#include "signal_write.h"
#include "textio.h"
#include "units.h"

namespace textio {
namespace {

bool g_throws = false;
const char* g_image = "program";

struct Message {
  int number;
  const char* text;
};

constexpr Message kMessages[] = {
    {message::kEndOfFile, "end-of-file during read"},
    {message::kSyntaxError, "list-directed I/O syntax error"},
    {message::kConversionError, "input conversion error"},
    {message::kPermissionDenied, "permission to access file denied"},
    {message::kFileNotFound, "file not found"},
    // A name that cannot be used; the words stand to the letter, as scripts
    // match the report's first line.
    {message::kFileNameError, "file name speci" "fication error"},
    {message::kOpenFailure, "open failure"},
    {message::kWriteError, "error during write"},
    {message::kReadError, "error during read"},
    {message::kRecordOverflow, "output statement overflows record"},
    {message::kRecordTooLong, "record longer than 67108864 bytes, not read"},
};
static_assert(message::kRecordLimitBytes == 67108864, "the message above names the limit");

void put_err(const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t k = ::write(2, p, n);
    if (k <= 0) return;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

void put_err(std::string_view s) { put_err(s.data(), s.size()); }

// From a signal handler: what standard error takes at once.
void put_err_now(const char* p, std::size_t n) { write_without_waiting(2, p, n); }

// Hex digits of a value into a 16-character field, async-signal-safe.
void hex16(char* out, std::uintptr_t v) {
  for (int i = 15; i >= 0; --i) {
    out[i] = "0123456789ABCDEF"[v & 15];
    v >>= 4;
  }
}

struct Frames {
  std::uintptr_t pc[64];
  int n = 0;
};

_Unwind_Reason_Code collect_frame(_Unwind_Context* context, void* arg) {
  auto* f = static_cast<Frames*>(arg);
  if (f->n >= 64) return _URC_END_OF_STACK;
  f->pc[f->n++] = static_cast<std::uintptr_t>(_Unwind_GetIP(context));
  return _URC_NO_REASON;
}

// The stack-trace table: a header and one line per active frame, each
// through put.
void stack_trace(void (*put)(const char*, std::size_t)) {
  const char header[] = "Image              PC                Routine            Line        Source\n";
  put(header, sizeof header - 1);
  Frames frames;
  _Unwind_Backtrace(collect_frame, &frames);
  int n = frames.n;
  char line[128];
  for (int i = 1; i < n; ++i) {
    if (frames.pc[i] == 0) continue;
    std::size_t len = 0;
    std::size_t il = std::strlen(g_image);
    if (il > 18) il = 18;
    std::memcpy(line, g_image, il);
    len = il;
    while (len < 19) line[len++] = ' ';
    hex16(line + len, frames.pc[i]);
    len += 16;
    const char tail[] = "  Unknown               Unknown  Unknown\n";
    std::memcpy(line + len, tail, sizeof tail - 1);
    len += sizeof tail - 1;
    put(line, len);
  }
}

struct SignalName {
  int sig;
  const char* text;
};

constexpr SignalName kSignals[] = {
    {SIGFPE, "floating-point exception (SIGFPE)"}, {SIGILL, "illegal instruction (SIGILL)"},
    {SIGSEGV, "segmentation fault (SIGSEGV)"},     {SIGABRT, "program aborting (SIGABRT)"},
    {SIGTERM, "process killed (SIGTERM)"},         {SIGQUIT, "process quit (SIGQUIT)"},
    {SIGINT, "process interrupted (SIGINT)"},
};

void on_signal(int sig) {
  const char* text = "fatal signal";
  for (const auto& s : kSignals)
    if (s.sig == sig) text = s.text;
  // Nothing here waits: a full pipe on standard output or error drops what
  // it cannot take at once.
  units::write_console_for_signal();
  write_without_waiting(2, "textio: severe: ");
  write_without_waiting(2, text);
  write_without_waiting(2, "\n");
  stack_trace(put_err_now);
  ::_exit(128 + sig);
}

void install_signal_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (const auto& s : kSignals) {
    // A signal ignored by whoever started the program (nohup, trap '' INT)
    // stays ignored.
    struct sigaction old {};
    if (::sigaction(s.sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s.sig, &sa, nullptr);
  }
}

void enable_flush_to_zero() {
#if defined(__SSE__)
  _mm_setcsr(_mm_getcsr() | 0x8040u);  // FTZ (bit 15) and DAZ (bit 6)
#endif
}

// The line a failing read of a channel stopped at (textio.h, Failure).
std::size_t failed_line(int message, int unit) {
  if (unit == kInternal) return 0;
  const std::size_t taken = units::records_taken(unit);
  switch (message) {
    case message::kSyntaxError:
    case message::kConversionError:
      return taken;  // the record that holds the value
    case message::kEndOfFile:
    case message::kReadError:
    case message::kRecordTooLong:
      return taken + 1;  // the record that could not be had
    default:
      return 0;
  }
}

}  // namespace

std::string message_text(int message) {
  for (const auto& m : kMessages)
    if (m.number == message) return m.text;
  return "unknown error";
}

std::string failure_text(int message, int unit, std::string_view file) {
  return message_text(message) + ", unit " + std::to_string(unit) + ", file " + std::string(file);
}

std::string failure_line(int message, int unit, std::string_view file) {
  return "textio: severe (" + std::to_string(message) + "): " + failure_text(message, unit, file);
}

void set_failure_throws(bool throws) { g_throws = throws; }

FailuresToCaller::FailuresToCaller() : before_(g_throws) { g_throws = true; }

FailuresToCaller::~FailuresToCaller() { g_throws = before_; }

void close_all_units() { units::close_all(true); }

void fail(int message, int unit, std::string_view file) {
  if (g_throws) throw Failure{message, unit, std::string(file), failed_line(message, unit)};
  units::flush_console(false);
  put_err(failure_line(message, unit, file) + "\n");
  stack_trace(put_err);
  units::close_all(false);
  ::_exit(message);
}

void fail_record_too_long(int unit, std::string_view file) {
  if (g_throws)
    throw Failure{message::kRecordTooLong, unit, std::string(file), failed_line(message::kRecordTooLong, unit)};
  refuse(std::string(g_image) + ": " + failure_text(message::kRecordTooLong, unit, file));
}

void refuse(std::string_view line) {
  if (g_throws) throw std::runtime_error(std::string(line));
  units::flush_console(false);
  put_err(std::string(line) + "\n");
  units::close_all(false);
  ::_exit(1);
}

void warn(std::string_view line) {
  units::flush_console(true);  // the console lines before it come first
  put_err(std::string(line) + "\n");
}

void guard_standard_descriptors() {
  // Descriptors are handed out lowest first: a closed 0, 1 or 2 would go to
  // the first file opened, and console records or a failure report would
  // land in that file.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int got = ::open("/dev/null", O_RDWR);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

int run_program(int argc, char** argv, void (*body)(), std::string_view usage) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    if (arg != "--help" && arg != "-h") continue;
    guard_standard_descriptors();
    units::reset(0, 1);
    while (!usage.empty()) {
      std::size_t nl = usage.find('\n');
      std::string_view line = usage.substr(0, nl);
      units::put_record(kConsoleOut, line);
      usage.remove_prefix(nl == std::string_view::npos ? usage.size() : nl + 1);
    }
    units::close_all(true);
    return 0;
  }
  return run_program(argc, argv, body);
}

int run_program(int argc, char** argv, void (*body)()) {
  guard_standard_descriptors();
  if (argc > 0 && argv[0] != nullptr) {
    const char* slash = std::strrchr(argv[0], '/');
    g_image = slash ? slash + 1 : argv[0];
  }
  install_signal_handlers();
  units::reset(0, 1);
  units::set_console_blocks(true);
  enable_flush_to_zero();
  body();
  units::close_all(true);
  return 0;
}

}  // namespace textio
