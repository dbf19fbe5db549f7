#include "cell_file.h"

#include <sys/stat.h>  // existence of an input before it is opened

#include <array>        // the words of a record of numbers
#include <cerrno>       // a file too large for the question
#include <cmath>        // isfinite, fabs
#include <span>         // rows taken on many cores
#include <string_view>  // records

#include "lattice.h"  // determinant, inverse, to_fractional, mode words
#include "textio.h"   // records, Failure, the number grammar

namespace cell_file {
namespace {

// Records longer than this are refused rather than cut.
constexpr std::size_t kRecordMax = 4096;

// The largest matrix entry accepted (in size), for the same reason.
constexpr std::int32_t kEntryMax = 100000;

std::string location(int line) { return line > 0 ? "line " + std::to_string(line) : std::string(); }

// The record from its first character that is neither a blank nor a tab
// (empty for a blank record).
std::string_view after_blanks(std::string_view record) {
  const std::size_t b = record.find_first_not_of(" \t");
  return b == std::string_view::npos ? std::string_view() : record.substr(b);
}

// The next word of a record from position i on (words lie between blanks,
// tabs, carriage returns and commas), i moved past it; empty when none is
// left.
bool separator(char c) {
  constexpr std::uint64_t kSeparators = (1ULL << ' ') | (1ULL << '\t') | (1ULL << '\r') | (1ULL << ',');
  return static_cast<unsigned char>(c) <= ',' && ((kSeparators >> static_cast<unsigned char>(c)) & 1) != 0;
}

std::string_view next_word(std::string_view record, std::size_t& i) {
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
    // The word from i as a whole number: the grammar stops at the word's end.
    while (i < record.size() && separator(record[i])) ++i;
    std::size_t used = 0;
    if (i == record.size() || !textio::list_read::number_prefix(record.substr(i), p[t], used)) return false;
    i += used;
    if ((i < record.size() && !separator(record[i])) || !std::isfinite(p[t])) return false;
  }
  if (rule.cartesian) p = lattice::to_fractional(p, rule.inv);
  for (int t = 0; t < 3; ++t) {
    if (!(std::fabs(p[t]) <= kCoordMax)) return false;
    row[t] = p[t];
  }
  return true;
}

// The number of words of a record.
std::size_t word_count(std::string_view record) {
  std::size_t n = 0, i = 0;
  while (!next_word(record, i).empty()) ++n;
  return n;
}

// The records of one input file, in order, with the number of the last one
// handed out.
class Records {
 public:
  Records(int unit, const std::string& path) : unit_(unit), path_(path) {
    // A name the system cannot find (or reach) is no file; a file too large
    // for the question is one.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      if (errno != EOVERFLOW) throw InputError(path, 0, "no such file");
    } else if (S_ISDIR(st.st_mode)) {
      throw InputError(path, 0, "is a directory, not a file");
    }
    try {
      textio::open_unit(unit, path);
      textio::rewind_unit(unit);
    } catch (const textio::Failure& f) {
      throw InputError(path, 0, "cannot open: " + textio::message_text(f.message));
    }
  }

  // The next record without trailing blanks and carriage returns, valid
  // until the next record is read; `what` names what it should hold, for
  // the report when the file ends first.
  std::string_view next(std::string_view what) {
    std::string_view record;
    if (!next_or_end(record)) throw read_failure(path_, static_cast<std::size_t>(line_), textio::message::kEndOfFile, what);
    return record;
  }

  // The same into record, or false at the end of the file.
  bool next_or_end(std::string_view& record) {
    ++line_;
    try {
      if (!textio::read_whole_record(unit_, record, kRecordMax))
        fail("the record is longer than " + std::to_string(kRecordMax) + " characters");
    } catch (const textio::Failure& f) {
      if (f.message == textio::message::kEndOfFile) return false;
      throw read_failure(path_, static_cast<std::size_t>(line_), f.message, "");
    }
    const std::size_t end = record.find_last_not_of(" \r");
    record = record.substr(0, end == std::string_view::npos ? 0 : end + 1);
    return true;
  }

  // The position records into rows: those that take_position takes on many
  // cores, every other one by one(i) for row i, which reads it with next.
  // The records are numbered on as one by one.
  template <class One>
  void positions(std::span<poscar::Vec3> rows, const PositionRule& rule, const One& one) {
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

bool is_number(std::string_view w) {
  double d;
  return textio::list_read::to_double(w, d);
}

// The first n (at most 3) words of a record as finite numbers.
std::array<double, 3> numbers(const Records& rec, std::string_view record, std::size_t n, std::string_view what) {
  std::array<std::string_view, 3> w;
  std::size_t i = 0;
  for (std::size_t k = 0; k < n; ++k) {
    w[k] = next_word(record, i);
    if (w[k].empty()) rec.fail(too_few_values(what, k));
  }
  std::array<double, 3> out{};
  for (std::size_t k = 0; k < n; ++k) {
    if (!textio::list_read::to_double(w[k], out[k]))
      rec.fail("expected " + std::string(what) + ", found '" + std::string(w[k]) + "'");
    if (!std::isfinite(out[k])) rec.fail("the number '" + std::string(w[k]) + "' is out of range");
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
  // The vectors as written (the programs build and turn them) and in
  // Angstrom, with the scale factor or the volume applied: the first length,
  // or else the volume, that is not finite or is 0 (1 when there is none).
  auto out_of_range = [](const poscar::LatticeMatrix& M) {
    for (const auto& v : M.v)
      if (const double l = lattice::length(v); !std::isfinite(l) || l == 0.0) return l;
    const double det = lattice::determinant(M);
    return !std::isfinite(det) || det == 0.0 ? det : 1.0;
  };
  double bad = out_of_range(L);
  if (bad == 1.0) {
    const double f = lattice::length_factor(scale, L);
    poscar::LatticeMatrix S;
    for (int k = 0; k < 3; ++k) S.v[k] = lattice::scaled(L.v[k], f);
    bad = out_of_range(S);
  }
  if (!std::isfinite(bad))
    return "the lattice vectors are too long: their lengths or the volume they span overflow a double";
  if (bad == 0.0) return "the lattice vectors are too short: their lengths or the volume they span underflow a double";
  return {};
}

std::string position_fault(const poscar::Vec3& p, std::size_t atom) {
  for (double x : p)
    if (!(std::fabs(x) <= kCoordMax)) return "the position of atom " + std::to_string(atom) + " lies far outside the cell";
  return {};
}

std::string species_fault(std::string_view name) {
  const std::string_view element = name.substr(0, name.find_first_of("_/"));
  if (element.empty() || element.size() > 4) return "the species name '" + std::string(name) + "' is not an element symbol";
  return {};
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

std::string too_few_values(std::string_view what, std::size_t found) {
  return "expected " + std::string(what) + ", found " + std::to_string(found) + " value(s)";
}

std::string atom_coordinates(std::size_t atom) { return "the three coordinates of atom " + std::to_string(atom); }

InputError read_failure(const std::string& file, std::size_t line, int message, std::string_view what) {
  const int at = static_cast<int>(line);
  if (message == textio::message::kEndOfFile && !what.empty())
    return InputError(file, at, "the file ends before " + std::string(what));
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
  for (std::string_view r; rec.next_or_end(r);) out.emplace_back(r);
  return out;
}

poscar::Cell read_cell(int unit, const std::string& path) {
  Records rec(unit, path);
  poscar::Cell c;

  // Record 1: the name is the title's first word, as the other programs take it.
  const std::string_view t = after_blanks(rec.next("the title record"));
  c.name = std::string(t.substr(0, t.find_first_of(" \t,/")));

  c.scale = numbers(rec, rec.next("the scale factor"), 1, "the scale factor")[0];
  if (c.scale == 0.0) rec.fail("the scale factor is 0");

  static constexpr std::string_view kVectors[3] = {"the three components of lattice vector 1",
                                                   "the three components of lattice vector 2",
                                                   "the three components of lattice vector 3"};
  for (int k = 0; k < 3; ++k) c.L.v[k] = numbers(rec, rec.next(kVectors[k]), 3, kVectors[k]);
  if (std::string fault = lattice_fault(c.scale, c.L); !fault.empty()) rec.fail(fault);

  // Records 6 and 7: species names and counts.
  const std::string_view names = rec.next("the species record");
  std::size_t i = 0;
  const std::string_view first = next_word(names, i);
  if (first.empty()) rec.fail("expected the species names, found an empty record");
  if (is_number(first))
    rec.fail("expected the species names, found the number '" + std::string(first) +
             "' (a file without species record?)");
  for (std::string_view n = first; !n.empty(); n = next_word(names, i)) {
    if (std::string why = species_fault(n); !why.empty()) rec.fail(why);
    c.species.emplace_back(n.substr(0, n.find_first_of("_/")));  // Mo_pv or Mo/hash: the element
  }
  const std::string_view counts = rec.next("the counts record");
  if (const std::size_t given = word_count(counts); given != c.species.size())
    rec.fail("expected " + std::to_string(c.species.size()) + " atom count(s), one per species, found " +
             std::to_string(given) + " value(s)");
  long long total = 0;
  i = 0;
  c.counts.reserve(c.species.size());
  for (std::string_view w = next_word(counts, i); !w.empty(); w = next_word(counts, i)) {
    std::int32_t n = 0;
    if (!textio::list_read::to_integer(w, n) || n <= 0)
      rec.fail("expected a positive atom count, found '" + std::string(w) + "'");
    c.counts.push_back(n);
    total += n;
  }
  if (total > 1000000) rec.fail("more than 1000000 atoms in the cell");

  // Record 8: the coordinate mode, after an optional selective-dynamics record.
  std::string_view mode = rec.next("the coordinate mode record");
  if (lattice::is_selective(mode)) mode = rec.next("the coordinate mode record");
  i = 0;
  if (const std::string_view w = next_word(mode, i); !w.empty() && is_number(w))
    rec.fail("expected the coordinate mode (Direct or Cartesian), found the number '" + std::string(w) + "'");
  const bool cartesian = lattice::is_cartesian(mode);
  const lattice::LatticeMatrix inv = lattice::inverse(c.L);

  // The common records on many cores; any other one through the one-record
  // path, which takes it or says what is wrong with it.
  c.frac.resize(static_cast<std::size_t>(total));
  rec.positions(c.frac, {cartesian, inv}, [&](std::size_t a) {
    const std::string what = atom_coordinates(a + 1);
    poscar::Vec3 p = numbers(rec, rec.next(what), 3, what);
    if (cartesian) p = lattice::to_fractional(p, inv);
    if (std::string why = position_fault(p, a + 1); !why.empty()) rec.fail(why);
    c.frac[a] = p;
  });
  return c;
}

tranfile::TransformationMatrix read_matrix(int unit, const std::string& path) {
  Records rec(unit, path);
  tranfile::TransformationMatrix m;
  const std::string_view header = rec.next("the header record");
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
