/*
 * Names, parses and writes the matrix files of a match. A caller fills the name fields first, then
 * passes them on to be opened and written. Name and matrix must be given the same side, since the
 * channel follows the side argument and not the name.
 */
#include "tranfile.h"

#include <algorithm>  // max

#include "channels.h"
#include "textio.h"

namespace tranfile {

std::string_view prefix(Side side) { return side == Side::A ? "TRAN_A" : "TRAN_B"; }

int channel(Side side) { return side == Side::A ? channels::kMatrixA : channels::kMatrixB; }

std::string file_name(Side side, std::size_t n) { return std::string(prefix(side)) + std::to_string(n); }

std::optional<FileNumber> parse_file_name(std::string_view name) {
  for (Side side : {Side::A, Side::B}) {
    const std::string_view p = prefix(side);
    // The size test also turns away a bare prefix, so digits is not empty below.
    if (name.size() <= p.size() || name.substr(0, p.size()) != p) continue;
    const std::string_view digits = name.substr(p.size());
    // Nine digits reach at most 999999999, which fits an int, so the loop cannot overflow. Leading
    // zeros are accepted: TRAN_A007 gives 7.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    int n = 0;
    for (char c : digits) n = 10 * n + (c - '0');
    return FileNumber{side, n};
  }
  return std::nullopt;
}

void build_matrix_file_name(MatrixFileName& name, Side side, std::int32_t counter) {
  static constexpr textio::Format i1("(I1)"), i2("(I2)"), i3("(I3)");
  const textio::Format& f = counter <= 9 ? i1 : counter <= 99 ? i2 : i3;
  // FORM has to be filled first, because NAME takes its digits from it.
  textio::write_formatted(name.FORM, f, {counter});
  textio::write_list(name.NAME, {prefix(side), textio::trim(name.FORM)});
}

void write_matrix(int unit, const TransformationMatrix& m) {
  static constexpr textio::Format header("(A24)"), narrow("(3I4)");
  std::size_t w = 4;
  // The added 1 is the blank before the longest entry: -100 has four characters, so w becomes 5
  // and the format (3I5).
  for (const auto& r : m.m)
    for (std::int32_t v : r) w = std::max(w, std::to_string(v).size() + 1);
  // Declared outside the branch because row refers to the format held here until the last record
  // is written.
  std::optional<textio::Format> wide;
  if (w > 4) wide.emplace("(3I" + std::to_string(w) + ")");
  const textio::Format& row = wide ? *wide : narrow;
  textio::write_formatted(unit, header, {kHeader});
  for (const auto& r : m.m) textio::write_formatted(unit, row, {r[0], r[1], r[2]});
}

void write_matrix_file(const MatrixFileName& name, Side side, const TransformationMatrix& m) {
  const int unit = channel(side);
  textio::open_unit(unit, name.NAME);
  // Rewinding makes the header the first record wherever the open leaves the position.
  textio::rewind_unit(unit);
  write_matrix(unit, m);
}

void print_side_by_side(const TransformationMatrix& a, const TransformationMatrix& b) {
  static constexpr textio::Format f("(I4,I4,I4,A1,I4,I4,I4)");
  for (int k = 0; k < 3; ++k) {
    const auto& ra = a.m[static_cast<std::size_t>(k)];
    const auto& rb = b.m[static_cast<std::size_t>(k)];
    textio::write_formatted(textio::kConsoleOut, f, {ra[0], ra[1], ra[2], "|", rb[0], rb[1], rb[2]});
  }
}

}  // namespace tranfile
