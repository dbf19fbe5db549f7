#include "outputs.h"

#include <unistd.h>  // getpid

#include <filesystem>    // directories, rename, remove
#include <system_error>  // error_code

#include "interrupts.h"    // temporaries removed on an interrupt
#include "output_place.h"  // symlinks followed, devices written in place

namespace shiftscan {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw FileError{"shiftscan: " + path + ": " + why};
}

// A free name beside path: .<name>.shiftscan-<pid>[-k]<suffix>.
std::string temporary_beside(const std::string& path, const std::string& suffix) {
  fs::path p(path);
  std::string base = p.filename().string();
  if (base.empty() || base == "." || base == "..") refuse(path, "not a name for a new file or directory");
  fs::path dir = p.parent_path();
  std::string stem = "." + base + ".shiftscan-" + std::to_string(::getpid());
  std::error_code ec;
  for (int k = 0;; ++k) {
    std::string t = (dir / (stem + (k ? "-" + std::to_string(k) : std::string()) + suffix)).string();
    if (!fs::exists(fs::symlink_status(t, ec))) return t;
  }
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

}  // namespace

Staged stage_directory(const std::string& path, bool force) {
  std::string clean = fs::path(path).lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  Staged s{clean, "", true, false, "", false};
  try {
    s.target = output_place::followed(clean);
  } catch (const output_place::Refused& e) {
    throw FileError{std::string("shiftscan: ") + e.what()};
  }
  std::error_code ec;
  auto st = fs::symlink_status(s.target, ec);
  if (fs::exists(st)) {
    if (!fs::is_directory(st)) refuse(path, "exists and is not a directory");
    bool empty = fs::is_empty(s.target, ec);
    if (ec) refuse(path, "cannot be read: " + ec.message());
    if (!empty) {
      bool scan = fs::is_regular_file(fs::path(s.target) / kTableName, ec);
      if (!force)
        refuse(path, std::string("exists and is not empty; not mixed with a new scan (remove it, choose another "
                                 "--out, or give --force to replace an earlier scan)"));
      if (!scan) refuse(path, std::string("holds no ") + kTableName + ", so it is not an earlier scan; not replaced");
      if (std::string other = foreign_entry(s.target); !other.empty())
        refuse(path, "holds " + other + ", which no scan writes; not replaced");
      s.replaces = true;
    }
  }
  s.temp = temporary_beside(s.target, "");
  interrupts::InterruptsHeld held;  // created and registered as one step
  if (!fs::create_directory(s.temp, ec) || ec)
    refuse(path, "cannot create a directory beside it: " + ec.message());
  interrupts::remove_directory_on_interrupt(s.temp);
  return s;
}

Staged stage_file(const std::string& path) {
  output_place::Place place;
  try {
    place = output_place::find(path);
  } catch (const output_place::Refused& e) {
    throw FileError{std::string("shiftscan: ") + e.what()};
  }
  if (place.in_place) return {path, place.target, false, false, place.target, true};
  return {path, temporary_beside(place.target, ""), false, false, place.target, false};
}

void commit(const Staged& s) {
  if (s.in_place) return;
  interrupts::InterruptsHeld held;  // the earlier scan is not lost halfway
  std::error_code ec;
  std::string old;
  if (s.replaces) {
    old = temporary_beside(s.target, ".old");
    fs::rename(s.target, old, ec);
    if (ec) refuse(s.path, "cannot move the earlier scan aside: " + ec.message());
  }
  fs::rename(s.temp, s.target, ec);
  if (ec) {
    std::error_code back;
    if (!old.empty()) fs::rename(old, s.target, back);
    refuse(s.path, "cannot be put in place: " + ec.message());
  }
  interrupts::keep_tree_on_interrupt(s.temp);
  if (!old.empty()) fs::remove_all(old, ec);
}

void discard(const Staged& s) {
  if (s.in_place) return;
  interrupts::InterruptsHeld held;
  std::error_code ec;
  interrupts::keep_tree_on_interrupt(s.temp);
  if (s.directory) fs::remove_all(s.temp, ec);
  else fs::remove(s.temp, ec);
}

}  // namespace shiftscan
