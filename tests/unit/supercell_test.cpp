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
      {"number and more", "0.5 0.25 0.125x", "expected the three coordinates of atom @, found '0.125x'"},
      {"exponent without digits", "0.5 0.25 1e", "expected the three coordinates of atom @, found '1e'"},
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

// The records before the positions: each defect reported with its line in
// the reader's words. Values are counted before any is judged, so a record
// short of values says so whatever its words are.
TEST_F(CellRecords, EachRecordBeforeThePositionsIsRefusedInItsWords) {
  const std::vector<std::string> good = {"X cell", "1.0", " 3.0 0.0 0.0", " 0.0 3.0 0.0", " 0.0 0.0 20.0", "C", "2",
                                         "Direct", "0 0 0.5", "0.5 0.5 0.5"};
  // The first n records of the good cell with record k (from 1) replaced.
  const auto cell = [&](std::size_t k, const std::string& record, std::size_t n = 10) {
    std::string content;
    for (std::size_t i = 1; i <= n; ++i) content += (i == k ? record : good[i - 1]) + "\n";
    return content;
  };
  const struct {
    std::string content;
    const char* report;  // after "cell.vasp, "
  } rows[] = {
      {"", "line 1: the file ends before the title record"},
      {cell(0, "", 1), "line 2: the file ends before the scale factor"},
      {cell(1, std::string(4097, 'T')), "line 1: the record is longer than 4096 characters"},
      {cell(2, "abc"), "line 2: expected the scale factor, found 'abc'"},
      {cell(2, "  "), "line 2: expected the scale factor, found 0 value(s)"},
      {cell(2, "0"), "line 2: the scale factor is 0"},
      {cell(2, "1e999"), "line 2: the number '1e999' is out of range"},
      {cell(0, "", 3), "line 4: the file ends before the three components of lattice vector 2"},
      {cell(3, "3.0 0.0 zz"), "line 3: expected the three components of lattice vector 1, found 'zz'"},
      {cell(4, "0.0 3.0"), "line 4: expected the three components of lattice vector 2, found 2 value(s)"},
      {cell(5, "zz 0"), "line 5: expected the three components of lattice vector 3, found 2 value(s)"},
      {cell(5, "0 0 0"), "line 5: the three lattice vectors lie in one plane"},
      {cell(6, " "), "line 6: expected the species names, found an empty record"},
      {cell(6, "3 C"), "line 6: expected the species names, found the number '3' (a file without species record?)"},
      {cell(6, "C Hydro"), "line 6: the species name 'Hydro' is not an element symbol"},
      {cell(6, "C _pv"), "line 6: the species name '_pv' is not an element symbol"},
      {cell(0, "", 6), "line 7: the file ends before the counts record"},
      {cell(7, "2 1"), "line 7: expected 1 atom count(s), one per species, found 2 value(s)"},
      {cell(7, "x"), "line 7: expected a positive atom count, found 'x'"},
      {cell(7, "0"), "line 7: expected a positive atom count, found '0'"},
      {cell(8, "2"), "line 8: expected the coordinate mode (Direct or Cartesian), found the number '2'"},
      {cell(8, "Selective dynamics", 8), "line 9: the file ends before the coordinate mode record"},
      {cell(0, "", 9), "line 10: the file ends before the three coordinates of atom 2"},
  };
  for (const auto& r : rows) {
    poscar::Cell c;
    EXPECT_EQ(read(r.content, c), std::string("cell.vasp, ") + r.report) << unit_support::shown(r.content);
  }
  for (const char* missing : {"no-cell.vasp", "."}) {
    try {
      cell_file::read_cell(21, missing);
      ADD_FAILURE() << missing;
    } catch (const cell_file::InputError& e) {
      EXPECT_EQ(e.what(), std::string(missing) + (missing[0] == '.' ? ": is a directory, not a file" : ": no such file"));
    }
  }
}

// What a cell read holds: the title's first word, the element of each
// species name, the counts.
TEST_F(CellRecords, TheNameSpeciesAndCountsAreTheRecordsWords) {
  poscar::Cell c;
  ASSERT_EQ(read("  Mo/S2,x monolayer\n1.0\n3 0 0\n0 3 0\n0 0 20\n Mo_pv\tS/abc ,\n 1 , 2\r\nSelective\nCartesian\n"
                 "0 0 10\n1.5 0 10\n0 1.5 10 T T F\n",
                 c),
            "");
  EXPECT_EQ(c.name, "Mo");
  EXPECT_EQ(c.species, (std::vector<std::string>{"Mo", "S"}));
  EXPECT_EQ(c.counts, (std::vector<std::int32_t>{1, 2}));
  ASSERT_EQ(c.frac.size(), 3u);
  EXPECT_EQ(c.frac[1], (Vec3{0.5, 0.0, 0.5}));
  EXPECT_EQ(c.frac[2], (Vec3{0.0, 0.5, 0.5}));
}

}  // namespace
