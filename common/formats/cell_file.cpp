#include "cell_file.h"

#include <cmath>         // isfinite, fabs
#include <functional>    // the one-record path for a record left
#include <filesystem>    // existence of an input before it is opened
#include <span>          // rows taken on many cores
#include <string_view>   // records

#include "lattice.h"  // determinant, inverse, to_fractional, mode words
#include "textio.h"   // records, Failure, the number grammar

namespace cell_file {
namespace {

// Records longer than this are refused rather than cut.
constexpr std::size_t kRecordMax = 4096;

// The largest fractional coordinate accepted; anything farther out is a
// broken file, and the bound keeps the image arithmetic in 64 bits.
constexpr double kCoordMax = 1.0e6;

// The largest matrix entry accepted (in size), for the same reason.
constexpr std::int32_t kEntryMax = 100000;

std::string location(int line) { return line > 0 ? "line " + std::to_string(line) : std::string(); }


// The next word of a record from position i on (words lie between blanks,
// tabs, carriage returns and commas), i moved past it; empty when none is
// left.
// The record from its first character that is neither a blank nor a tab
// (empty for a blank record).
std::string_view after_blanks(std::string_view record) {
  const std::size_t b = record.find_first_not_of(" \t");
  return b == std::string_view::npos ? std::string_view() : record.substr(b);
}

std::string_view next_word(std::string_view record, std::size_t& i) {
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; };
  while (i < record.size() && separator(record[i])) ++i;
  const std::size_t b = i;
  while (i < record.size() && !separator(record[i])) ++i;
  return record.substr(b, i - b);
}

// How the positions of a cell are read: Cartesian ones turned into
// fractions with inv.
struct PositionRule {
  bool cartesian;
  lattice::LatticeMatrix inv;
};

// The position of one atom, as the one-record path below takes it: row and
// true for a record of at least three words (between blanks, tabs, carriage
// returns and commas) whose first three are whole finite numbers, the
// fractional position within kCoordMax; false for any other record, and for
// one long enough to need the record limit's decision, which the one-record
// path then reads and reports.
bool take_position(const void* context, std::string_view record, double* row) {
  constexpr std::size_t kShortRecord = kRecordMax - 96;
  if (record.size() > kShortRecord) return false;
  const auto& rule = *static_cast<const PositionRule*>(context);
  poscar::Vec3 p;
  std::size_t i = 0;
  for (int t = 0; t < 3; ++t) {
    const std::string_view w = next_word(record, i);
    if (w.empty() || !textio::list_read::to_double(w, p[t]) || !std::isfinite(p[t])) return false;
  }
  if (rule.cartesian) p = lattice::to_fractional(p, rule.inv);
  for (int t = 0; t < 3; ++t) {
    if (!(std::fabs(p[t]) <= kCoordMax)) return false;
    row[t] = p[t];
  }
  return true;
}

// The records of one input file, in order, with the number of the last one
// handed out.
class Records {
 public:
  Records(int unit, const std::string& path) : unit_(unit), path_(path) {
    std::error_code ec;
    auto st = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(st)) throw InputError(path, 0, "no such file");
    if (std::filesystem::is_directory(st)) throw InputError(path, 0, "is a directory, not a file");
    try {
      textio::open_unit(unit, path);
      textio::rewind_unit(unit);
    } catch (const textio::Failure& f) {
      throw InputError(path, 0, "cannot open: " + textio::message_text(f.message));
    }
  }

  // The next record without trailing blanks; `what` names what it should
  // hold, for the report when the file ends first.
  std::string next(const std::string& what) {
    std::string buf;
    if (!next_or_end(buf)) throw read_failure(path_, static_cast<std::size_t>(line_), textio::message::kEndOfFile, what);
    return buf;
  }

  // The same into buf, or false at the end of the file.
  bool next_or_end(std::string& buf) {
    ++line_;
    try {
      if (!textio::read_whole_record(unit_, buf, kRecordMax))
        fail("the record is longer than " + std::to_string(kRecordMax) + " characters");
    } catch (const textio::Failure& f) {
      if (f.message == textio::message::kEndOfFile) return false;
      throw read_failure(path_, static_cast<std::size_t>(line_), f.message, "");
    }
    std::size_t end = buf.find_last_not_of(" \r");
    buf.resize(end == std::string::npos ? 0 : end + 1);
    return true;
  }

  // The position records into rows: those that take_position takes on many
  // cores, every other one by one(i) for row i, which reads it with next.
  // The records are numbered on as one by one.
  void positions(std::span<poscar::Vec3> rows, const PositionRule& rule, const std::function<void(std::size_t)>& one) {
    const int first = line_;
    try {
      textio::read_rows(unit_, rows, take_position, &rule, [&](std::size_t i) {
        line_ = first + static_cast<int>(i);
        one(i);
        return true;  // one sets row i or reports its record
      });
    } catch (const textio::Failure& f) {  // a record the threads read: its line is not known here
      throw read_failure(path_, 0, f.message, "");
    }
    line_ = first + static_cast<int>(rows.size());
  }

  [[noreturn]] void fail(const std::string& what) const { throw InputError(path_, line_, what); }
  int line() const { return line_; }

 private:
  int unit_;
  std::string path_;
  int line_ = 0;
};

bool is_number(const std::string& w) {
  double d;
  return textio::list_read::to_double(w, d);
}

// The first n words of a record as finite numbers.
std::vector<double> numbers(Records& rec, const std::string& record, std::size_t n, const std::string& what) {
  auto w = words(record);
  if (w.size() < n) rec.fail(too_few_values(what, w.size()));
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!textio::list_read::to_double(w[i], out[i]))
      rec.fail("expected " + what + ", found '" + w[i] + "'");
    if (!std::isfinite(out[i])) rec.fail("the number '" + w[i] + "' is out of range");
  }
  return out;
}

}  // namespace

InputError::InputError(const std::string& file, int line, const std::string& what)
    : InputError(file, location(line), what) {}

InputError::InputError(const std::string& file, const std::string& where, const std::string& what)
    : std::runtime_error(file + (where.empty() ? std::string() : ", " + where) + ": " + what) {}

std::string lattice_fault(double scale, const poscar::LatticeMatrix& L) {
  if (lattice::handedness(L) == 0) return "the three lattice vectors lie in one plane";
  const std::string too_long = "the lattice vectors are too long: their lengths or the volume they span overflow a double";
  const std::string too_short =
      "the lattice vectors are too short: their lengths or the volume they span underflow a double";
  auto out_of_range = [&](double v) { return !std::isfinite(v) ? too_long : v == 0.0 ? too_short : std::string(); };
  // The vectors as written (the programs build and turn them) and in
  // Angstrom, with the scale factor or the volume applied.
  auto fault = [&](const poscar::LatticeMatrix& M) {
    for (const auto& v : M.v)
      if (std::string why = out_of_range(lattice::length(v)); !why.empty()) return why;
    return out_of_range(lattice::determinant(M));
  };
  if (std::string why = fault(L); !why.empty()) return why;
  const double f = lattice::length_factor(scale, L);
  poscar::LatticeMatrix S;
  for (int k = 0; k < 3; ++k) S.v[k] = lattice::scaled(L.v[k], f);
  return fault(S);
}

InputError left_handed(const std::string& path) {
  return InputError(path, "lines 3 to 5",
                    "the cell is left-handed (vector 3 lies below the plane of vectors 1 and 2); exchange vectors 1 "
                    "and 2 (and, in Direct mode, the first two coordinates of every position) and match it again");
}

void require_right_handed(const std::string& path, const poscar::LatticeMatrix& L) {
  if (lattice::handedness(L) < 0) throw left_handed(path);
}

std::string input_error_text(const std::string& file, int line, const std::string& what) {
  return InputError(file, line, what).what();
}

std::string too_few_values(const std::string& what, std::size_t found) {
  return "expected " + what + ", found " + std::to_string(found) + " value(s)";
}

std::string atom_coordinates(std::size_t atom) { return "the three coordinates of atom " + std::to_string(atom); }

InputError read_failure(const std::string& file, std::size_t line, int message, const std::string& what) {
  const int at = static_cast<int>(line);
  if (message == textio::message::kEndOfFile && !what.empty()) return InputError(file, at, "the file ends before " + what);
  return InputError(file, at, "cannot read: " + textio::message_text(message));
}

std::vector<std::string> words(std::string_view record) {
  std::vector<std::string> out;
  std::size_t i = 0;
  for (std::string_view w = next_word(record, i); !w.empty(); w = next_word(record, i)) out.emplace_back(w);
  return out;
}

std::vector<std::string> read_records(int unit, const std::string& path) {
  Records rec(unit, path);
  std::vector<std::string> out;
  for (std::string r; rec.next_or_end(r);) out.push_back(r);
  return out;
}

poscar::Cell read_cell(int unit, const std::string& path) {
  Records rec(unit, path);
  poscar::Cell c;

  // Record 1: the name is the title's first word, as the other programs take it.
  const std::string title = rec.next("the title record");
  const std::string_view t = after_blanks(title);
  c.name = std::string(t.substr(0, t.find_first_of(" \t,/")));

  c.scale = numbers(rec, rec.next("the scale factor"), 1, "the scale factor")[0];
  if (c.scale == 0.0) rec.fail("the scale factor is 0");

  for (int k = 0; k < 3; ++k) {
    std::string what = "the three components of lattice vector " + std::to_string(k + 1);
    auto v = numbers(rec, rec.next(what), 3, what);
    c.L.v[k] = {v[0], v[1], v[2]};
  }
  if (std::string fault = lattice_fault(c.scale, c.L); !fault.empty()) rec.fail(fault);

  // Records 6 and 7: species names and counts.
  auto names = words(rec.next("the species record"));
  if (names.empty()) rec.fail("expected the species names, found an empty record");
  if (is_number(names[0]))
    rec.fail("expected the species names, found the number '" + names[0] + "' (a file without species record?)");
  for (auto& n : names) {
    std::string name = n.substr(0, n.find_first_of("_/"));  // Mo_pv or Mo/hash: the element
    if (name.empty() || name.size() > 4) rec.fail("the species name '" + n + "' is not an element symbol");
    c.species.push_back(name);
  }
  auto counts = words(rec.next("the counts record"));
  if (counts.size() != names.size())
    rec.fail("expected " + std::to_string(names.size()) + " atom count(s), one per species, found " +
             std::to_string(counts.size()) + " value(s)");
  long long total = 0;
  for (auto& w : counts) {
    std::int32_t n = 0;
    if (!textio::list_read::to_integer(w, n) || n <= 0) rec.fail("expected a positive atom count, found '" + w + "'");
    c.counts.push_back(n);
    total += n;
  }
  if (total > 1000000) rec.fail("more than 1000000 atoms in the cell");

  // Record 8: the coordinate mode, after an optional selective-dynamics record.
  std::string mode = rec.next("the coordinate mode record");
  if (lattice::is_selective(mode)) mode = rec.next("the coordinate mode record");
  auto mw = words(mode);
  if (!mw.empty() && is_number(mw[0]))
    rec.fail("expected the coordinate mode (Direct or Cartesian), found the number '" + mw[0] + "'");
  bool cartesian = lattice::is_cartesian(mode);
  lattice::LatticeMatrix inv = lattice::inverse(c.L);

  // The common records on many cores; any other one through the one-record
  // path, which takes it or says what is wrong with it.
  c.frac.resize(static_cast<std::size_t>(total));
  rec.positions(c.frac, {cartesian, inv}, [&](std::size_t i) {
    std::string what = atom_coordinates(i + 1);
    auto v = numbers(rec, rec.next(what), 3, what);
    poscar::Vec3 p{v[0], v[1], v[2]};
    if (cartesian) p = lattice::to_fractional(p, inv);
    for (double x : p)
      if (!(std::fabs(x) <= kCoordMax)) rec.fail("the position of atom " + std::to_string(i + 1) + " lies far outside the cell");
    c.frac[i] = p;
  });
  return c;
}

tranfile::TransformationMatrix read_matrix(int unit, const std::string& path) {
  Records rec(unit, path);
  tranfile::TransformationMatrix m;
  const std::string header = rec.next("the header record");
  if (!after_blanks(header).starts_with('#'))
    rec.fail("expected the header record '" + std::string(tranfile::kHeader) + "'");
  for (int k = 0; k < 3; ++k) {
    std::string what = "row " + std::to_string(k + 1) + " of the matrix";
    auto w = words(rec.next(what));
    if (w.size() != 3)
      rec.fail("expected three integers in " + what + ", found " + std::to_string(w.size()) + " value(s)");
    for (int i = 0; i < 3; ++i) {
      std::int32_t v = 0;
      if (!textio::list_read::to_integer(w[i], v)) rec.fail("expected an integer in " + what + ", found '" + w[i] + "'");
      if (v > kEntryMax || v < -kEntryMax)
        rec.fail("the entry " + w[i] + " is out of range (at most " + std::to_string(kEntryMax) + " in size)");
      m.m[k][i] = v;
    }
  }
  return m;
}

}  // namespace cell_file
