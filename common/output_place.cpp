#include "output_place.h"

#include <sys/stat.h>  // stat: is the target a regular file

#include <filesystem>  // symlinks, directories

namespace output_place {
namespace {

namespace fs = std::filesystem;

// Symlinks followed before giving up, as the system does.
constexpr int kSymlinkHops = 40;

}  // namespace

std::string followed(const std::string& path) {
  fs::path p(path);
  for (int hop = 0; hop < kSymlinkHops; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p.string();
    fs::path t = fs::read_symlink(p, ec);
    if (ec) throw Refused(path + ": " + ec.message());
    p = t.is_absolute() ? t : p.parent_path() / t;
  }
  throw Refused(path + ": too many levels of symbolic links");
}

Place find(const std::string& path) {
  std::string target = followed(path);
  std::error_code ec;
  if (fs::is_directory(target, ec)) throw Refused(path + ": is a directory");
  if (fs::path(target).filename().empty()) throw Refused(path + ": not a file name");
  struct stat st {};
  bool in_place = ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  return {target, in_place};
}

}  // namespace output_place
