// Shared pieces of the fuzz targets: a byte reader over the input, a private
// scratch directory for input files, a console sent to /dev/null or to a
// memory file, and a check that aborts (a finding) when a property breaks.
#pragma once

#include <fcntl.h>     // open
#include <sys/mman.h>  // memfd_create
#include <unistd.h>    // write, pread, ftruncate, lseek

#include <cstddef>  // size_t
#include <cstdint>  // uint8_t
#include <cstdio>   // fprintf
#include <cstdlib>  // abort, mkdtemp
#include <cstring>  // memcpy
#include <filesystem>  // removing the scratch directory at exit
#include <string>
#include <string_view>

#include "failure.h"
#include "textio.h"
#include "units.h"
#include "../support/memfile.h"

// A broken property is a finding: report it and abort, so that the fuzzer
// keeps the input and the replay test fails.
#define FUZZ_CHECK(cond)                                                                   \
  do {                                                                                     \
    if (!(cond)) {                                                                         \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

namespace fuzz {

// Takes values from the front of the input; past its end every value is 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
  std::uint8_t byte() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  template <class T>
  T raw() {
    unsigned char buf[sizeof(T)] = {};
    for (auto& b : buf) b = byte();
    T v;
    std::memcpy(&v, buf, sizeof v);
    return v;
  }
  std::string_view take(std::size_t k) {
    if (k > n_) k = n_;
    std::string_view s(reinterpret_cast<const char*>(p_), k);
    p_ += k;
    n_ -= k;
    return s;
  }
  std::string_view rest() { return take(n_); }
  std::size_t left() const { return n_; }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
};

// A directory of this process for the files the targets read and write.
inline const std::string& scratch_dir() {
  static const std::string dir = [] {
    char templ[] = "/tmp/textio-fuzz-XXXXXX";
    if (::mkdtemp(templ) == nullptr) std::abort();
    static std::string made(templ);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return made;
  }();
  return dir;
}

inline std::string scratch_path(std::string_view name) { return scratch_dir() + "/" + std::string(name); }

// Replaces a scratch file's content.
inline std::string put_file(std::string_view name, std::string_view content) {
  std::string path = scratch_path(name);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t k = ::write(fd, content.data() + done, content.size() - done);
    if (k <= 0) std::abort();
    done += static_cast<std::size_t>(k);
  }
  ::close(fd);
  return path;
}

inline int dev_null() {
  static const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  return fd;
}

// An anonymous memory file, emptied and refilled for each input.
using test_support::MemFile;

// Failures throw from now on; the console reads in_fd and writes out_fd,
// and every file connection of the previous input is dropped.
inline void fresh_text_layer(int in_fd, int out_fd) {
  textio::set_failure_throws(true);
  textio::units::reset(in_fd, out_fd);
}

}  // namespace fuzz
