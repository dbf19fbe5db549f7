// The two shared file formats: matrix files TRAN_A<n> / TRAN_B<n>, and the
// POSCAR records that are read and written.
#include <gtest/gtest.h>

#include <array>
#include <cmath>   // sqrt
#include <random>  // mt19937_64
#include <string>
#include <vector>

#include "poscar.h"
#include "support.h"
#include "tranfile.h"

namespace {

namespace fs = std::filesystem;

// ---- matrix files --------------------------------------------------------------

class MatrixFile : public unit_support::TextLayer {};

// Builds each name from a side letter and a counter and checks both fields. Each field is 12
// characters wide and padded with blanks. NAME also starts with a blank, so counter 100 on side A
// gives one blank, nine characters and two blanks.
TEST_F(MatrixFile, NamesFromTheCounter) {
  using enum tranfile::Side;
  // The semicolon in the expected texts marks where a field ends, so a missing or extra trailing
  // blank makes the comparison fail and shows in the message.
  const struct {
    tranfile::Side side;
    std::int32_t counter;
    const char* form;
    const char* name;
  } rows[] = {
      {A, 1, "1           ;", " TRAN_A1    ;"},   {A, 9, "9           ;", " TRAN_A9    ;"},
      {A, 10, "10          ;", " TRAN_A10   ;"}, {B, 12, "12          ;", " TRAN_B12   ;"},
      {A, 100, "100         ;", " TRAN_A100  ;"}, {B, 999, "999         ;", " TRAN_B999  ;"},
      // the fields keep no trace of a longer earlier name
      {A, 2, "2           ;", " TRAN_A2    ;"},
  };
  tranfile::MatrixFileName n;  // one pair of fields for the whole run
  // The order of the rows matters: counter 2 comes after 999, so digits left over from the longer
  // name would show up in the last row.
  for (const auto& r : rows) {
    tranfile::build_matrix_file_name(n, r.side, r.counter);
    EXPECT_EQ(n.FORM + ';', r.form) << r.counter;
    EXPECT_EQ(n.NAME + ';', r.name) << r.counter;
  }
}

// Side A writes through unit 19 and side B through unit 20, so the two files of a match can be
// open together. The matrices include negative and two-digit entries to show right alignment in
// four columns.
TEST_F(MatrixFile, FourRecordsOnTheChannelOfThePrefix) {
  tranfile::MatrixFileName n;
  tranfile::TransformationMatrix id{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  tranfile::TransformationMatrix b{{{{-3, -2, 0}, {10, 4, 0}, {0, 0, 1}}}};
  tranfile::build_matrix_file_name(n, tranfile::Side::A, 1);
  tranfile::write_matrix_file(n, tranfile::Side::A, id);
  EXPECT_EQ(textio::units::file_name(19), path("TRAN_A1"));
  tranfile::build_matrix_file_name(n, tranfile::Side::B, 1);
  tranfile::write_matrix_file(n, tranfile::Side::B, b);
  EXPECT_EQ(textio::units::file_name(20), path("TRAN_B1"));
  // Opening the B file must leave unit 19 attached to the A file.
  EXPECT_EQ(textio::units::file_name(19), path("TRAN_A1"));
  // The units are closed before the files are read back, so that the comparison sees finished
  // files.
  textio::units::close_all(true);

  const std::string a1 = file_text("TRAN_A1");
  EXPECT_EQ(a1,
            "# TRANSFORMATION  MATRIX\n"
            "   1   0   0\n"
            "   0   1   0\n"
            "   0   0   1\n");
  // The header takes 25 bytes with its newline and each row 3 * 4 + 1 = 13, so the file has 25 + 3
  // * 13 = 64.
  EXPECT_EQ(a1.size(), 64u);
  EXPECT_EQ(file_text("TRAN_B1"),
            "# TRANSFORMATION  MATRIX\n"
            "  -3  -2   0\n"
            "  10   4   0\n"
            "   0   0   1\n");
  // Writing matrix files must print nothing on the console.
  EXPECT_EQ(console(), "");
}

// The earlier file holds 5013 bytes and the new one far fewer. If the old content were only
// overwritten from the start, its tail would remain and the comparison would fail.
TEST_F(MatrixFile, AnExistingLongerFileIsReplacedCompletely) {
  put_file("TRAN_B3", std::string(5000, 'z') + "\nold\nrecords\n");
  tranfile::MatrixFileName n;
  tranfile::build_matrix_file_name(n, tranfile::Side::B, 3);
  tranfile::write_matrix_file(n, tranfile::Side::B, {{{{2, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}});
  textio::units::close_all(true);
  EXPECT_EQ(file_text("TRAN_B3"),
            "# TRANSFORMATION  MATRIX\n"
            "   2   1   0\n"
            "  -1   1   0\n"
            "   0   0   1\n");
}

// All three files go through unit 19, so opening the file for counter k + 1 has to finish the one
// for counter k. The sizes of the first two are therefore checked while the third is still open.
TEST_F(MatrixFile, TheNextMatchClosesTheEarlierFile) {
  tranfile::MatrixFileName n;
  tranfile::TransformationMatrix m{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  for (std::int32_t k = 1; k <= 3; ++k) {
    tranfile::build_matrix_file_name(n, tranfile::Side::A, k);
    tranfile::write_matrix_file(n, tranfile::Side::A, m);
  }
  // the first two are complete before the program ends
  EXPECT_EQ(fs::file_size("TRAN_A1"), 64u);
  EXPECT_EQ(fs::file_size("TRAN_A2"), 64u);
  // The third file has no successor to close it, so its size is checked only after this call.
  textio::units::close_all(true);
  EXPECT_EQ(fs::file_size("TRAN_A3"), 64u);
}

// Covers the plain name without padding and its parser. The parser must match the whole name, with
// exact case, and accept one to nine digits.
TEST(MatrixFileName, MadeAndParsed) {
  using enum tranfile::Side;
  EXPECT_EQ(tranfile::file_name(A, 1), "TRAN_A1");
  EXPECT_EQ(tranfile::file_name(B, 123456789), "TRAN_B123456789");
  // The limit is on the number of digits, not on the value: 1234567890 would fit a 32-bit int and
  // is still refused. Leading zeros are accepted, so TRAN_A007 parses to 7 although file_name
  // would write 7 without them.
  const struct {
    const char* name;
    bool is_matrix;
    tranfile::Side side;
    int n;
  } rows[] = {
      {"TRAN_A1", true, A, 1},          {"TRAN_B12", true, B, 12},  {"TRAN_A007", true, A, 7},
      {"TRAN_B999999999", true, B, 999999999},
      {"TRAN_A", false, A, 0},          // no digits
      {"TRAN_A1234567890", false, A, 0},  // ten digits
      {"TRAN_C1", false, A, 0},         {"TRAN_A1x", false, A, 0}, {"xTRAN_A1", false, A, 0},
      {"TRAN_A-1", false, A, 0},        {"tran_a1", false, A, 0},  {"TRAN_A 1", false, A, 0},
  };
  for (const auto& r : rows) {
    const auto f = tranfile::parse_file_name(r.name);
    // An ASSERT ends the test on a mismatch, so the code below never reads a result that disagrees
    // with the table.
    ASSERT_EQ(f.has_value(), r.is_matrix) << r.name;
    // For refused names the side and number in the table are only fillers and are not compared.
    if (!f) continue;
    EXPECT_EQ(f->side, r.side) << r.name;
    EXPECT_EQ(f->n, r.n) << r.name;
  }
}

// One width serves the whole matrix: the longest entry plus a blank, but at least four. So -999
// gives fields of five columns and 10000 gives six, for the zeros as well.
TEST_F(MatrixFile, EntriesWiderThanThreeCharactersWidenEveryField) {
  const struct {
    tranfile::TransformationMatrix m;
    const char* text;
  } rows[] = {
      {{{{{-99, 999, 0}, {0, 1, 0}, {0, 0, 1}}}},  // three characters: I4 still
       "# TRANSFORMATION  MATRIX\n"
       " -99 999   0\n"
       "   0   1   0\n"
       "   0   0   1\n"},
      {{{{{-999, 3, 0}, {7, 1, 0}, {0, 0, 1}}}},  // a blank before the widest entry
       "# TRANSFORMATION  MATRIX\n"
       " -999    3    0\n"
       "    7    1    0\n"
       "    0    0    1\n"},
      {{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 10000}}}},  // any row, any column
       "# TRANSFORMATION  MATRIX\n"
       "     1     0     0\n"
       "     0     1     0\n"
       "     0     0 10000\n"},
  };
  for (const auto& r : rows) {
    // write_matrix takes a unit number and leaves opening to the caller, unlike write_matrix_file,
    // which is given a name and a side.
    textio::open_unit(21, "M");
    textio::rewind_unit(21);
    tranfile::write_matrix(21, r.m);
    textio::units::close_all(true);
    EXPECT_EQ(file_text("M"), r.text);
  }
}

// Each console line joins row i of the first matrix, a bar and row i of the second, with no header
// record.
TEST_F(MatrixFile, SideBySideRows) {
  tranfile::TransformationMatrix a{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  tranfile::TransformationMatrix b{{{{-3, -2, 0}, {2, 1, 0}, {0, 0, 1}}}};
  tranfile::print_side_by_side(a, b);
  EXPECT_EQ(console(),
            "   1   0   0|  -3  -2   0\n"
            "   0   1   0|   2   1   0\n"
            "   0   0   1|   0   0   1\n");
}

// ---- POSCAR records ----------------------------------------------------------------

class Poscar : public unit_support::TextLayer {
 protected:
  // This override replaces the base SetUp, so it has to call it explicitly. Unit 20 is then open
  // on POSCAR before each test body starts.
  void SetUp() override {
    TextLayer::SetUp();
    textio::open_unit(20, "POSCAR");
    textio::rewind_unit(20);
  }
  // Closes every unit before reading, so it belongs after the last write of a test. The newline
  // that ends each record appears as a bar in the returned text.
  std::string written() {
    textio::units::close_all(true);
    return unit_support::shown(file_text("POSCAR"));
  }
};

// A title is the first six characters of each of the two names, blanks included: "Graphene"
// becomes "Graphe" and "C" keeps five blanks. The second name thus always starts in column 7.
TEST_F(Poscar, TitleScaleAndModeRecords) {
  poscar::write_title(20, "MoS2    ", "Graphene");
  poscar::write_title(20, "C       ", "BN      ");
  poscar::write_scale(20);
  poscar::write_mode(20);
  EXPECT_EQ(written(), "MoS2  Graphe|C     BN    |  1.00000000|  Direct|");
}

// Names and counts share one grid: the first entry ends in column 4 and each later one six columns
// further on. A count therefore ends below the second character of its species name, as long as it
// has at most four digits.
TEST_F(Poscar, SpeciesAndCountsRecords) {
  const std::vector<std::string> three{"Mo", "S ", "C "};
  const std::vector<std::string> four{"Mo", "S ", "W ", "S "};
  const std::vector<std::string> seven{"Mo", "S ", "W ", "Se", "C ", "B ", "N "};
  poscar::write_species(20, three);
  poscar::write_counts(20, std::vector<std::int32_t>{1, 2, 8});
  poscar::write_species(20, four);
  poscar::write_counts(20, std::vector<std::int32_t>{1, 2, 1, 2});
  // six or more entries stay in one record, the layout VASP reads
  poscar::write_species(20, seven);
  // 9999 is the largest count that still fits its four columns.
  poscar::write_counts(20, std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 9999});
  // a count too wide for I4 is written whole
  poscar::write_counts(20, std::vector<std::int32_t>{12, 10000, 3});
  EXPECT_EQ(written(),
            "  Mo    S     C |"
            "   1     2     8|"
            "  Mo    S     W     S |"
            "   1     2     1     2|"
            "  Mo    S     W     Se    C     B     N |"
            "   1     2     3     4     5     6  9999|"
            "  12  10000     3|");
}

TEST_F(Poscar, VectorRecords) {
  // values that fit F16.12 with a blank before them are F16.12
  poscar::write_vector(20, {2.46, -1.23, 0.0});
  // 99.5 and -9.5 both need 15 characters with twelve decimals, the most that leaves a blank in a
  // field of 16.
  poscar::write_vector(20, {99.5, -9.5, 0.5});
  poscar::write_vector(20, {0.25, 0.5, 0.726775956284153});
  // lattice vector 3: two single-precision zeros and a double
  poscar::write_vector(20, 0.0f, 0.0f, 18.3);
  // a field whose text would touch the field before it gets one more column
  poscar::write_vector(20, {103.3, -12.5, 0.5});
  // The width must follow from the rounded text, not from the value: -99.99999999999995 rounds to
  // -100.000000000000, which has 17 characters and needs a field of 18.
  poscar::write_vector(20, {-99.99999999999995, 999.999999999999, 0.1});
  poscar::write_vector(20, {99.9999999999999, -9.9999999999999, 99.95});
  EXPECT_EQ(written(),
            "  2.460000000000 -1.230000000000  0.000000000000|"
            " 99.500000000000 -9.500000000000  0.500000000000|"
            "  0.250000000000  0.500000000000  0.726775956284|"
            "  0.000000000000  0.000000000000 18.300000000000|"
            " 103.300000000000 -12.500000000000  0.500000000000|"
            " -100.000000000000 999.999999999999  0.100000000000|"
            " 100.000000000000 -10.000000000000 99.950000000000|");
}

TEST_F(Poscar, VectorRecordsEqualF16WhereTheyFit) {
  // Random values in the range where F16.12 leaves a blank: the record is
  // the three F16.12 fields exactly.
  std::mt19937_64 gen(42);
  // Both ends of this range print in at most 15 characters, so no field has to be widened. The
  // fixed seed makes every run draw the same values.
  std::uniform_real_distribution<double> u(-9.999, 99.999);
  const textio::Format f16("(F16.12,F16.12,F16.12)");
  unit_support::MemFile expected;
  // Console output now goes to a memory file, where the general formatter builds the expected text
  // independently of write_vector.
  textio::units::reset(in_.fd(), expected.fd());
  std::vector<poscar::Vec3> rows;
  // Braced initializers are evaluated from left to right, so the order of the draws is fixed.
  for (int i = 0; i < 2000; ++i) rows.push_back({u(gen), u(gen), u(gen)});
  for (const auto& v : rows) textio::write_formatted(textio::kConsoleOut, f16, {v[0], v[1], v[2]});
  textio::open_unit(20, "POSCAR");
  textio::rewind_unit(20);
  for (const auto& v : rows) poscar::write_vector(20, v);
  textio::units::close_all(true);
  std::string want = expected.text();
  EXPECT_EQ(file_text("POSCAR"), want);
  // Three fields of 16 and a newline make 49 bytes a record. The check also rules out that the two
  // texts are equal only because both are empty.
  EXPECT_EQ(want.size(), rows.size() * 49);
}

// Reads one file from top to bottom, so each call depends on where the previous one stopped. After
// the third value the rest of the record is dropped, and the next read starts on a new record.
TEST_F(Poscar, ReadingTheFirstRecords) {
  put_file("02_MoS2_POSCAR",
           "MoS2 monolayer\n"
           "   1.0\n"
           "  3.0 4.0 0.0\n"
           "  2.46 0 0 extra\n"
           "0\n0\n20.0\n"
           "0.25 0.50 0.10 T T T\n");
  textio::open_unit(17, "02_MoS2_POSCAR");
  textio::rewind_unit(17);
  EXPECT_EQ(poscar::read_title(17, 8), "MoS2    ");
  EXPECT_EQ(poscar::read_scale(17), 1.0);
  EXPECT_EQ(poscar::read_triple(17), (poscar::Vec3{3.0, 4.0, 0.0}));
  EXPECT_EQ(poscar::read_triple(17), (poscar::Vec3{2.46, 0.0, 0.0}));
  // a vector spread over three records
  EXPECT_EQ(poscar::read_triple(17), (poscar::Vec3{0.0, 0.0, 20.0}));
  // selective-dynamics flags after the third value are ignored
  EXPECT_EQ(poscar::read_triple(17), (poscar::Vec3{0.25, 0.5, 0.1}));
  // All records are used up by now, so one more read must fail with code 24 and report the unit
  // and the full path.
  EXPECT_FAILURE(poscar::read_triple(17), 24, 17, path("02_MoS2_POSCAR"));
}

// A title read takes the first word of the record, then cuts or pads it to the width asked for.
// "Graphene_on_top" has 15 characters, so width 16 adds one blank and width 8 keeps "Graphene".
TEST_F(Poscar, TitleWidths) {
  const struct {
    const char* record;
    std::size_t width;
    const char* name;
  } rows[] = {
      {"Graphene_on_top\n", 8, "Graphene;"},
      {"Graphene_on_top\n", 16, "Graphene_on_top ;"},
      {"black_P rectangular\n", 16, "black_P         ;"},
      {"MoS2 monolayer\n", 8, "MoS2    ;"},
  };
  for (const auto& r : rows) {
    put_file("cell", r.record);
    textio::open_unit(18, "cell");
    textio::rewind_unit(18);
    EXPECT_EQ(poscar::read_title(18, r.width) + ';', r.name) << r.record << r.width;
  }
}

// The length is the root of the sum of squares, multiplied by the scale afterwards: sqrt(9 + 16) *
// 2 = 10.
TEST(ScaledLength, SumOrderAndScale) {
  EXPECT_EQ(poscar::scaled_length({3.0, 4.0, 0.0}, 2.0), 10.0);
  EXPECT_EQ(poscar::scaled_length({0.0, 0.0, 20.0}, 1.0), 20.0);
  // the correctly rounded root of a rounded square gives the value back
  EXPECT_EQ(poscar::scaled_length({2.46, 0.0, 0.0}, 1.0), 2.46);
  // Compared exactly, so the order of operations is part of the check: bringing the scale under
  // the root could round differently.
  EXPECT_EQ(poscar::scaled_length({1.0, 1.0, 1.0}, 1.5), std::sqrt(3.0) * 1.5);
}

}  // namespace
