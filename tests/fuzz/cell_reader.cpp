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
// together build a supercell of |det| times the atoms.
#include <cmath>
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

bool read_cell(const std::string& path, cell_file::Cell& c) {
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

  cell_file::Cell c;
  cellgrow::Matrix m;
  bool have_cell = read_cell(cell_path, c);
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
