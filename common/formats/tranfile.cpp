#include "tranfile.h"

#include "channels.h"
#include "textio.h"

namespace tranfile {

void build_matrix_file_name(MatrixFileName& name, std::string_view prefix, std::int32_t counter) {
  static const textio::Format i1("(I1)"), i2("(I2)"), i3("(I3)");
  const textio::Format& f = counter <= 9 ? i1 : counter <= 99 ? i2 : i3;
  textio::write_formatted(name.FORM, f, {counter});
  textio::write_list(name.NAME, {prefix, textio::trim(name.FORM)});
}

void write_matrix_file(const MatrixFileName& name, std::string_view prefix, const TransformationMatrix& m) {
  static const textio::Format header("(A24)"), row("(I4,I4,I4)");
  int unit = prefix == "TRAN_A" ? channels::kMatrixA : channels::kMatrixB;
  textio::open_unit(unit, name.NAME);
  textio::rewind_unit(unit);
  textio::write_formatted(unit, header, {"# TRANSFORMATION  MATRIX"});
  for (const auto& r : m.m) textio::write_formatted(unit, row, {r[0], r[1], r[2]});
}

void print_side_by_side(const TransformationMatrix& a, const TransformationMatrix& b) {
  static const textio::Format f("(I4,I4,I4,A1,I4,I4,I4)");
  for (int k = 0; k < 3; ++k) {
    const auto& ra = a.m[static_cast<std::size_t>(k)];
    const auto& rb = b.m[static_cast<std::size_t>(k)];
    textio::write_formatted(textio::kConsoleOut, f, {ra[0], ra[1], ra[2], "|", rb[0], rb[1], rb[2]});
  }
}

}  // namespace tranfile
