// Faults that the fuzz targets found, each kept as a named case of the
// normal test suite (the inputs themselves stay in corpus/<target>/regress_*).
#include <gtest/gtest.h>
#include <sys/mman.h>  // memfd_create
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "edit.h"
#include "failure.h"
#include "poscar.h"
#include "textio.h"
#include "units.h"

namespace {

// The exact decimal value of the double nearest 1e308 (309 digits).
const std::string kDigits1e308 = "100000000000000001097906362944045541740492309677311846336810682903157585404911491537163328978494688899061249669721172515611590283743140088328307009198146046031271664502933027185697489699588559043338384466165001178426897626212945177628091195786707458122783970171784415105291802893207873272974885715430223118336";

// Fw.d with more decimals than a fixed-size text buffer held: the value
// 1e308 with 300 decimals is 309 digits, the point and 300 zeros (610
// characters). It used to read past the rendered text and throw.
TEST(FuzzRegression, FixedWithManyDecimalsOfAHugeValue) {
  std::string out;
  textio::edit::fixed(out, 1e308, 700, 300);
  EXPECT_EQ(out, std::string(700 - 610, ' ') + kDigits1e308 + "." + std::string(300, '0'));
  out.clear();
  textio::edit::fixed(out, 1e308, 4, 300);  // the input the fuzzer found: F4.300
  EXPECT_EQ(out, "****");
  out.clear();
  textio::edit::fixed(out, -2.5, 250, 200);
  EXPECT_EQ(out, std::string(250 - 203, ' ') + "-2." + "5" + std::string(199, '0'));
}

// A lattice or position record whose value is infinite or not a number: the
// widening of a field for wide values used to take the length of a finite
// text and throw. Each field is F16.12: "Infinity" and "NaN" right-justified.
TEST(FuzzRegression, VectorRecordWithValuesThatAreNotFinite) {
  textio::set_failure_throws(true);
  int console = ::memfd_create("console", 0);
  ASSERT_GE(console, 0);
  textio::units::reset(console, console);
  char dir[] = "/tmp/fuzz-regression-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/POSCAR";
  textio::open_unit(20, path);
  textio::rewind_unit(20);
  const double inf = std::numeric_limits<double>::infinity();
  poscar::write_vector(20, 0.0f, 0.0f, inf);
  poscar::write_vector(20, poscar::Vec3{-inf, std::nan(""), 1000.0});
  textio::units::close_all(true);
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[512];
  std::size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, k);
  std::fclose(f);
  EXPECT_EQ(text,
            "  0.000000000000  0.000000000000        Infinity\n"
            "       -Infinity             NaN 1000.000000000000\n");
  std::remove(path.c_str());
  ::rmdir(dir);
  textio::units::reset(0, 1);
  ::close(console);
}

}  // namespace
