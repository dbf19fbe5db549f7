// The one output transaction of our own programs: every output file and
// directory is built under a temporary name beside its place and renamed
// into it only once all of them are complete, with every handled signal
// held, so that a run leaves the whole new set or the earlier one. What a
// rename replaces is kept (a hard link, or moved aside) until every rename
// is done, and put back when a later one is refused. An output that is a
// symlink replaces its target (the link stays); one that exists and is not
// a regular file (a device, a FIFO) is written in place.
#pragma once

#include <functional>  // the checks of a directory replaced
#include <string>      // paths, the problem line
#include <vector>      // the outputs of a run

#include "run.h"     // FileProblem
#include "textio.h"  // Failure

namespace program {

// A problem with an output: the one line to print (exit status 1) and the
// output's path as named.
struct OutputProblem : FileProblem {
  std::string path;
};

// How an earlier directory at an output's place is replaced: moved aside
// before the new one goes in, checked there, and removed after the whole set
// is in place.
struct Replacing {
  // Why the earlier directory, now at aside, may not be replaced; empty
  // when it may. A refusal puts it back and ends the commit.
  std::function<std::string(const std::string& aside)> refused;
  // Removes the earlier directory at aside once the set is in place; why it
  // stays (it is then kept at aside), empty when it is gone.
  std::function<std::string(const std::string& aside)> remove;
};

class Outputs {
 public:
  // Whether the line of a refused rename says of each output put back that
  // it is as it was (it always says where one could not be put back).
  enum class PutBack { quiet, told };

  // program names the temporaries (".NAME.program-PID") and starts every
  // line.
  explicit Outputs(std::string program, PutBack put_back = PutBack::quiet);
  ~Outputs();  // discards what was not committed
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;

  // The problem line "PROGRAM: PATH: why" of an output.
  OutputProblem refused(const std::string& path, const std::string& why) const;

  // Connects unit to a new temporary file beside path's place, at its
  // start (to the place itself when it is a device or FIFO). The channel may
  // be opened again for the next file. Refused when path is a directory,
  // names no file or its symlinks do not end.
  void open(int unit, const std::string& path);

  // Makes a new empty directory beside target (path with its symlinks
  // followed) for the output path, and returns its name; what is built in
  // it is registered by the caller. With replacing, the directory at target
  // is replaced by the rules given there; without, target must be missing
  // or an empty directory.
  std::string directory(const std::string& path, const std::string& target, const Replacing* replacing = nullptr);

  // A file that commit removes once the new set is in place, with the
  // signals still held (an earlier run's file beyond the new ones).
  void remove_at_commit(const std::string& path);

  // Closes every channel and renames every output into place, in the order
  // staged, all of them or none; the problem names the output.
  void commit();

  // Closes the channels and removes the temporaries (after a failure).
  void discard() noexcept;

  // The path of the output last opened on unit; empty when there is none.
  std::string path_of(int unit) const;

  // A file being written as the user knows it: its temporary or the
  // temporary directory holding it replaced by the output's path.
  std::string shown(const std::string& file) const;

  // A failure of the text layer while writing an output: "PROGRAM: cannot
  // write PATH: why".
  OutputProblem problem(const textio::Failure& f) const;

 private:
  struct Entry {
    std::string path, target, temp;  // as named, the place, empty when written in place
    int unit = -1;                   // a file's channel; -1 for a directory
    bool directory = false;
    const Replacing* replacing = nullptr;
  };
  OutputProblem cannot_write(const std::string& path, const std::string& why) const;
  void replace_all();
  void forget(const Entry& e) const;

  std::string program_;
  PutBack put_back_;
  std::vector<Entry> entries_;
  std::vector<std::string> removed_;
};

}  // namespace program
