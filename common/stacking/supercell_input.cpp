#include "supercell_input.h"

#include <cmath>   // isfinite
#include <limits>  // int32 range
#include <span>    // targets
#include <vector>  // targets

#include "cell_file.h"  // the words of a position record refused
#include "lattice.h"    // is_cartesian, inverse, to_fractional
#include "textio.h"

namespace stacking {
namespace {

using textio::kConsoleOut;

bool numeric(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// A list-directed read of a record already read from the file: a failure
// that the caller is given names that record's line.
void read_record_list(std::string_view record, std::size_t line, std::span<const textio::Target> targets) {
  try {
    textio::read_list(record, targets);
  } catch (textio::Failure& f) {
    f.line = line;
    throw;
  }
}

}  // namespace

std::int32_t num_elements(std::string_view text) {
  std::int32_t count = 0;
  bool LAST_INT = false;
  for (char c : text) {
    bool now = numeric(c);
    if (LAST_INT && !now) ++count;
    LAST_INT = now;
  }
  if (LAST_INT) ++count;  // a run reaching the last character
  return count;
}

SupercellRead read_structure(int unit, std::string_view file, std::string_view program, bool report) {
  static const textio::Format found("(3X,A,I5,A)"), heading("(3X,A)"), plain("(A)"), row("(5X,I3,I6)"),
      total("(5X,A,I5)");
  // One statement of the report, or nothing.
  auto say = [report](const textio::Format* f, std::initializer_list<textio::Item> items) {
    if (!report) return;
    if (f) textio::write_formatted(kConsoleOut, *f, items);
    else textio::write_list(kConsoleOut, items);
  };
  const std::string where = std::string(program) + ": " + std::string(file) + ": ";
  SupercellRead r;  // returned in place: the position table is read into it
  poscar::Cell& s = r.cell;
  std::string& LINE1 = r.species_record;
  std::string& LINE2 = r.counts_record;
  LINE1.assign(255, ' ');
  LINE2.assign(255, ' ');
  textio::open_unit(unit, file);
  textio::rewind_unit(unit);
  s.name = poscar::read_title(unit, 8);
  say(nullptr, {s.name});
  s.scale = poscar::read_scale(unit);
  for (auto& v : s.L.v) v = poscar::read_triple(unit);
  r.len1 = poscar::scaled_length(s.L.v[0], s.scale);
  say(nullptr, {r.len1});
  r.len2 = poscar::scaled_length(s.L.v[1], s.scale);
  say(nullptr, {r.len2});

  textio::read_record(unit, LINE1);
  const std::size_t names_line = textio::record_number(unit);
  textio::read_record(unit, LINE2);
  const std::size_t counts_line = textio::record_number(unit);
  std::int32_t n = num_elements(LINE2);
  say(&found, {"Found ", n, " atom type(s)"});

  auto count = static_cast<std::size_t>(n > 0 ? n : 0);
  s.species.assign(count, std::string(2, ' '));
  s.counts.assign(count, 0);
  std::vector<textio::Target> targets;
  for (auto& name : s.species) targets.emplace_back(name);
  read_record_list(LINE1, names_line, targets);
  targets.clear();
  for (auto& c : s.counts) targets.emplace_back(c);
  read_record_list(LINE2, counts_line, targets);

  say(&heading, {"Number of atom for each type:"});
  say(&plain, {"     Type   No."});
  long long sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    say(&row, {static_cast<std::int32_t>(i + 1), s.counts[i]});
    sum += s.counts[i];
  }
  if (sum > std::numeric_limits<std::int32_t>::max() || sum < std::numeric_limits<std::int32_t>::min())
    textio::refuse(where + "the atom counts add up to " + std::to_string(sum) +
                   ", more than a structure can hold");
  const auto NATOM = static_cast<std::int32_t>(sum);
  say(&total, {"Total No. atom:", NATOM});

  // Record 8, the mode record, after an optional selective-dynamics record.
  std::string mode(255, ' ');
  textio::read_record(unit, mode);
  if (lattice::is_selective(mode)) textio::read_record(unit, mode);
  if (const std::size_t given = poscar::read_positions(unit, s.frac, NATOM); given < 3)
    textio::refuse(std::string(program) + ": " +
                   cell_file::input_error_text(std::string(file), static_cast<int>(textio::record_number(unit)),
                                               cell_file::too_few_values(cell_file::atom_coordinates(s.frac.size() + 1), given)));

  if (n == 0)
    textio::refuse(where + "line 7, where the atom counts belong, holds no numbers: a file without the species "
                   "line (the VASP 4 layout)? add a line with the element names, in the order of the counts, "
                   "between the lattice vectors and the counts");
  if (NATOM <= 0)
    textio::refuse(where + "the layer has no atoms (total " + std::to_string(NATOM) + "), nothing to stack");
  // A slash or a null in the names record leaves names blank, and a POSCAR
  // with a blank name cannot be read back.
  for (std::size_t i = 0; i < count; ++i)
    if (s.species[i].find_first_not_of(' ') == std::string::npos)
      textio::refuse(where + "line 6 gives no name for species " + std::to_string(i + 1) + " of " +
                     std::to_string(count) + " (a slash or an empty value between commas ends or skips names, "
                     "as in Mo_pv/1a2b3c4d); write the element names alone, in the order of the counts");
  for (std::size_t i = 0; i < count; ++i)
    if (s.counts[i] < 0)
      textio::refuse(where + "the atom count " + std::to_string(s.counts[i]) + " of species " + std::to_string(i + 1) +
                     " is negative, nothing to stack");
  // A negative scale factor is the cell volume; 0 or not a number is neither.
  if (!(s.scale > 0.0) && !(s.scale < 0.0))
    textio::refuse(where + "the scale factor must be positive to stack the layer");
  if (lattice::is_cartesian(mode)) {
    lattice::LatticeMatrix inv = lattice::inverse(s.L);
    for (auto& p : s.frac) p = lattice::to_fractional(p, inv);
  }
  return r;
}

}  // namespace stacking
