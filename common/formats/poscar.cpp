#include "poscar.h"

#include <algorithm>         // min
#include <cmath>             // isfinite
#include <initializer_list>  // field widths

#include "slices.h"        // the table mapped by the threads that fill it
#include "table_memory.h"  // map_for_writing
#include "textio.h"        // statements, fixed_length

namespace poscar {
namespace {

// The width of one F16.12 field of a lattice, position or scale record:
// 16, or one more than a text that would leave no blank before it, so that
// every value is whole and stands apart from the one before.
int real_width(double v) {
  if (!std::isfinite(v)) return 16;      // Infinity or NaN fits in 16
  if (v > -9.9 && v < 99.9) return 16;  // a blank always remains
  std::size_t len = textio::edit::fixed_length(v, 12);
  return len + 1 > 16 ? static_cast<int>(len + 1) : 16;
}

// "(Fw.12,...)" for the widths given.
std::string real_format(std::initializer_list<int> widths) {
  std::string text = "(";
  for (int w : widths) {
    text += 'F';
    text += std::to_string(w);
    text += ".12,";
  }
  text.back() = ')';
  return text;
}

const textio::Format& real3() {
  static constexpr textio::Format f("(F16.12,F16.12,F16.12)");
  return f;
}

}  // namespace

double scaled_length(const Vec3& v, double scale) { return lattice::length(v) * scale; }

std::string read_title(int unit, std::size_t width) {
  std::string name(width, ' ');
  textio::read_list(unit, {name});
  return name;
}

double read_scale(int unit) {
  double s = 0.0;
  textio::read_list(unit, {s});
  return s;
}

Vec3 read_triple(int unit) {
  Vec3 v{};
  textio::read_list(unit, {v[0], v[1], v[2]});
  return v;
}

std::size_t read_positions(int unit, Table& pos, std::int32_t n) {
  // Rows are added a batch at a time: a count larger than the records that
  // follow only grows the table as far as they go.
  constexpr std::size_t kBatch = std::size_t{1} << 20;
  const std::size_t total = n > 0 ? static_cast<std::size_t>(n) : 0;
  pos.clear();
  pos.reserve(std::min(total, std::size_t{1} << 22));
  while (pos.size() < total) {
    const std::size_t at = pos.size();
    pos.resize(at + std::min(kBatch, total - at));
    textio::for_slices(pos.size() - at, [&](std::size_t, std::size_t begin, std::size_t end) {
      table_memory::map_for_writing(pos.data() + at + begin, (end - begin) * sizeof(Vec3));
    });
    const textio::RowsRead got = textio::read_triples(unit, std::span<Vec3>(pos).subspan(at));
    if (got.given < 3) {
      pos.resize(at + got.rows);  // only rows whose three values were read
      return got.given;
    }
  }
  return 3;
}

void write_title(int unit, std::string_view name_a, std::string_view name_b) {
  static constexpr textio::Format f("(A6,A6)");
  textio::write_formatted(unit, f, {name_a, name_b});
}

void write_scale(int unit) {
  static constexpr textio::Format f("(F12.8)");
  textio::write_formatted(unit, f, {1.0f});
}

void write_vector(int unit, const Vec3& v) {
  int w0 = real_width(v[0]), w1 = real_width(v[1]), w2 = real_width(v[2]);
  if (w0 == 16 && w1 == 16 && w2 == 16) {
    textio::write_formatted(unit, real3(), {v[0], v[1], v[2]});
    return;
  }
  textio::write_formatted(unit, textio::Format(real_format({w0, w1, w2})), {v[0], v[1], v[2]});
}

void write_vectors(int unit, std::span<const Vec3> rows) { textio::write_real_rows(unit, rows, 12, real_width); }

void write_real(int unit, double v) {
  static constexpr textio::Format f("(F16.12)");
  int w = real_width(v);
  if (w == 16) {
    textio::write_formatted(unit, f, {v});
    return;
  }
  textio::write_formatted(unit, textio::Format(real_format({w})), {v});
}

void write_vector(int unit, float x, float y, double z) {
  int w2 = real_width(z);
  if (w2 == 16) {
    textio::write_formatted(unit, real3(), {x, y, z});
    return;
  }
  textio::write_formatted(unit, textio::Format(real_format({16, 16, w2})), {x, y, z});
}

void write_species(int unit, std::span<const std::string> names) {
  static constexpr textio::Format five("(5(A4,2X))");
  std::vector<textio::Item> items(names.begin(), names.end());
  if (names.size() <= 5) {
    textio::write_formatted(unit, five, items);
    return;
  }
  std::string text = "(";
  text += std::to_string(names.size());
  text += "(A4,2X))";
  textio::write_formatted(unit, textio::Format(text), items);
}

void write_counts(int unit, std::span<const std::int32_t> counts) {
  static constexpr textio::Format five("(5(I4,2X))");
  bool narrow = true;
  for (auto c : counts)
    if (c > 9999 || c < -999) narrow = false;
  std::vector<textio::Item> items(counts.begin(), counts.end());
  if (counts.empty() || (narrow && counts.size() <= 5)) {
    textio::write_formatted(unit, five, items);
    return;
  }
  std::string text = "(";
  for (auto c : counts) {
    int w = static_cast<int>(std::to_string(c).size());
    text += 'I';
    text += std::to_string(w < 4 ? 4 : w);
    text += ",2X,";
  }
  text.back() = ')';
  textio::write_formatted(unit, textio::Format(text), items);
}

void write_mode(int unit) {
  static constexpr textio::Format f("(A8)");
  textio::write_formatted(unit, f, {"Direct"});
}

}  // namespace poscar
