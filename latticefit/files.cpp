#include "files.h"

#include <unistd.h>  // getpid

#include <algorithm>   // sort, unique
#include <filesystem>  // rename, remove, directory listing

#include "interrupts.h"    // temporaries removed on an interrupt
#include "output_place.h"  // symlinks followed, devices written in place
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
    const fs::path p(place.target);
    const std::string stem = "." + p.filename().string() + ".latticefit-" + std::to_string(::getpid());
    for (int k = 0;; ++k) {
      const std::string temp = (p.parent_path() / (stem + (k ? "-" + std::to_string(k) : std::string()))).string();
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
  for (const auto& e : entries_) {
    if (e.temp.empty()) continue;  // written in place
    std::error_code ec;
    fs::rename(e.temp, e.target, ec);
    if (ec) throw OutputError("latticefit: cannot write " + e.path + ": " + ec.message());
    interrupts::keep_on_interrupt(e.temp);
  }
  entries_.clear();
}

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
    if (name.size() < 7 || (name.compare(0, 6, "TRAN_A") != 0 && name.compare(0, 6, "TRAN_B") != 0)) continue;
    const std::string digits = name.substr(6);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    found.push_back(std::stoi(digits));
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace latticefit
