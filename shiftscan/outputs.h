// The rules of the scan's outputs, which are built under temporary names
// beside their places and renamed into them once complete (program/outputs.h):
// a failed run leaves nothing half written, and a scan directory is never
// mixed with the files of another.
#pragma once

#include <sys/types.h>  // dev_t, ino_t

#include <map>     // what an earlier scan held
#include <string>  // paths

#include "program/outputs.h"  // Replacing
#include "program/run.h"      // FileProblem

namespace shiftscan {

// A problem with an output or input file: the one line to print.
using FileError = program::FileProblem;

// Which file a name stood for: its device and inode.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

// The entries below a directory by their names relative to it ("" is the
// directory itself).
using Entries = std::map<std::string, Identity>;

// The scan directory to build for path: its place, and when it replaces an
// earlier scan what that held at the start.
struct ScanDirectory {
  std::string path;       // as named, without trailing slashes
  std::string target;     // path with the symlinks of its last part followed
  bool replaces = false;  // target holds an earlier scan that the commit replaces
  Entries seen;           // what the earlier scan held at the start
};

// The file that marks a directory as a scan (and that --force may replace).
inline constexpr const char* kTableName = "shifts.csv";

// Checks the scan directory: path must not exist, or be an empty
// directory, or (with force) a directory that holds an earlier scan's
// kTableName and nothing a scan does not write; what it holds is kept in
// seen. A symlink stands for its target, which the scan becomes (the link
// stays); the files in the scan are new ones. Nothing is created here.
ScanDirectory check_directory(const std::string& path, bool force);

// How the transaction replaces the earlier scan of d: moved aside and
// compared with what it held at the start, an entry added or replaced
// meanwhile refuses the commit (the earlier scan is put back); after the
// new scan is in place only the entries seen at the start are removed. It
// refers to d, which must outlive it.
program::Replacing replacing(const ScanDirectory& d);

// Checks a file output: path must not be a directory, nor name no file.
void check_file(const std::string& path);

}  // namespace shiftscan
