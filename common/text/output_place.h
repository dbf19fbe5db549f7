// Where an output file named by the user is written, the one rule of our
// own programs: a symlink is written through (its target is replaced, the
// link stays), and a name that exists and is not a regular file (a device,
// a FIFO, /dev/stdout) is written directly, since putting a finished
// temporary in its place would replace the device itself.
#pragma once

#include <stdexcept>  // runtime_error
#include <string>     // paths

namespace output_place {

// A name that cannot be an output: what() is "PATH: why".
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file an output name stands for, and how it is written.
struct Place {
  std::string target;     // the name with the symlinks of its last part followed
  bool in_place = false;  // target exists and is not a regular file: no temporary
};

// path with the symlinks of its last part followed, as far as they go: a
// dangling symlink stands for its missing target. Refused when they do not
// end. The place of an output directory too.
std::string followed(const std::string& path);

// The place of path; Refused when it is a directory, names no file, or its
// symlinks do not end.
Place find(const std::string& path);

// Whether two output names end in one file once the symlinks of their last
// parts are followed: the same name in the same directory, the directory
// compared by device and inode (so "x", "./x" and "d/../x" are one file).
// A name whose place cannot be found or whose directory is missing is
// compared as a normalised absolute path.
bool same_file(const std::string& a, const std::string& b);

}  // namespace output_place
