#include "outputs.h"

#include <sys/stat.h>  // mkdir
#include <unistd.h>    // link, rmdir

#include <cerrno>        // EEXIST
#include <filesystem>    // rename, remove, absolute names
#include <system_error>  // error_code

#include "interrupts.h"      // temporaries removed on an interrupt, signals held
#include "output_place.h"    // symlinks followed, devices written in place
#include "temporary_file.h"  // names beside an output, new temporary files

namespace program {
namespace fs = std::filesystem;
namespace {

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string errno_text() { return std::error_code(errno, std::generic_category()).message(); }

// A new empty directory beside target under the k-th free name of tag; empty
// with errno set when none can be made.
std::string new_directory_beside(const std::string& target, const std::string& tag) {
  for (int k = 0;; ++k) {
    std::string d = temporary_file::name_beside(target, tag, k);
    if (::mkdir(d.c_str(), 0777) == 0) return d;
    if (errno != EEXIST) return {};
  }
}

// How what a rename replaces is kept until the whole set is in place.
enum class Kept {
  nothing,  // there was none, or it needs no keeping (the last rename)
  linked,   // a second name, a hard link: the place never goes missing
  aside,    // renamed aside, where no link can be made (a directory)
};

struct Replaced {
  Kept how = Kept::nothing;
  std::string backup;
  bool done = false;  // the new one is in place
};

}  // namespace

Outputs::Outputs(std::string program, PutBack put_back) : program_(std::move(program)), put_back_(put_back) {}

Outputs::~Outputs() {
  if (!entries_.empty() || !removed_.empty()) discard();
}

OutputProblem Outputs::refused(const std::string& path, const std::string& why) const {
  return {{program_ + ": " + path + ": " + why}, path};
}

OutputProblem Outputs::cannot_write(const std::string& path, const std::string& why) const {
  return {{program_ + ": cannot write " + path + ": " + why}, path};
}

void Outputs::open(int unit, const std::string& path) {
  output_place::Place place;
  try {
    place = output_place::find(path);
  } catch (const output_place::Refused& e) {
    throw OutputProblem{{program_ + ": " + e.what()}, path};
  }
  try {
    if (place.in_place) {
      entries_.push_back({path, place.target, std::string(), unit});
      textio::open_unit(unit, place.target);
      textio::rewind_unit(unit);
      return;
    }
    const std::string temp = temporary_file::create_beside(unit, place.target, program_);
    entries_.push_back({path, place.target, temp, unit});
  } catch (const textio::Failure& f) {
    throw cannot_write(path, textio::message_text(f.message));
  }
}

std::string Outputs::directory(const std::string& path, const std::string& target, const Replacing* replacing) {
  interrupts::InterruptsHeld held;  // created and registered as one step
  const std::string temp = new_directory_beside(target, program_);
  if (temp.empty()) throw refused(path, "cannot create a directory beside it: " + errno_text());
  interrupts::remove_directory_on_interrupt(temp);
  entries_.push_back({path, target, temp, -1, true, replacing});
  return temp;
}

void Outputs::remove_at_commit(const std::string& path) { removed_.push_back(path); }

std::string Outputs::path_of(int unit) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (!it->directory && it->unit == unit) return it->path;
  return std::string();
}

std::string Outputs::shown(const std::string& file) const {
  std::error_code ec;
  for (const auto& e : entries_) {
    const std::string& written = e.temp.empty() ? e.target : e.temp;
    for (const std::string& w : {written, fs::absolute(written, ec).string()}) {
      if (file == w) return e.path;
      if (e.directory && file.size() > w.size() && file.compare(0, w.size(), w) == 0 && file[w.size()] == '/')
        return e.path + file.substr(w.size());
    }
    if (!e.directory && fs::path(file).filename() == fs::path(written).filename()) return e.path;
  }
  return file;
}

OutputProblem Outputs::problem(const textio::Failure& f) const {
  std::string name = shown(f.file);
  if (name == f.file || name.empty()) {
    const std::string by_unit = path_of(f.unit);
    if (!by_unit.empty()) name = by_unit;
  }
  if (name.empty()) return {{program_ + ": " + textio::message_text(f.message)}, std::string()};
  return cannot_write(name, textio::message_text(f.message));
}

void Outputs::commit() {
  try {
    textio::close_all_units();
  } catch (const textio::Failure& f) {
    OutputProblem p = problem(f);
    discard();
    throw p;
  }
  try {
    replace_all();
  } catch (...) {
    entries_.clear();
    removed_.clear();
    throw;
  }
  entries_.clear();
}

// Takes an output's temporary off the interrupt's list.
void Outputs::forget(const Entry& e) const {
  if (e.temp.empty()) return;
  if (e.directory)
    interrupts::keep_tree_on_interrupt(e.temp);
  else
    interrupts::keep_on_interrupt(e.temp);
}

void Outputs::replace_all() {
  interrupts::InterruptsHeld held;  // the whole new set, or the earlier one
  const std::size_t n = entries_.size();
  std::size_t last = n;  // the last output renamed, whose replaced file needs no keeping
  for (std::size_t k = 0; k < n; ++k)
    if (!entries_[k].temp.empty() && !entries_[k].directory) last = k;
  std::vector<Replaced> replaced(n);
  std::size_t k = 0;
  OutputProblem failed;
  for (; k < n; ++k) {
    const Entry& e = entries_[k];
    if (e.temp.empty()) continue;  // written in place
    Replaced& r = replaced[k];
    std::error_code ec;
    if (e.directory) {
      if (e.replacing != nullptr && exists(e.target)) {
        // Moved onto a new empty directory of its own, so no other name is taken.
        r.backup = new_directory_beside(e.target, program_ + "-old");
        if (r.backup.empty()) {
          failed = cannot_write(e.path, "cannot make a place to move the earlier one aside: " + errno_text());
          break;
        }
        fs::rename(e.target, r.backup, ec);
        if (ec) {
          ::rmdir(r.backup.c_str());
          r.backup.clear();
          failed = cannot_write(e.path, "cannot move the earlier one aside: " + ec.message());
          break;
        }
        r.how = Kept::aside;
        if (std::string why = e.replacing->refused(r.backup); !why.empty()) {
          fs::rename(r.backup, e.target, ec);
          r.how = Kept::nothing;
          failed = refused(e.path, why + (ec ? "; not replaced, the earlier one is in " + r.backup : "; not replaced"));
          break;
        }
      }
    } else if (k != last && exists(e.target)) {
      for (int j = 0;; ++j) {
        r.backup = temporary_file::name_beside(e.target, program_ + "-old", j);
        if (::link(e.target.c_str(), r.backup.c_str()) == 0) {
          r.how = Kept::linked;
          break;
        }
        if (errno == EEXIST || exists(r.backup)) continue;
        fs::rename(e.target, r.backup, ec);
        if (!ec) r.how = Kept::aside;
        break;
      }
      if (ec) {
        failed = cannot_write(e.path, "cannot keep the earlier file to put back on a failure: " + ec.message());
        break;
      }
    }
    fs::rename(e.temp, e.target, ec);
    if (ec) {
      failed = cannot_write(e.path, ec.message());
      break;
    }
    r.done = true;
  }
  // Done: what was replaced goes. Refused: each one replaced is put back.
  std::string where, stays, stays_path;
  for (std::size_t j = 0; j < n; ++j) {
    const Entry& e = entries_[j];
    Replaced& r = replaced[j];
    std::error_code ec;
    if (k == n || (!r.done && r.how == Kept::linked)) {
      if (r.how == Kept::nothing) {
      } else if (e.directory && e.replacing != nullptr) {
        if (std::string why = e.replacing->remove(r.backup); !why.empty() && stays.empty()) {
          stays_path = e.path;
          stays = why + "; the new one is in place, the earlier one is kept in " + r.backup;
        }
      } else {
        fs::remove(r.backup, ec);
      }
    } else if (r.done || r.how == Kept::aside) {
      if (e.directory && r.done) fs::rename(e.target, e.temp, ec);  // the new one back to where it was built
      if (!ec) {
        if (r.how == Kept::nothing)
          fs::remove(e.target, ec);
        else
          fs::rename(r.backup, e.target, ec);
      }
      if (ec)
        where += "; " + e.path + " is the new one" +
                 (r.how == Kept::nothing ? std::string() : ", the earlier one is " + r.backup);
      else if (put_back_ == PutBack::told && r.done)
        where += "; " + e.path + " put back as it was";
      if (e.directory && r.done && !ec) r.done = false;  // its temporary goes below
    }
    if (!e.temp.empty()) {
      if (!r.done) {
        if (e.directory)
          fs::remove_all(e.temp, ec);
        else
          fs::remove(e.temp, ec);
      }
      forget(e);
    }
  }
  if (k < n) {
    failed.line += where;
    throw failed;
  }
  for (const auto& path : removed_) {
    std::error_code ec;
    fs::remove(path, ec);
  }
  removed_.clear();
  if (!stays.empty()) throw refused(stays_path, stays);
}

void Outputs::discard() noexcept {
  try {
    textio::close_all_units();
  } catch (...) {
    // the temporaries go anyway
  }
  interrupts::InterruptsHeld held;
  for (const auto& e : entries_) {
    if (e.temp.empty()) continue;
    forget(e);
    std::error_code ec;
    if (e.directory)
      fs::remove_all(e.temp, ec);
    else
      fs::remove(e.temp, ec);
  }
  entries_.clear();
  removed_.clear();
}

}  // namespace program
