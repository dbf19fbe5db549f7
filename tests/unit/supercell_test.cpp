// cellgrow's supercells near the cell's faces: positions whose fractional
// parts reach 1 in floating point, and written values whose F16.12 text
// would read 1, both land on 0 so that no atom is lost or doubled.
#include <gtest/gtest.h>

#include <algorithm>  // replace
#include <charconv>   // from_chars: the value a record's text stands for
#include <string>
#include <vector>

#include "cell_file.h"
#include "supercell.h"
#include "support.h"

namespace {

using cellgrow::Matrix;
using poscar::Vec3;

const Matrix kIdentity{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
const Matrix kDouble{{{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};

TEST(SupercellImages, FractionalPartsThatRoundUpToOneWrapToZero) {
  // -1e-17 lies below 0 by less than half an ulp of 1: r - floor(r) is 1.
  const struct {
    const char* what;
    Vec3 position;
    Matrix m;
    std::vector<Vec3> expected;
  } rows[] = {
      {"just below 0 along x", {-1e-17, 0.25, 0.5}, kIdentity, {{0.0, 0.25, 0.5}}},
      {"just below 0 along z", {0.5, 0.5, -1e-17}, kIdentity, {{0.5, 0.5, 0.0}}},
      {"just below 0, two cells", {-1e-17, 0.0, 0.0}, kDouble, {{0.0, 0.0, 0.0}, {0.5, 0.0, 0.0}}},
      {"just below 0 along y, two cells", {0.0, -1e-17, 0.0}, kDouble, {{0.0, 0.0, 0.0}, {0.5, 0.0, 0.0}}},
  };
  for (const auto& r : rows) {
    const poscar::Table got = cellgrow::images(std::vector<Vec3>{r.position}, r.m);
    EXPECT_EQ(std::vector<Vec3>(got.begin(), got.end()), r.expected) << r.what;
  }
}

class SupercellRecords : public unit_support::TextLayer {};

// The coordinates along vector 3 are kept as read only when the matrix
// keeps vector 3 (row 3 and column 3 both 0 0 1); any other matrix gives
// them from the supercell's own vectors.
TEST(SupercellBuild, VectorThreeKeptOnlyWhenRowAndColumnThreeAreUnit) {
  cellgrow::Cell cell;
  cell.L.v = {{{2.46, 0.0, 0.0}, {0.0, 4.26, 0.0}, {0.0, 0.0, 20.0}}};
  cell.species = {"C"};
  cell.counts = {1};
  cell.frac.push_back({0.5, 0.0, 0.25});
  const struct {
    const char* what;
    Matrix m;
    double z;
  } rows[] = {
      {"identity: kept as read", kIdentity, 0.25},
      {"column 3 of row 1 set: vector 1 leans along vector 3", {{{{1, 0, 1}, {0, 1, 0}, {0, 0, 1}}}}, 0.75},
      {"column 3 of row 2 set", {{{{1, 0, 0}, {0, 1, 1}, {0, 0, 1}}}}, 0.25},
      {"row 3 leans along vector 1", {{{{1, 0, 0}, {0, 1, 0}, {1, 0, 1}}}}, 0.25},
  };
  for (const auto& r : rows) {
    const cellgrow::Supercell s = cellgrow::build(cell, r.m, true);
    ASSERT_EQ(s.frac.size(), 1u) << r.what;
    EXPECT_DOUBLE_EQ(s.frac[0][2], r.z) << r.what;
  }
}

TEST_F(SupercellRecords, PositionsThatWouldReadOneAreWrittenAsZero) {
  cellgrow::Supercell s;
  s.title = "t";
  s.L.v = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
  s.species = {"C"};
  s.counts = {4};
  s.frac = {{0.9999999999996, 0.5, 0.25},     // F16.12 would read 1.000000000000
            {0.9999999999994, 0.0, 0.75},     // reads 0.999999999999: kept
            {-1e-20, 0.125, 1.0},             // below 0 and exactly 1
            {0.3, 1.0 - 1e-16, 0.0}};
  textio::open_unit(21, "out.vasp");
  textio::rewind_unit(21);
  cellgrow::write_supercell(21, s);
  textio::close_all_units();
  std::string text = file_text("out.vasp");
  std::string positions = text.substr(text.find("Direct\n") + 7);
  EXPECT_EQ(positions,
            "  0.000000000000  0.500000000000  0.250000000000\n"
            "  0.999999999999  0.000000000000  0.750000000000\n"
            "  0.000000000000  0.125000000000  0.000000000000\n"
            "  0.300000000000  0.000000000000  0.000000000000\n");
}

// ---- the cell reader on long cells ------------------------------------------

class CellRecords : public unit_support::TextLayer {
 protected:
  static constexpr std::size_t kAtoms = 40000;  // enough for every thread to take a share

  // Position record i: three numbers whose text differs from row to row.
  static std::string position(std::size_t i) {
    return "  0." + std::to_string(100000 + i * 7919 % 90000) + "  0.25" + std::to_string(i % 10) + "  " +
           std::to_string(i % 3) + ".5";
  }
  static std::string header(const char* mode) {
    return "X cell\n1.0\n 3.0 0.0 0.0\n 0.0 3.0 0.0\n 0.0 0.0 20.0\nC\n" + std::to_string(kAtoms) + "\n" + mode + "\n";
  }
  // The cell read from content; the report when the reader refuses it.
  std::string read(const std::string& content, poscar::Cell& c) {
    put_file("cell.vasp", content);
    try {
      c = cell_file::read_cell(21, "cell.vasp");
    } catch (const cell_file::InputError& e) {
      return e.what();
    }
    return "";
  }
};

// Records the threads take and records they leave to the one-record path
// (longer than a few thousand characters, here every seventh: the same
// numbers with a tail of blanks) give the same positions, Direct or
// Cartesian; commas and tabs separate as blanks do.
TEST_F(CellRecords, LongRecordsAndShortOnesGiveTheSamePositions) {
  for (const char* mode : {"Direct", "Cartesian"}) {
    std::string shorts = header(mode), longs = header(mode);
    for (std::size_t i = 0; i < kAtoms; ++i) {
      std::string p = position(i);
      if (i % 5 == 1) std::replace(p.begin(), p.end(), ' ', i % 2 ? ',' : '\t');
      shorts += p + "\n";
      longs += p + (i % 7 == 3 ? std::string(4060, ' ') + "T\n" : "\n");
    }
    poscar::Cell a, b;
    ASSERT_EQ(read(shorts, a), "") << mode;
    ASSERT_EQ(read(longs, b), "") << mode;
    ASSERT_EQ(a.frac.size(), kAtoms);
    ASSERT_EQ(b.frac.size(), kAtoms);
    for (std::size_t i = 0; i < kAtoms; ++i)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(a.frac[i][k], b.frac[i][k]) << mode << ", atom " << i + 1;
    if (std::string(mode) == "Direct") {
      double x = 0;
      const std::string text = position(12345).substr(2, position(12345).find(' ', 2) - 2);
      std::from_chars(text.data(), text.data() + text.size(), x);
      EXPECT_EQ(a.frac[12345][0], x);
    }
  }
}

// A record the reader refuses, anywhere in a long cell: the report names
// its line and what is wrong, as for a short cell.
TEST_F(CellRecords, ARefusedRecordIsReportedWithItsLine) {
  const struct {
    const char* name;
    std::string record;
    const char* what;  // after "cell.vasp, line N: "
  } defects[] = {
      {"bad number", "0.5 abc 0.25", "expected the three coordinates of atom @, found 'abc'"},
      {"two values", "0.5 0.25", "expected the three coordinates of atom @, found 2 value(s)"},
      {"far outside", "0.5 2e6 0.25", "the position of atom @ lies far outside the cell"},
      {"too long", "0.5 0.25 0.125" + std::string(4100, ' ') + "x", "the record is longer than 4096 characters"},
  };
  for (const auto& d : defects) {
    for (std::size_t at : {std::size_t{0}, kAtoms / 2 + 3, kAtoms - 1}) {
      std::string content = header("Direct");
      for (std::size_t i = 0; i < kAtoms; ++i) content += (i == at ? d.record : position(i)) + "\n";
      poscar::Cell c;
      std::string what = d.what;
      const auto mark = what.find('@');
      if (mark != std::string::npos) what.replace(mark, 1, std::to_string(at + 1));
      EXPECT_EQ(read(content, c), "cell.vasp, line " + std::to_string(at + 9) + ": " + what) << d.name << " at atom " << at + 1;
    }
  }
  std::string cut = header("Direct");
  for (std::size_t i = 0; i + 1 < kAtoms; ++i) cut += position(i) + "\n";
  poscar::Cell c;
  EXPECT_EQ(read(cut, c), "cell.vasp, line " + std::to_string(kAtoms + 8) + ": the file ends before the three coordinates of atom " +
                              std::to_string(kAtoms));
}

}  // namespace
