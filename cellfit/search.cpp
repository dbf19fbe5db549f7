/*
 * Scales both in-plane lengths by the roots of the supercells' area factors and keeps the pairs
 * whose ratio is within the tolerance of 1. search() holds the match counter, which numbers both
 * matrix files of a match, so the loop order decides the number each match gets.
 */
#include "search.h"

#include <cmath>  // fabs, sqrt

#include "textio.h"
#include "tranfile.h"

namespace cellfit {
namespace {

// 0.05 rounded to single precision, widened.
const double MATCH_TOL = static_cast<double>(0.05f);

// The single-precision square root of a supercell factor, widened.
double root(int n) { return static_cast<double>(std::sqrt(static_cast<float>(n))); }

// Row 2 is row 1 turned by 120 degrees, so the supercell stays hexagonal.
tranfile::TransformationMatrix hexagonal(int i, int j) {
  return {{{{i, j, 0}, {-j, i - j, 0}, {0, 0, 1}}}};
}

}  // namespace

void search(double LEN_A1, double LEN_B1) {
  int NMATCH = 0;
  tranfile::MatrixFileName file;
  for (int IA = 1; IA <= 3; ++IA) {
    for (int JA = 0; JA <= 3; ++JA) {
      // The determinant of hexagonal(IA, JA), the number of cells: 2 and 1 give 3, a length factor
      // of sqrt(3).
      int NA = IA * IA + JA * JA - IA * JA;
      double LA = root(NA) * LEN_A1;
      for (int IB = 1; IB <= 3; ++IB) {
        for (int JB = 0; JB <= 3; ++JB) {
          int NB = IB * IB + JB * JB - IB * JB;
          double LB = root(NB) * LEN_B1;
          double DEV = std::fabs(LA / LB - 1.0);
          if (!(DEV <= MATCH_TOL)) continue;  // NaN never matches
          textio::write_list(textio::kConsoleOut, {DEV, IA, JA, IB, JB});
          ++NMATCH;
          auto A = hexagonal(IA, JA), B = hexagonal(IB, JB);
          tranfile::build_matrix_file_name(file, tranfile::Side::A, NMATCH);
          tranfile::write_matrix_file(file, tranfile::Side::A, A);
          tranfile::build_matrix_file_name(file, tranfile::Side::B, NMATCH);
          tranfile::write_matrix_file(file, tranfile::Side::B, B);
          tranfile::print_side_by_side(A, B);
        }
      }
    }
  }
}

}  // namespace cellfit
