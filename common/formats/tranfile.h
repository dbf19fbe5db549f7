// Transformation-matrix files TRAN_A<n> and TRAN_B<n>: the side of a pair a
// file belongs to, the file name made from the match counter and parsed back,
// and the four records of one matrix. The reader of these files is
// cell_file::read_matrix (it shares the reporting of the cell reader).
#pragma once

#include <array>        // rows
#include <cstddef>      // size_t
#include <cstdint>      // int32_t
#include <optional>     // a name that is not a matrix file's
#include <string>       // FORM, NAME
#include <string_view>  // prefix, names parsed

namespace tranfile {

// Row k: supercell vector k over the cell's lattice vectors 1, 2, 3.
struct TransformationMatrix {
  std::array<std::array<std::int32_t, 3>, 3> m{};
};

// The layer of a pair a matrix file is for: A (TRAN_A<n>) or B (TRAN_B<n>).
enum class Side { A, B };

// The first record of every matrix file.
inline constexpr std::string_view kHeader = "# TRANSFORMATION  MATRIX";

// "TRAN_A" or "TRAN_B".
std::string_view prefix(Side side);

// The channel a side's file is written on: 19 for TRAN_A, 20 for TRAN_B.
int channel(Side side);

// The name of match n's file of one side: the prefix and n's digits, "TRAN_A12".
std::string file_name(Side side, std::size_t n);

// A matrix file's side and number, parsed from its name.
struct FileNumber {
  Side side = Side::A;
  int n = 0;
};

// The side and number of `name` when it is the prefix and 1 to 9 digits
// (nothing before or after), else nothing.
std::optional<FileNumber> parse_file_name(std::string_view name);

// The two 12-character fields that name the current file; they keep their
// contents between calls.
struct MatrixFileName {
  std::string FORM = std::string(12, ' ');
  std::string NAME = std::string(12, ' ');
};

// FORM gets the counter's digits ((I1), (I2) or (I3) by its size); NAME a
// blank, the side's prefix, the digits and blanks.
void build_matrix_file_name(MatrixFileName& name, Side side, std::int32_t counter);

// The four records on a connected channel: the header, then the three rows
// in I4 fields, or where an entry needs more than 3 characters every field
// one character wider than the longest entry (a blank before each).
void write_matrix(int unit, const TransformationMatrix& m);

// Opens NAME on the side's channel, at its start, and writes the four
// records; the file stays connected.
void write_matrix_file(const MatrixFileName& name, Side side, const TransformationMatrix& m);

// The three console records (I4,I4,I4,A1,I4,I4,I4): row k of A, "|", row k of B.
void print_side_by_side(const TransformationMatrix& a, const TransformationMatrix& b);

}  // namespace tranfile
