// The temporary files of our own programs' outputs: a new file beside the
// output, made so that it never existed before (O_EXCL) and never through
// a symlink (O_NOFOLLOW), under a name that tells which program left it.
#pragma once

#include <string>  // paths

namespace temporary_file {

// The k-th name tried beside target: "." + its name + "." + tag + "-" + the
// process id, with "-k" added for k > 0.
std::string name_beside(const std::string& target, const std::string& tag, int k);

// Connects unit to a new, empty file beside target (the next name when one
// is taken, by whatever is there: a file, a directory, a symlink), registered
// for removal on an interrupt; its name. A file that cannot be made is
// textio's failure report.
std::string create_beside(int unit, const std::string& target, const std::string& tag);

}  // namespace temporary_file
