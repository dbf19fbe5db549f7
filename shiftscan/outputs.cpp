#include "outputs.h"

#include <sys/stat.h>  // lstat: identities
#include <unistd.h>    // rmdir, unlink

#include <filesystem>    // directories
#include <system_error>  // error_code

#include "output_place.h"  // symlinks followed, devices written in place

namespace shiftscan {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw FileError{"shiftscan: " + path + ": " + why};
}

// path, whose last part must name a new file or directory.
const std::string& new_name(const std::string& path) {
  const std::string base = fs::path(path).filename().string();
  if (base.empty() || base == "." || base == "..") refuse(path, "not a name for a new file or directory");
  return path;
}

// shift_<i>_<j>, the name of one image's directory.
bool image_directory_name(const std::string& name) {
  const std::string prefix = "shift_";
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = name.substr(prefix.size());
  const std::size_t bar = rest.find('_');
  auto digits = [](const std::string& t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos; };
  return bar != std::string::npos && digits(rest.substr(0, bar)) && digits(rest.substr(bar + 1));
}

// The first entry of an earlier scan's directory that no scan writes (its
// table, and shift_<i>_<j> directories holding a POSCAR only); empty when
// there is none. A directory that holds anything else is not replaced.
std::string foreign_entry(const std::string& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto st = it->symlink_status(ec);
    if (name == kTableName && fs::is_regular_file(st)) continue;
    if (!image_directory_name(name) || !fs::is_directory(st)) return name;
    for (fs::directory_iterator in(it->path(), ec), stop; !ec && in != stop; in.increment(ec))
      if (in->path().filename() != "POSCAR" || !fs::is_regular_file(in->symlink_status(ec)))
        return name + "/" + in->path().filename().string();
  }
  return ec ? std::string("(the directory cannot be read: ") + ec.message() + ")" : std::string();
}

// The identity of the name itself (a symlink is not followed); false when
// there is nothing there.
bool identity_of(const std::string& path, Identity& id) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

// Everything below dir, and dir itself; ec set when it cannot all be read.
Entries entries_of(const std::string& dir, std::error_code& ec) {
  Entries found;
  Identity id;
  if (identity_of(dir, id)) found[""] = id;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (identity_of(it->path().string(), id)) found[it->path().lexically_relative(dir).string()] = id;
  return found;
}

// Why the earlier scan moved to old is not what was seen at the start: the
// first entry added or replaced meanwhile; empty when there is none.
std::string changed_since_start(const std::string& old, const Entries& seen) {
  std::error_code ec;
  const Entries now = entries_of(old, ec);
  if (ec) return "cannot be read again before it is replaced: " + ec.message();
  for (const auto& [name, id] : now) {
    const auto was = seen.find(name);
    const std::string what = name.empty() ? "the directory" : name;
    if (was == seen.end()) return what + " was added while the scan ran";
    if (!(was->second == id)) return what + " was replaced while the scan ran";
  }
  return {};
}

// Removes from old the entries seen at the start (the deepest first), and
// old itself; why it stays when it holds what was added since the check.
// An entry seen that cannot be removed stays quietly.
std::string remove_seen(const std::string& old, const Entries& seen) {
  for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
    const std::string p = it->first.empty() ? old : old + "/" + it->first;
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !(Identity{st.st_dev, st.st_ino} == it->second)) continue;
    if (S_ISDIR(st.st_mode)) ::rmdir(p.c_str());
    else ::unlink(p.c_str());
  }
  Identity id;
  return identity_of(old, id) ? changed_since_start(old, seen) : std::string();
}

}  // namespace

ScanDirectory check_directory(const std::string& path, bool force) {
  std::string clean = fs::path(path).lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  ScanDirectory d{clean, "", false, {}};
  try {
    d.target = output_place::followed(clean);
  } catch (const output_place::Refused& e) {
    throw FileError{std::string("shiftscan: ") + e.what()};
  }
  std::error_code ec;
  auto st = fs::symlink_status(d.target, ec);
  if (!fs::exists(st)) return new_name(d.target), d;
  if (!fs::is_directory(st)) refuse(path, "exists and is not a directory");
  bool empty = fs::is_empty(d.target, ec);
  if (ec) refuse(path, "cannot be read: " + ec.message());
  if (empty) return new_name(d.target), d;
  bool scan = fs::is_regular_file(fs::path(d.target) / kTableName, ec);
  if (!force)
    refuse(path, std::string("exists and is not empty; not mixed with a new scan (remove it, choose another "
                             "--out, or give --force to replace an earlier scan)"));
  if (!scan) refuse(path, std::string("holds no ") + kTableName + ", so it is not an earlier scan; not replaced");
  if (std::string other = foreign_entry(d.target); !other.empty())
    refuse(path, "holds " + other + ", which no scan writes; not replaced");
  d.seen = entries_of(d.target, ec);
  if (ec) refuse(path, "cannot be read: " + ec.message());
  d.replaces = true;
  return new_name(d.target), d;
}

program::Replacing replacing(const ScanDirectory& d) {
  return {[&d](const std::string& aside) { return changed_since_start(aside, d.seen); },
          [&d](const std::string& aside) { return remove_seen(aside, d.seen); }};
}

void check_file(const std::string& path) {
  try {
    const output_place::Place place = output_place::find(path);
    if (!place.in_place) new_name(place.target);
  } catch (const output_place::Refused& e) {
    throw FileError{std::string("shiftscan: ") + e.what()};
  }
}

}  // namespace shiftscan
