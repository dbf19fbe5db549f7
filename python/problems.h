// The problems of the suite's code as Python exceptions: a bad cell, value or
// argument is a ValueError, a file that cannot be read or written an
// OSError, each with the one line the program prints ("PROGRAM: ...").
#pragma once

#include <string>       // lines
#include <string_view>  // the program's name
#include <utility>      // forward

namespace pyext {

// Raises the Python exception of the exception being handled (call inside a
// catch block); `program` starts the lines that do not carry a name yet.
[[noreturn]] void raise_current(std::string_view program);

// Raises an OSError or a ValueError with the line.
[[noreturn]] void raise_os_error(const std::string& line);
[[noreturn]] void raise_value_error(const std::string& line);

// f(), its problems raised as Python exceptions.
template <class F>
auto guarded(std::string_view program, F&& f) -> decltype(f()) {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    raise_current(program);
  }
}

// Closes every channel of the text layer when it goes: the extension's files
// are read and written with the interpreter's lock held, one at a time.
class ChannelsClosed {
 public:
  ChannelsClosed() = default;
  ~ChannelsClosed();
  ChannelsClosed(const ChannelsClosed&) = delete;
  ChannelsClosed& operator=(const ChannelsClosed&) = delete;
};

}  // namespace pyext
