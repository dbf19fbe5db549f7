// A hold before one rename of a program, for the fault cases: linked into
// the programs of a build with tests (never into a release build), it takes
// the place of the C library's rename. With SUITE_HOLD_RENAME=K:FIFO in the
// environment, the K-th rename of the process (from 1) first opens the FIFO
// for reading and reads it to its end: the open meets the case's writer (the
// program is now at that rename), and the end comes when the case closes it,
// which lets the rename go on. Without the variable every rename is the
// system's.
#include <fcntl.h>   // open, renameat, AT_FDCWD
#include <unistd.h>  // read, close

#include <atomic>   // the renames counted
#include <cerrno>   // EINTR
#include <cstdio>   // rename, the C library's declaration
#include <cstdlib>  // getenv, strtol
#include <cstring>  // strchr

namespace {

std::atomic<long> g_renames{0};

void wait_for_close(const char* fifo) {
  const int fd = ::open(fifo, O_RDONLY);
  if (fd < 0) return;
  char byte;
  for (;;) {
    const ssize_t k = ::read(fd, &byte, 1);
    if (k == 0 || (k < 0 && errno != EINTR)) break;
  }
  ::close(fd);
}

void hold_if_asked() {
  const char* asked = std::getenv("SUITE_HOLD_RENAME");
  if (asked == nullptr) return;
  const char* colon = std::strchr(asked, ':');
  if (colon == nullptr) return;
  const long k = std::strtol(asked, nullptr, 10);
  if (g_renames.fetch_add(1) + 1 != k) return;
  wait_for_close(colon + 1);
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
  hold_if_asked();
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}
