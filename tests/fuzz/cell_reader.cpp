// cellgrow's two readers on any bytes: a POSCAR unit cell (read_cell) and a
// matrix file (read_matrix). The first byte gives the length of the matrix
// file's text (mod 128, at most what is left), taken from the end of the
// input; the bytes between are the cell file.
//
// Properties: each read either returns a value that keeps the readers'
// promises or throws an InputError naming the file (its path first); no
// other exception, crash or sanitizer report. A cell holds as many species
// as counts, every count positive, as many positions as the counts add up
// to (at most 10^6), a finite non-zero scale, a lattice of finite vectors
// that do not lie in one plane and coordinates finite and within 10^6; a
// matrix holds entries of at most 100000 in size. A cell and a matrix read
// together build a supercell of |det| times the atoms. The same cell with its
// records padded with blanks past what the threads take reads alike.
#include <algorithm>  // count
#include <cmath>
#include <cstring>    // memcmp
#include <cstdint>
#include <string>

#include "cell_file.h"
#include "fuzz_support.h"
#include "lattice.h"
#include "supercell.h"

namespace {

// Keeps the builds small: the reader's own bound on atoms is 10^6.
constexpr std::int64_t kBuildAtomsMax = 4096;

void expect_named(const cell_file::InputError& e, const std::string& path) {
  std::string_view what = e.what();
  FUZZ_CHECK(what.substr(0, path.size()) == path);
  FUZZ_CHECK(what.size() > path.size() + 2);
  FUZZ_CHECK(what[path.size()] == ',' || what[path.size()] == ':');
}

bool read_cell(const std::string& path, poscar::Cell& c) {
  try {
    c = cell_file::read_cell(17, path);
  } catch (const cell_file::InputError& e) {
    expect_named(e, path);
    return false;
  }
  FUZZ_CHECK(!c.species.empty());
  FUZZ_CHECK(c.species.size() == c.counts.size());
  std::int64_t total = 0;
  for (auto n : c.counts) {
    FUZZ_CHECK(n > 0);
    total += n;
  }
  for (const auto& s : c.species) FUZZ_CHECK(!s.empty() && s.size() <= 4);
  FUZZ_CHECK(total <= 1000000);
  FUZZ_CHECK(static_cast<std::int64_t>(c.frac.size()) == total);
  FUZZ_CHECK(std::isfinite(c.scale) && c.scale != 0.0);
  for (const auto& v : c.L.v)
    for (double x : v) FUZZ_CHECK(std::isfinite(x));
  double det = lattice::determinant(c.L);
  FUZZ_CHECK(std::isfinite(det) && det != 0.0);
  for (const auto& p : c.frac)
    for (double x : p) FUZZ_CHECK(std::isfinite(x) && std::fabs(x) <= 1.0e6);
  return true;
}

// The cell file with every record of up to 4000 characters padded with
// blanks to 4050 (before a carriage return that ends it): the records that
// the reader's threads take become records they leave to its one-record
// path, which drops trailing blanks. Reading either must give the same.
std::string padded(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t nl = text.find('\n', from);
    const bool has_nl = nl != std::string_view::npos;
    if (!has_nl) nl = text.size();
    std::string_view line = text.substr(from, nl - from);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.remove_suffix(1);
    out += line;
    if (line.size() <= 4000) out.append(4050 - line.size(), ' ');
    if (cr) out += '\r';
    if (has_nl) out += '\n';
    from = nl + 1;
  }
  return out;
}

// What read_cell gave: the report after the file's name, or the cell.
std::string outcome(const std::string& path, int unit, poscar::Cell& c) {
  try {
    c = cell_file::read_cell(unit, path);
  } catch (const cell_file::InputError& e) {
    return std::string(e.what()).substr(path.size());
  }
  return "";
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same_cells(const poscar::Cell& a, const poscar::Cell& b) {
  FUZZ_CHECK(a.name == b.name && a.species == b.species && a.counts == b.counts);
  FUZZ_CHECK(same_bits(a.scale, b.scale));
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) FUZZ_CHECK(same_bits(a.L.v[k][j], b.L.v[k][j]));
  FUZZ_CHECK(a.frac.size() == b.frac.size());
  for (std::size_t i = 0; i < a.frac.size(); ++i)
    for (int j = 0; j < 3; ++j) FUZZ_CHECK(same_bits(a.frac[i][j], b.frac[i][j]));
}

bool read_matrix(const std::string& path, cellgrow::Matrix& m) {
  try {
    m = cell_file::read_matrix(18, path);
  } catch (const cell_file::InputError& e) {
    expect_named(e, path);
    return false;
  }
  for (const auto& row : m.m)
    for (auto v : row) FUZZ_CHECK(v >= -100000 && v <= 100000);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  std::size_t matrix_len = in.byte() % 128;
  std::string_view rest = in.rest();
  if (matrix_len > rest.size()) matrix_len = rest.size();
  fuzz::fresh_text_layer(fuzz::dev_null(), fuzz::dev_null());
  std::string cell_path = fuzz::put_file("cell.vasp", rest.substr(0, rest.size() - matrix_len));
  std::string matrix_path = fuzz::put_file("TRAN_A1", rest.substr(rest.size() - matrix_len));

  poscar::Cell c;
  cellgrow::Matrix m;
  bool have_cell = read_cell(cell_path, c);
  const std::string_view cell_text = rest.substr(0, rest.size() - matrix_len);
  if (std::count(cell_text.begin(), cell_text.end(), '\n') <= 300) {
    const std::string long_path = fuzz::put_file("long.vasp", padded(cell_text));
    poscar::Cell a, b;
    const std::string short_report = outcome(cell_path, 19, a), long_report = outcome(long_path, 20, b);
    FUZZ_CHECK(short_report == long_report);
    if (short_report.empty()) expect_same_cells(a, b);
  }
  bool have_matrix = read_matrix(matrix_path, m);
  if (have_cell && have_matrix && cellgrow::determinant(m) != 0) {
    std::int64_t cells = cellgrow::cell_count(m);
    if (cells <= kBuildAtomsMax && static_cast<std::int64_t>(c.frac.size()) * cells <= kBuildAtomsMax) {
      cellgrow::Supercell s = cellgrow::build(c, m, false);
      FUZZ_CHECK(s.frac.size() == c.frac.size() * static_cast<std::size_t>(cells));
      FUZZ_CHECK(s.counts.size() == c.counts.size());
      for (std::size_t k = 0; k < s.counts.size(); ++k)
        FUZZ_CHECK(s.counts[k] == c.counts[k] * static_cast<std::int32_t>(cells));
    }
  }
  textio::units::reset(fuzz::dev_null(), fuzz::dev_null());
  return 0;
}
