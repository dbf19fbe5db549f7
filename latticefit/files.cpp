#include "files.h"

#include <unistd.h>  // getpid, link, unlink

#include <cerrno>  // EEXIST

#include <algorithm>   // sort, unique
#include <filesystem>  // rename, remove, directory listing

#include "program/interrupts.h"    // temporaries removed on an interrupt
#include "output_place.h"  // symlinks followed, devices written in place
#include "tranfile.h"      // parse_file_name: the matrix files of a directory
#include "textio.h"        // open_unit, open_new_unit, rewind_unit, close_all_units, Failure

namespace latticefit {
namespace fs = std::filesystem;
namespace {

// The message of a failure report without its channel and file.
std::string failure_reason(const textio::Failure& f) {
  std::string text = textio::failure_text(f.message, f.unit, f.file);
  std::size_t cut = text.find(", unit ");
  return cut == std::string::npos ? text : text.substr(0, cut);
}

// The hidden names of this run beside a target: "." + its name +
// ".latticefit-" + the process id, then tag and "-k" while taken.
std::string hidden_name(const std::string& target, const std::string& tag, int k) {
  const fs::path p(target);
  const std::string name = "." + p.filename().string() + ".latticefit-" + std::to_string(::getpid()) + tag +
                           (k ? "-" + std::to_string(k) : std::string());
  return (p.parent_path() / name).string();
}

// How the file a rename replaces is kept until the whole set is in place.
enum class Kept {
  nothing,  // there was none
  linked,   // a second name, a hard link: the target never goes missing
  aside,    // renamed aside first, where no link can be made
};

struct Replaced {
  Kept how = Kept::nothing;
  std::string backup;
  bool done = false;  // the temporary is in place
};

// A second name for target, when it exists.
Replaced keep_earlier(const std::string& target) {
  Replaced r;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(target, ec))) return r;
  for (int k = 0;; ++k) {
    r.backup = hidden_name(target, "-old", k);
    if (::link(target.c_str(), r.backup.c_str()) == 0) {
      r.how = Kept::linked;
      return r;
    }
    if (errno == EEXIST) continue;
    if (fs::exists(fs::symlink_status(r.backup, ec))) continue;
    r.how = Kept::aside;
    return r;
  }
}

}  // namespace

std::string in_dir(const std::string& dir, const std::string& name) {
  return dir == "." ? name : (fs::path(dir) / name).string();
}

void OutputFiles::open(int unit, const std::string& path) {
  output_place::Place place;
  try {
    place = output_place::find(path);
  } catch (const output_place::Refused& e) {
    throw OutputError(std::string("latticefit: ") + e.what());
  }
  try {
    if (place.in_place) {
      entries_.push_back({path, place.target, std::string(), unit});
      textio::open_unit(unit, place.target);
      textio::rewind_unit(unit);
      return;
    }
    for (int k = 0;; ++k) {
      const std::string temp = hidden_name(place.target, "", k);
      interrupts::InterruptsHeld held;  // created and registered as one step
      if (!textio::open_new_unit(unit, temp)) continue;
      interrupts::remove_on_interrupt(temp);
      entries_.push_back({path, place.target, temp, unit});
      return;
    }
  } catch (const textio::Failure& f) {
    throw OutputError("latticefit: cannot write " + path + ": " + failure_reason(f));
  }
}

std::string OutputFiles::path_of(int unit) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->unit == unit) return it->path;
  return std::string();
}

void OutputFiles::commit() {
  try {
    textio::close_all_units();
  } catch (const textio::Failure& f) {
    for (const auto& e : entries_) {
      const std::string& written = e.temp.empty() ? e.target : e.temp;
      if (written == f.file || fs::path(f.file).filename() == fs::path(written).filename())
        throw OutputError("latticefit: cannot write " + e.path + ": " + failure_reason(f));
    }
    throw OutputError("latticefit: " + failure_reason(f));
  }
  replace_all();
  entries_.clear();
}

void OutputFiles::replace_all() {
  interrupts::InterruptsHeld held;  // the whole new set, or the earlier one
  std::vector<Replaced> replaced(entries_.size());
  std::size_t k = 0;
  std::string why;
  for (; k < entries_.size(); ++k) {
    const Entry& e = entries_[k];
    if (e.temp.empty()) continue;  // written in place
    Replaced& r = replaced[k];
    r = keep_earlier(e.target);
    std::error_code ec;
    if (r.how == Kept::aside) fs::rename(e.target, r.backup, ec);
    if (ec) {
      r.how = Kept::nothing;
      why = "cannot keep the earlier file to put back on a failure: " + ec.message();
      break;
    }
    fs::rename(e.temp, e.target, ec);
    if (ec) {
      why = ec.message();
      break;
    }
    r.done = true;
  }
  // Done: the earlier files go. Refused: each one replaced is put back.
  std::string where;
  for (std::size_t j = 0; j < replaced.size(); ++j) {
    const Entry& e = entries_[j];
    Replaced& r = replaced[j];
    std::error_code ec;
    if (k == entries_.size() || (!r.done && r.how == Kept::linked)) {
      if (!r.backup.empty() && r.how != Kept::nothing) fs::remove(r.backup, ec);
    } else if (r.done || r.how == Kept::aside) {
      if (r.how == Kept::nothing)
        fs::remove(e.target, ec);
      else
        fs::rename(r.backup, e.target, ec);
      if (ec)
        where += "; " + e.path + " is the new one" +
                 (r.how == Kept::nothing ? std::string() : ", the earlier one is " + r.backup);
    }
    if (!e.temp.empty()) {
      if (!r.done) fs::remove(e.temp, ec);
      interrupts::keep_on_interrupt(e.temp);
    }
  }
  if (k < entries_.size()) throw OutputError("latticefit: cannot write " + entries_[k].path + ": " + why + where);
  for (const auto& path : removed_) {
    std::error_code ec;
    fs::remove(path, ec);
  }
  removed_.clear();
}

void OutputFiles::remove_at_commit(const std::string& path) { removed_.push_back(path); }

void OutputFiles::discard() {
  try {
    textio::close_all_units();
  } catch (const textio::Failure&) {
    // the temporaries go anyway
  }
  std::error_code ec;
  for (const auto& e : entries_)
    if (!e.temp.empty()) {
      fs::remove(e.temp, ec);
      interrupts::keep_on_interrupt(e.temp);
    }
  entries_.clear();
  removed_.clear();
}

std::vector<std::string> hidden_matrix_files_in(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  const std::string mark = ".latticefit-";
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::size_t at = name.find(mark);
    if (name[0] == '.' && at != std::string::npos && tranfile::parse_file_name(name.substr(1, at - 1))) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

void check_out_dir(const std::string& dir) {
  std::error_code ec;
  const fs::file_status st = fs::status(dir, ec);
  if (fs::is_directory(st)) return;
  if (st.type() == fs::file_type::not_found) throw OutputError("latticefit: " + dir + ": no such directory");
  if (fs::exists(st)) throw OutputError("latticefit: " + dir + ": exists and is not a directory");
  throw OutputError("latticefit: " + dir + ": " + ec.message());
}

std::vector<int> matrix_files_in(const std::string& dir) {
  std::vector<int> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (const auto f = tranfile::parse_file_name(name)) found.push_back(f->n);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace latticefit
