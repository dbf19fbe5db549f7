#include "signal_write.h"

#include <limits.h>  // PIPE_BUF
#include <poll.h>    // poll
#include <unistd.h>  // write

#include <cerrno>   // errno
#include <cstring>  // strlen

namespace textio {

bool write_without_waiting(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    // A piece of at most PIPE_BUF bytes goes into a pipe whole or not at
    // all, and a pipe that polls writable has room for one.
    pollfd ready{fd, POLLOUT, 0};
    const int got = ::poll(&ready, 1, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1 || (ready.revents & POLLOUT) == 0) return false;
    const std::size_t piece = n < PIPE_BUF ? n : PIPE_BUF;
    const ssize_t k = ::write(fd, p, piece);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool write_without_waiting(int fd, const char* text) { return write_without_waiting(fd, text, std::strlen(text)); }

}  // namespace textio
