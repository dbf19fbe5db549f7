// Shared fixtures of the in-process unit tests: a console captured in a
// memory file, a private working directory, and a check that a statement
// stops with a given failure report.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>  // memfd_create
#include <unistd.h>    // pread, write, chdir, close

#include <cstdint>     // uint64_t
#include <cstdlib>     // mkdtemp
#include <filesystem>  // temporary directories
#include <fstream>     // file contents
#include <iterator>    // istreambuf_iterator
#include <memory>      // unique_ptr
#include <string>      // texts
#include <string_view>

#include "failure.h"
#include "textio.h"
#include "units.h"
#include "../support/memfile.h"

namespace unit_support {

using test_support::MemFile;

// Failures throw; the console goes to memory files; every test runs in a
// directory of its own, removed afterwards.
class TextLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    textio::set_failure_throws(true);
    textio::units::reset(in_.fd(), out_.fd());
    old_dir_ = std::filesystem::current_path();
    std::string templ = (std::filesystem::temp_directory_path() / "textio-unit-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = std::filesystem::canonical(templ);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    textio::units::reset(0, 1);
    std::filesystem::current_path(old_dir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Replaces standard input by a memory file holding content.
  void set_stdin(std::string_view content) {
    in_replaced_ = std::make_unique<MemFile>(content);
    textio::units::reset(in_replaced_->fd(), out_.fd());
  }
  std::string console() const { return out_.text(); }
  std::string path(std::string_view name) const { return dir_.string() + "/" + std::string(name); }

  static void put_file(const std::string& name, std::string_view content) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  static std::string file_text(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // Writes a file and connects it to a channel at its first record.
  static void open_with(int unit, const std::string& name, std::string_view content) {
    put_file(name, content);
    textio::open_unit(unit, name);
    textio::rewind_unit(unit);
  }

  MemFile in_;
  MemFile out_;
  std::unique_ptr<MemFile> in_replaced_;
  std::filesystem::path old_dir_;
  std::filesystem::path dir_;
};

// A visible rendering of a record: each line feed shown as "|".
inline std::string shown(std::string s) {
  for (char& c : s)
    if (c == '\n') c = '|';
  return s;
}

}  // namespace unit_support

// The statement must stop with this message and channel (and, when
// check_file is true, this file name).
#define EXPECT_FAILURE_IMPL(statement, number, channel, check_file, file_text)            \
  do {                                                                                   \
    try {                                                                                \
      statement;                                                                         \
      ADD_FAILURE() << "no failure from " #statement;                                    \
    } catch (const textio::Failure& f_) {                                                \
      EXPECT_EQ(f_.message, (number)) << #statement;                                     \
      EXPECT_EQ(f_.unit, (channel)) << #statement;                                       \
      if (check_file) {                                                                  \
        EXPECT_EQ(f_.file, (file_text)) << #statement;                                   \
      }                                                                                  \
    }                                                                                    \
  } while (0)

#define EXPECT_FAILURE(statement, number, channel, file_text) \
  EXPECT_FAILURE_IMPL(statement, number, channel, true, file_text)
#define EXPECT_FAILURE_NO_FILE(statement, number, channel) \
  EXPECT_FAILURE_IMPL(statement, number, channel, false, std::string())
