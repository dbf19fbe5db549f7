// The files of latticefit's output directory: its check, the matrix files
// of an earlier run and the hidden files a killed run leaves. The files are
// written in one transaction (program/outputs.h).
#pragma once

#include <string>  // paths
#include <vector>  // the files of a run

#include "program/run.h"  // FileProblem

namespace latticefit {

// A problem with the output directory or its earlier files: the whole
// message line.
using OutputError = program::FileProblem;

// Refuses an output directory that is missing or not a directory (a
// symlink to a directory is that directory), naming which.
void check_out_dir(const std::string& dir);

// The numbers n of the TRAN_A<n> and TRAN_B<n> files in dir, ascending.
std::vector<int> matrix_files_in(const std::string& dir);

// The hidden files a run leaves beside its matrix files in dir when it is
// killed (SIGKILL, a crash) while it writes or replaces them: its
// temporaries ".TRAN_A<n>.latticefit-<pid>" and the earlier files kept
// under ".TRAN_A<n>.latticefit-old-<pid>" (and the same of TRAN_B), by
// name.
std::vector<std::string> hidden_matrix_files_in(const std::string& dir);

// dir/name, or name for the directory ".".
std::string in_dir(const std::string& dir, const std::string& name);

}  // namespace latticefit
