// The files latticefit writes: each one first to a temporary file beside
// it and renamed into place once every channel is closed, so that a failed
// run leaves no half-written file (a symlink is written through, a device
// or FIFO directly); and the matrix files of an earlier run.
#pragma once

#include <stdexcept>  // runtime_error
#include <string>     // paths
#include <vector>     // the files of a run

namespace latticefit {

// A problem with an output file: the whole message line.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFiles {
 public:
  // Opens a new temporary file for path on channel unit (path itself when it
  // is a device or FIFO), at its start; the channel may be opened again
  // later for the next file.
  void open(int unit, const std::string& path);

  // Closes every channel and renames the temporary files into place, all
  // of them or none: interrupts wait until the last is in place, and when a
  // rename is refused every file replaced before it is put back (each
  // replaced file keeps a hidden second name until the set is complete).
  void commit();

  // A file of an earlier run that commit removes once the new set is in
  // place, with interrupts still held (an earlier matrix file beyond the
  // new ones).
  void remove_at_commit(const std::string& path);

  // Removes the temporary files (after a failure).
  void discard();

  // The final path of the file open on a channel (for messages).
  std::string path_of(int unit) const;

 private:
  struct Entry {
    std::string path, target, temp;  // as named, after symlinks, empty in place
    int unit;
  };
  void replace_all();

  std::vector<Entry> entries_;
  std::vector<std::string> removed_;
};

// Refuses an output directory that is missing or not a directory (a
// symlink to a directory is that directory), naming which.
void check_out_dir(const std::string& dir);

// The numbers n of the TRAN_A<n> and TRAN_B<n> files in dir, ascending.
std::vector<int> matrix_files_in(const std::string& dir);

// The hidden files a run leaves beside its matrix files in dir when it is
// killed (SIGKILL, a crash) while it writes or replaces them: its
// temporaries ".TRAN_A<n>.latticefit-<pid>" and the earlier files kept
// under ".TRAN_A<n>.latticefit-<pid>-old" (and the same of TRAN_B), by
// name.
std::vector<std::string> hidden_matrix_files_in(const std::string& dir);

// dir/name, or name for the directory ".".
std::string in_dir(const std::string& dir, const std::string& name);

}  // namespace latticefit
