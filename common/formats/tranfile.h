// Transformation-matrix files TRAN_A<n> and TRAN_B<n>: the name built from
// the match counter and the four records of one matrix.
#pragma once

#include <array>        // rows
#include <cstdint>      // int32_t
#include <string>       // FORM, NAME
#include <string_view>  // prefix

namespace tranfile {

// Row k: supercell vector k over the cell's lattice vectors 1, 2, 3.
struct TransformationMatrix {
  std::array<std::array<std::int32_t, 3>, 3> m{};
};

// The two 12-character fields that name the current file; they keep their
// contents between calls.
struct MatrixFileName {
  std::string FORM = std::string(12, ' ');
  std::string NAME = std::string(12, ' ');
};

// FORM gets the counter's digits ((I1), (I2) or (I3) by its size); NAME a
// blank, the prefix ("TRAN_A" or "TRAN_B"), the digits and blanks.
void build_matrix_file_name(MatrixFileName& name, std::string_view prefix, std::int32_t counter);

// Opens NAME on the prefix's channel (19 for TRAN_A, 20 for TRAN_B), at its
// start, and writes the header and the three rows; the file stays connected.
void write_matrix_file(const MatrixFileName& name, std::string_view prefix, const TransformationMatrix& m);

// The three console records (I4,I4,I4,A1,I4,I4,I4): row k of A, "|", row k of B.
void print_side_by_side(const TransformationMatrix& a, const TransformationMatrix& b);

}  // namespace tranfile
