// The scan's outputs are built under temporary names beside their places
// and renamed into them once complete: a failed run leaves nothing half
// written, and a scan directory is never mixed with the files of another.
#pragma once

#include <sys/types.h>  // dev_t, ino_t

#include <map>     // what an earlier scan held
#include <string>  // paths

#include "program/run.h"  // FileProblem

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

// A file or directory being built at temp, for path.
struct Staged {
  std::string path;
  std::string temp;       // a file's is made by open_staged; empty once renamed
  bool directory = false;
  bool replaces = false;  // path holds an earlier scan that commit replaces
  std::string target;     // path with the symlinks of its last part followed
  bool in_place = false;  // a file that is a device or FIFO: temp is target itself
  Entries seen;           // what the earlier scan held at the start
};

// The file that marks a directory as a scan (and that --force may replace).
inline constexpr const char* kTableName = "shifts.csv";

// Stages the scan directory: path must not exist, or be an empty directory,
// or (with force) a directory that holds an earlier scan's kTableName and
// nothing a scan does not write; what it holds is kept in seen. A symlink
// stands for its target, which the scan becomes (the link stays); the files
// in the scan are new ones. The
// temporary directory is created here.
Staged stage_directory(const std::string& path, bool force);

// Stages a file; path must not be a directory. A symlink is written
// through; a device or FIFO is written directly. Nothing is created here.
Staged stage_file(const std::string& path);

// Connects unit to a staged file at its start: to a new temporary beside
// its target (never an existing file, never through a symlink), or to the
// device or FIFO itself.
void open_staged(Staged& s, int unit);

// Renames the finished temporary into place. An earlier scan is first moved
// aside and compared with what it held at the start: an entry added or
// replaced meanwhile refuses the commit, with the earlier scan put back;
// after the new scan is in place only the entries seen at the start are
// removed.
void commit(Staged& s);

// Removes the temporary, quietly.
void discard(const Staged& s);

}  // namespace shiftscan
