// The scan's outputs are built under temporary names beside their places
// and renamed into them once complete: a failed run leaves nothing half
// written, and a scan directory is never mixed with the files of another.
#pragma once

#include <string>  // paths

namespace shiftscan {

// A problem with an output or input file: the one line to print.
struct FileError {
  std::string line;
};

// A file or directory being built at temp, for path.
struct Staged {
  std::string path;
  std::string temp;
  bool directory = false;
  bool replaces = false;  // path holds an earlier scan that commit replaces
  std::string target;     // path with the symlinks of its last part followed
  bool in_place = false;  // a file that is a device or FIFO: temp is target itself
};

// The file that marks a directory as a scan (and that --force may replace).
inline constexpr const char* kTableName = "shifts.csv";

// Stages the scan directory: path must not exist, or be an empty directory,
// or (with force) a directory that holds an earlier scan's kTableName and
// nothing a scan does not write. A symlink stands for its target, which the
// scan becomes (the link stays); the files in the scan are new ones. The
// temporary directory is created here.
Staged stage_directory(const std::string& path, bool force);

// Stages a file; path must not be a directory. A symlink is written
// through; a device or FIFO is written directly. Nothing is created here.
Staged stage_file(const std::string& path);

// Renames the finished temporary into place (an earlier scan is removed
// after the new one is in place).
void commit(const Staged& s);

// Removes the temporary, quietly.
void discard(const Staged& s);

}  // namespace shiftscan
