// A hold before one rename of a program, or a refused rename, for the fault
// cases: linked into the programs of a build with tests (never into a
// release build), it takes the place of the C library's rename. With
// SUITE_REFUSE_RENAME=K in the environment the K-th rename of the process
// (from 1) fails with EIO and changes nothing. With SUITE_HOLD_RENAME=K:FIFO in the
// environment, the K-th rename first opens the FIFO
// for reading and reads it to its end: the open meets the case's writer (the
// program is now at that rename), and the end comes when the case closes it,
// which lets the rename go on. Without the variable every rename is the
// system's.
#include <fcntl.h>   // open, renameat, AT_FDCWD
#include <unistd.h>  // read, close

#include <atomic>   // the renames counted
#include <cerrno>   // EINTR, EIO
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

// The number K of a variable "K" or "K:...", 0 when it is not set.
long asked_for(const char* variable) {
  const char* asked = std::getenv(variable);
  return asked != nullptr ? std::strtol(asked, nullptr, 10) : 0;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
  const long k = g_renames.fetch_add(1) + 1;
  if (k == asked_for("SUITE_HOLD_RENAME"))
    if (const char* colon = std::strchr(std::getenv("SUITE_HOLD_RENAME"), ':')) wait_for_close(colon + 1);
  if (k == asked_for("SUITE_REFUSE_RENAME")) {
    errno = EIO;
    return -1;
  }
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}
