#include "output_files.h"

#include <unistd.h>  // getpid

#include <filesystem>  // rename, remove, existence of a temporary name

#include "textio.h"  // channels, Failure

namespace cellgrow {
namespace {

void write_output(const Output& out, const Supercell& s) {
  try {
    textio::open_unit(out.unit, out.temp);
    textio::rewind_unit(out.unit);
    write_supercell(out.unit, s);
  } catch (const textio::Failure& f) {
    throw FileError{"cellgrow: cannot write " + out.path + ": " + textio::message_text(f.message)};
  }
}

void remove_temps(std::span<const Output> outs) {
  std::error_code ec;
  for (const auto& o : outs) std::filesystem::remove(o.temp, ec);
}

// Closes every channel (writing what is buffered) and renames the finished
// files into place.
void finish(std::span<const Output> outs) {
  try {
    textio::close_all_units();
  } catch (const textio::Failure& f) {
    for (const auto& o : outs)
      if (f.unit == o.unit) throw FileError{"cellgrow: cannot write " + o.path + ": " + textio::message_text(f.message)};
    throw FileError{"cellgrow: " + textio::message_text(f.message)};
  }
  for (const auto& o : outs) {
    std::error_code ec;
    std::filesystem::rename(o.temp, o.path, ec);
    if (ec) throw FileError{"cellgrow: cannot write " + o.path + ": " + ec.message()};
  }
}

}  // namespace

Output prepare_output(const std::string& path, int unit) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw FileError{"cellgrow: " + path + ": is a directory"};
  fs::path p(path);
  std::string base = p.filename().string();
  if (base.empty()) throw FileError{"cellgrow: " + path + ": not a file name"};
  fs::path dir = p.parent_path();
  std::string stem = "." + base + ".cellgrow-" + std::to_string(::getpid());
  std::string temp;
  for (int k = 0;; ++k) {
    temp = (dir / (stem + (k ? "-" + std::to_string(k) : std::string()))).string();
    if (!fs::exists(fs::symlink_status(temp, ec))) break;
  }
  return {path, temp, unit};
}

void write_outputs(std::span<const Output> outs, std::span<const Supercell* const> supercells) {
  try {
    for (std::size_t k = 0; k < outs.size(); ++k) write_output(outs[k], *supercells[k]);
    finish(outs);
  } catch (...) {
    remove_temps(outs);
    throw;
  }
}

}  // namespace cellgrow
