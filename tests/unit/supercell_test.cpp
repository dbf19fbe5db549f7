// cellgrow's supercells near the cell's faces: positions whose fractional
// parts reach 1 in floating point, and written values whose F16.12 text
// would read 1, both land on 0 so that no atom is lost or doubled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    std::vector<Vec3> got = cellgrow::images({r.position}, r.m);
    EXPECT_EQ(got, r.expected) << r.what;
  }
}

class SupercellRecords : public unit_support::TextLayer {};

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

}  // namespace
