// Writing from a signal handler, which must never wait: a standard output
// or error that is a full pipe nobody reads would hold the handler, and
// with it the end of the program, for ever.
#pragma once

#include <cstddef>  // size_t

namespace textio {

// Writes what descriptor fd takes at once of the n bytes at p, in pieces
// of at most PIPE_BUF bytes, each after a poll that does not wait; the rest
// is dropped. Async-signal-safe. False when something was dropped.
bool write_without_waiting(int fd, const char* p, std::size_t n);

// The same for a text ending with a zero byte.
bool write_without_waiting(int fd, const char* text);

}  // namespace textio
