#include "output_place.h"

#include <sys/stat.h>  // stat: is the target a regular file, which directory

#include <filesystem>  // symlinks, directories
#include <tuple>       // the parts of a file's key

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

namespace {

// What tells a file named as an output from the others: its directory's
// device and inode and its name, or (0, 0, its normalised absolute path).
std::tuple<dev_t, ino_t, std::string> file_key(const std::string& path) {
  std::string target = path;
  try {
    target = find(path).target;
  } catch (const Refused&) {
    // compared as it was named
  }
  const fs::path t(target);
  const fs::path dir = t.parent_path().empty() ? fs::path(".") : t.parent_path();
  struct stat st {};
  if (!t.filename().empty() && ::stat(dir.c_str(), &st) == 0) return {st.st_dev, st.st_ino, t.filename().string()};
  std::error_code ec;
  return {0, 0, fs::absolute(t, ec).lexically_normal().string()};
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) { return file_key(a) == file_key(b); }

}  // namespace output_place
