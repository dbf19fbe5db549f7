// cellgrow's output transaction: every output file is written to a
// temporary file beside it and renamed into place only when all of them are
// complete; on a problem the temporaries are removed and the files that
// were there stay as they were.
#pragma once

#include <span>    // supercells written together
#include <string>  // paths, the problem line

#include "supercell.h"  // Supercell

namespace cellgrow {

// A problem with a file: the one line to print, exit status 1.
struct FileError {
  std::string line;
};

// One output file: its path, the temporary beside it, its channel.
struct Output {
  std::string path;
  std::string temp;
  int unit;
};

// The output for path on channel unit, with a temporary name not yet in
// use; FileError when path is a directory or names no file.
Output prepare_output(const std::string& path, int unit);

// Writes supercells[k] to outs[k], then renames them all into place; on
// any problem removes every temporary and throws FileError.
void write_outputs(std::span<const Output> outs, std::span<const Supercell* const> supercells);

}  // namespace cellgrow
