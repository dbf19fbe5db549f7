// An anonymous memory file for tests and fuzz targets: what the console
// wrote, or what it will read. A file the system cannot make or fill is a
// broken test machine, not a finding: it aborts.
#pragma once

#include <sys/mman.h>  // memfd_create
#include <unistd.h>    // pread, pwrite, ftruncate, lseek, close

#include <cstdlib>      // abort
#include <string>       // contents
#include <string_view>  // contents

namespace test_support {

class MemFile {
 public:
  explicit MemFile(std::string_view content = {}) : fd_(::memfd_create("textio-test", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    fill(content);
  }
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;
  ~MemFile() { ::close(fd_); }

  int fd() const { return fd_; }

  // Replaces the contents and goes back to the start.
  void fill(std::string_view content) {
    if (::ftruncate(fd_, 0) != 0) std::abort();
    if (!content.empty() && ::pwrite(fd_, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()))
      std::abort();
    ::lseek(fd_, 0, SEEK_SET);
  }

  // Everything the file holds.
  std::string text() const {
    std::string out;
    char buf[65536];
    off_t at = 0;
    for (;;) {
      ssize_t k = ::pread(fd_, buf, sizeof buf, at);
      if (k <= 0) break;
      out.append(buf, static_cast<std::size_t>(k));
      at += k;
    }
    return out;
  }

 private:
  int fd_;
};

}  // namespace test_support
