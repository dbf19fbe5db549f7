/*
 * Tries the 10,000 combinations of multiples 1 to 10 of the four lengths and reports a pairing
 * when both of its deviations are within the tolerance. The aligned and crossed tests are
 * independent, so one combination can give two matches. A count kept by the search and raised in
 * each report numbers the matches and their matrix files.
 */
#include "search.h"

#include <cmath>  // fabs

#include "textio.h"
#include "tranfile.h"

namespace orthofit {
namespace {

// 0.05 rounded to single precision, widened.
const double MATCH_TOL = static_cast<double>(0.05f);

tranfile::TransformationMatrix diagonal(int m1, int m2) { return {{{{m1, 0, 0}, {0, m2, 0}, {0, 0, 1}}}}; }

// Relative to B's length: 3 x 3.0 against 2 x 4.4 gives |9 / 8.8 - 1|, about 0.023. A zero lb
// gives infinity or NaN, which fails the tolerance test.
double deviation(int ma, double la, int mb, double lb) {
  return std::fabs((static_cast<double>(ma) * la) / (static_cast<double>(mb) * lb) - 1.0);
}

// Reports one match and writes its pair of matrix files.
void report(int& NMATCH, tranfile::MatrixFileName& file, double dev1, double dev2, int A1, int A2, int B1, int B2) {
  textio::write_list(textio::kConsoleOut, {dev1, dev2, A1, A2, B1, B2});
  ++NMATCH;
  tranfile::build_matrix_file_name(file, tranfile::Side::A, NMATCH);
  textio::write_list(textio::kConsoleOut, {"name = ", file.NAME});
  textio::write_list(textio::kConsoleOut, {"ntot is", NMATCH});
  auto A = diagonal(A1, A2), B = diagonal(B1, B2);
  tranfile::write_matrix_file(file, tranfile::Side::A, A);
  // The name buffer is shared, so A's file must be written before this.
  tranfile::build_matrix_file_name(file, tranfile::Side::B, NMATCH);
  tranfile::write_matrix_file(file, tranfile::Side::B, B);
  tranfile::print_side_by_side(A, B);
}

}  // namespace

void search(double LEN_A1, double LEN_A2, double LEN_B1, double LEN_B2) {
  int NMATCH = 0;
  tranfile::MatrixFileName file;
  for (int MULT_A1 = 1; MULT_A1 <= 10; ++MULT_A1)
    for (int MULT_A2 = 1; MULT_A2 <= 10; ++MULT_A2)
      for (int MULT_B1 = 1; MULT_B1 <= 10; ++MULT_B1)
        for (int MULT_B2 = 1; MULT_B2 <= 10; ++MULT_B2) {
          double DEV_11 = deviation(MULT_A1, LEN_A1, MULT_B1, LEN_B1);
          double DEV_22 = deviation(MULT_A2, LEN_A2, MULT_B2, LEN_B2);
          double DEV_12 = deviation(MULT_A1, LEN_A1, MULT_B2, LEN_B2);
          double DEV_21 = deviation(MULT_A2, LEN_A2, MULT_B1, LEN_B1);
          if (DEV_11 <= MATCH_TOL && DEV_22 <= MATCH_TOL)
            report(NMATCH, file, DEV_11, DEV_22, MULT_A1, MULT_A2, MULT_B1, MULT_B2);
          // Crossed: A's vector 1 against B's vector 2.
          if (DEV_12 <= MATCH_TOL && DEV_21 <= MATCH_TOL)
            report(NMATCH, file, DEV_12, DEV_21, MULT_A1, MULT_A2, MULT_B1, MULT_B2);
        }
}

}  // namespace orthofit
