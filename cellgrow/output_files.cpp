#include "output_files.h"

#include <filesystem>  // rename, remove, links, copies
#include <vector>      // temporaries and kept copies

#include "program/interrupts.h"      // temporaries removed on an interrupt
#include "output_place.h"    // symlinks followed, devices written in place
#include "program/temporary_file.h"  // the temporaries beside the outputs
#include "textio.h"          // channels, Failure

namespace cellgrow {
namespace {

namespace fs = std::filesystem;
using interrupts::InterruptsHeld;
using interrupts::keep_on_interrupt;

[[noreturn]] void cannot_write(const Output& out, const std::string& why) {
  throw FileError{"cellgrow: cannot write " + out.path + ": " + why};
}

void remove_file(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  fs::remove(path, ec);
  keep_on_interrupt(path);
}

// Writes every output (in place or into its temporary) and closes the
// channels; the temporaries made, by output.
std::vector<std::string> write_all(std::span<const Output> outs, std::span<const Supercell* const> supercells) {
  std::vector<std::string> temps(outs.size());
  try {
    for (std::size_t k = 0; k < outs.size(); ++k) {
      try {
        if (outs[k].in_place) {
          textio::open_unit(outs[k].unit, outs[k].target);
          textio::rewind_unit(outs[k].unit);
        } else {
          temps[k] = temporary_file::create_beside(outs[k].unit, outs[k].target, "cellgrow");
        }
        write_supercell(outs[k].unit, *supercells[k]);
      } catch (const textio::Failure& f) {
        cannot_write(outs[k], textio::message_text(f.message));
      }
    }
    try {
      textio::close_all_units();
    } catch (const textio::Failure& f) {
      for (const auto& o : outs)
        if (f.unit == o.unit) cannot_write(o, textio::message_text(f.message));
      throw FileError{"cellgrow: " + textio::message_text(f.message)};
    }
  } catch (...) {
    for (const auto& t : temps) remove_file(t);
    throw;
  }
  return temps;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// A second name for the file at target (a hard link, or a copy where no
// link can be made), to put it back with; empty when target is missing.
std::string keep_copy(const Output& out) {
  if (!exists(out.target)) return {};
  for (int k = 0;; ++k) {
    std::string kept = temporary_file::name_beside(out.target, "cellgrow-old", k);
    if (exists(kept)) continue;
    std::error_code ec;
    fs::create_hard_link(out.target, kept, ec);
    if (!ec) return kept;
    fs::copy_file(out.target, kept, ec);
    if (!ec) return kept;
    throw FileError{"cellgrow: cannot keep a copy of " + out.path + " to put back on a failure: " + ec.message()};
  }
}

// Renames the temporaries into place, in order. Every output but the last
// keeps a copy of what it replaces until all are in place, so a refused
// rename puts back the ones before it.
void replace_all(std::span<const Output> outs, std::vector<std::string>& temps) {
  InterruptsHeld held;  // all replaced, or none
  std::vector<std::string> kept(outs.size());
  auto discard = [&] {
    for (const auto& t : temps) remove_file(t);
    for (const auto& c : kept) remove_file(c);
  };
  try {
    for (std::size_t k = 0; k + 1 < outs.size(); ++k)
      if (!outs[k].in_place) kept[k] = keep_copy(outs[k]);
  } catch (...) {
    discard();
    throw;
  }
  for (std::size_t k = 0; k < outs.size(); ++k) {
    if (outs[k].in_place) continue;
    std::error_code ec;
    fs::rename(temps[k], outs[k].target, ec);
    if (!ec) {
      keep_on_interrupt(temps[k]);
      temps[k].clear();
      continue;
    }
    // Put back what was replaced before this one; a copy that cannot be
    // put back stays, and the line says where.
    std::string where;
    for (std::size_t j = 0; j < k; ++j) {
      if (outs[j].in_place) continue;
      std::error_code back;
      if (!kept[j].empty())
        fs::rename(kept[j], outs[j].target, back);
      else
        fs::remove(outs[j].target, back);
      if (back)
        where += "; " + outs[j].path + " is the new one" +
                 (kept[j].empty() ? std::string() : ", the earlier one is " + kept[j]);
      else
        where += "; " + outs[j].path + " put back as it was";
      kept[j].clear();
    }
    discard();
    cannot_write(outs[k], ec.message() + where);
  }
  discard();
}

}  // namespace

Output prepare_output(const std::string& path, int unit) {
  try {
    const output_place::Place place = output_place::find(path);
    return {path, place.target, unit, place.in_place};
  } catch (const output_place::Refused& e) {
    throw FileError{std::string("cellgrow: ") + e.what()};
  }
}

void write_outputs(std::span<const Output> outs, std::span<const Supercell* const> supercells) {
  std::vector<std::string> temps = write_all(outs, supercells);
  replace_all(outs, temps);
}

}  // namespace cellgrow
