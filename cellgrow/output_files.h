// cellgrow's output transaction: every output file is written to a
// temporary file beside it and renamed into place only when all of them are
// complete; on a problem the temporaries are removed and the files that
// were there stay as they were (a file replaced before the problem is put
// back). An output that is a symlink replaces its target; one that exists
// and is not a regular file (a device, a FIFO) is written in place.
#pragma once

#include <span>    // supercells written together
#include <string>  // paths, the problem line

#include "program/run.h"  // FileProblem
#include "supercell.h"  // Supercell

namespace cellgrow {

// A problem with a file: the one line to print, exit status 1.
using FileError = program::FileProblem;

// One output file: the path as named (for messages), the file it stands for
// after following symlinks, its channel, and whether that file is written
// in place.
struct Output {
  std::string path;
  std::string target;
  int unit;
  bool in_place = false;
};

// The output for path on channel unit; FileError when it is a directory,
// names no file or its symlinks do not end.
Output prepare_output(const std::string& path, int unit);

// Writes supercells[k] to outs[k], then replaces them all; on any problem
// removes every temporary, puts back what was replaced and throws
// FileError, whose line says what is where when that is not "unchanged".
void write_outputs(std::span<const Output> outs, std::span<const Supercell* const> supercells);

}  // namespace cellgrow
