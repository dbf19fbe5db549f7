#include "report.h"

#include <array>             // rows of items
#include <cmath>             // fabs, isfinite, nextafter
#include <cstdint>           // the bits of a value
#include <cstring>           // memcpy
#include <initializer_list>  // the parts of a line
#include <limits>            // epsilon, infinity

#include "centring.h"  // centrings as their fractions
#include "textio.h"    // write_formatted, kConsoleOut, edit::shortest

namespace latticefit {
namespace {

using textio::kConsoleOut;

void line(int unit, std::string_view text) { write_record(unit, text); }

// The texts one after the other, in one allocation.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::size_t n = 0;
  for (std::string_view p : parts) n += p.size();
  std::string s;
  s.reserve(n);
  for (std::string_view p : parts) s += p;
  return s;
}

std::string num(double v) {
  std::string s;
  textio::edit::shortest(s, v == 0.0 ? 0.0 : v);  // no negative zero
  return s;
}

// The value a match's number is shown as: within kSnapUlps units in the
// last place of a decimal of 12 significant digits, that decimal's double
// (a 60 degree twist computed as 60.00000000000001 is 60); a strain, a
// difference from 1 (zero_scale 1), within kSnapUlps units of 1's last
// place of zero is 0; zero is never negative. Every other value is kept: a
// value that is not such a decimal lies within 4 units of one only by
// chance (about one in 10^3), and then moves by those few units. Values
// surely far from every such decimal are kept without writing the decimal.
constexpr double kSnapUlps = 4.0;
// The powers of ten a double holds exactly.
constexpr double kExactTens[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// The powers 10^-11 to 10^10, each as its nearest double times 1 + 1e-15:
// above the power itself.
constexpr double kHigh = 1.0 + 1e-15;
constexpr double kTens[22] = {1e-11 * kHigh, 1e-10 * kHigh, 1e-9 * kHigh, 1e-8 * kHigh, 1e-7 * kHigh, 1e-6 * kHigh,
                              1e-5 * kHigh,  1e-4 * kHigh,  1e-3 * kHigh, 1e-2 * kHigh, 1e-1 * kHigh, 1e0 * kHigh,
                              1e1 * kHigh,   1e2 * kHigh,   1e3 * kHigh,  1e4 * kHigh,  1e5 * kHigh,  1e6 * kHigh,
                              1e7 * kHigh,   1e8 * kHigh,   1e9 * kHigh,  1e10 * kHigh};

// Whether v lies surely more than kSnapUlps units in the last place from
// every decimal of 12 significant digits (false: perhaps not, and for
// |v| outside [1e-11, 1e11)). With 10^e <= |v| (e its leading digit's
// exponent or one less, 10^e taken a little high), those decimals are
// integers in units of 10^(e - 11); x = |v| 10^(11 - e), rounded once,
// lies below 10^13. A value within 4.5 units of a decimal lies within
// 1.0e-15 |v| of it, and x within 1.2e-15 x of an integer: farther than
// twice that, it is not snapped.
bool far_from_twelve_digits(double v) {
  const double m = std::fabs(v);
  if (!(m >= kTens[0] && m < 1e11)) return false;
  // The last power at or below m: 10^e, e = i - 11. With e2 the binary
  // exponent of m, floor(e2 log10 2) + 11 is i, or one more or one less
  // (the powers are taken a little high).
  std::uint64_t bits;
  std::memcpy(&bits, &m, sizeof bits);
  const int e2 = static_cast<int>(bits >> 52) - 1023;
  int i = (e2 * 30103 - (e2 < 0 ? 99999 : 0)) / 100000 + 11;
  if (i + 1 < 22 && m >= kTens[i + 1])
    ++i;
  else if (m < kTens[i])
    --i;
  const double x = m * kExactTens[22 - i];  // 10^(11 - e)
  constexpr double kTwo52 = 4503599627370496.0;  // x + 2^52 rounds x to an integer, exactly
  return std::fabs(x - ((x + kTwo52) - kTwo52)) > 2.4e-15 * x;
}

}  // namespace

double shown(double v, double zero_scale) {
  if (!std::isfinite(v)) return v;
  if (std::fabs(v) <= kSnapUlps * std::numeric_limits<double>::epsilon() * zero_scale || v == 0.0) return 0.0;
  if (far_from_twelve_digits(v)) return v;
  const double y = textio::edit::rounded_to_digits(v, 12);
  const double ulp = std::nextafter(std::fabs(y), std::numeric_limits<double>::infinity()) - std::fabs(y);
  return std::fabs(v - y) <= kSnapUlps * ulp ? y : v;
}

namespace {

// A strain as shown.
double strain_shown(double e) { return shown(e, 1.0); }


std::string matrix_json(const IMat2& m) {
  return "[[" + std::to_string(m.a) + "," + std::to_string(m.b) + "],[" + std::to_string(m.c) + "," +
         std::to_string(m.d) + "]]";
}

std::vector<Field> fields(const Match& m, std::size_t n, std::size_t written) {
  auto i = [](std::int64_t v) { return std::to_string(v); };
  const StackedCell& s = m.stacked;
  return {{"n", i(static_cast<std::int64_t>(n))},
          {"cells_a", i(m.cells_a)},
          {"cells_b", i(m.cells_b)},
          {"atoms_a", i(m.atoms_a)},
          {"atoms_b", i(m.atoms_b)},
          {"area_a", num(shown(m.area_a))},
          {"area_b", num(shown(m.area_b))},
          {"twist_deg", num(shown(m.twist_deg))},
          {"twist_stacked_deg", num(shown(s.twist_deg))},
          {"strain_max", num(strain_shown(m.strain_max))},
          {"strain_1", num(strain_shown(m.strain.e1))},
          {"strain_2", num(strain_shown(m.strain.e2))},
          {"exx", num(strain_shown(m.biot.exx))},
          {"eyy", num(strain_shown(m.biot.eyy))},
          {"exy", num(strain_shown(m.biot.exy))},
          {"layer_a_strain_1", num(strain_shown(s.layer_a.e1))},
          {"layer_a_strain_2", num(strain_shown(s.layer_a.e2))},
          {"layer_b_strain_1", num(strain_shown(s.layer_b.e1))},
          {"layer_b_strain_2", num(strain_shown(s.layer_b.e2))},
          {"len_a1", num(shown(m.len_a1))},
          {"len_a2", num(shown(m.len_a2))},
          {"angle_a", num(shown(m.angle_a))},
          {"len_b1", num(shown(m.len_b1))},
          {"len_b2", num(shown(m.len_b2))},
          {"angle_b", num(shown(m.angle_b))},
          {"variants", i(m.variants)},
          {"pa11", i(m.c.pa.a)},
          {"pa12", i(m.c.pa.b)},
          {"pa21", i(m.c.pa.c)},
          {"pa22", i(m.c.pa.d)},
          {"pb11", i(m.c.pb.a)},
          {"pb12", i(m.c.pb.b)},
          {"pb21", i(m.c.pb.c)},
          {"pb22", i(m.c.pb.d)},
          {"tran_a", matrix_file(tranfile::Side::A, n, written), true},
          {"tran_b", matrix_file(tranfile::Side::B, n, written), true}};
}

// The cell file a row's matrices are over: the cell as given, or its
// primitive cell.
std::string over(const Layer& l, bool primitive) { return primitive ? l.given->primitive_file : l.path; }

bool reduced(const Inputs& in) { return in.a.given || in.b.given; }


std::vector<Field> fields(const Inputs* in, const Match& m, std::size_t n, std::size_t written) {
  std::vector<Field> f = fields(m, n, written);
  if (in && reduced(*in)) {
    f.push_back({"cell_a", over(in->a, m.primitive_a), true});
    f.push_back({"cell_b", over(in->b, m.primitive_b), true});
  }
  return f;
}

}  // namespace

std::vector<Field> row_fields(const Inputs& in, const Match& m, std::size_t n, std::size_t written) {
  return fields(&in, m, n, written);
}

namespace {
std::string csv_join(const std::vector<Field>& fields) {
  std::string rec;
  for (const Field& f : fields) {
    if (&f != &fields.front()) rec += ',';
    rec += f.is_text ? csv_text(f.text) : f.text;
  }
  return rec;
}

std::string json_join(const std::vector<Field>& fields) {
  std::string rec;
  for (const Field& f : fields) {
    if (&f != &fields.front()) rec += ", ";
    rec += "\"" + std::string(f.name) + "\": ";
    rec += f.is_text ? (f.text.empty() ? std::string("null") : json_string(f.text)) : f.text;
  }
  return rec;
}

std::string header(const std::vector<Field>& fields) {
  std::string head;
  for (const Field& f : fields) head += (head.empty() ? "" : ",") + std::string(f.name);
  return head;
}

void print_rows(const Inputs& in, const std::vector<Match>& rows, std::size_t count, std::size_t written) {
  // The counts as texts right-justified in their fields: they may pass 2^31.
  static constexpr textio::Format row("(A5,2A8,A9,2F10.2,F10.4,6F9.4,2F9.3,F8.2,A)");
  line(kConsoleOut,
       "    #  cells A  cells B    atoms    area A    area B     twist   strain of B on A    layer A in stack"
       "   layer B in stack     |A1|     |A2|  angle  merged  files");
  line(kConsoleOut,
       "                          A + B     Ang^2     Ang^2       deg    1 / %    2 / %    1 / %    2 / %"
       "    1 / %    2 / %      Ang      Ang    deg");
  for (std::size_t k = 0; k < count && k < rows.size(); ++k) {
    const Match& m = rows[k];
    std::string tail = "  x" + std::to_string(m.variants);
    tail.resize(tail.size() < 8 ? 8 : tail.size(), ' ');
    const std::string ta = matrix_file(tranfile::Side::A, k + 1, written);
    if (!ta.empty()) tail += "  " + ta + " " + matrix_file(tranfile::Side::B, k + 1, written);
    if (m.primitive_a) tail += "  A over " + over(in.a, true);
    if (m.primitive_b) tail += "  B over " + over(in.b, true);
    const std::string n = std::to_string(k + 1), ca = std::to_string(m.cells_a), cb = std::to_string(m.cells_b),
                      atoms = std::to_string(m.atoms_a + m.atoms_b);
    const std::array<textio::Item, 17> items{
        textio::Item(n), textio::Item(ca), textio::Item(cb), textio::Item(atoms), shown(m.area_a), shown(m.area_b),
        shown(m.twist_deg), strain_shown(m.strain.e1) * 100.0, strain_shown(m.strain.e2) * 100.0,
        strain_shown(m.stacked.layer_a.e1) * 100.0, strain_shown(m.stacked.layer_a.e2) * 100.0,
        strain_shown(m.stacked.layer_b.e1) * 100.0, strain_shown(m.stacked.layer_b.e2) * 100.0, shown(m.len_a1),
        shown(m.len_a2), shown(m.angle_a), textio::Item(tail)};
    textio::write_formatted(kConsoleOut, row, items);
  }
}

// A translation that repeats the atoms of the cell as given, as its exact
// fraction of that cell's vectors (c is its primitive cell).
Centring given_centring(const Layer& c, Vec2 t, double symprec) {
  return exact_centring(apply(c.given->q, c.basis), static_cast<std::size_t>(c.given->atoms), t, symprec);
}

std::string translations(const Layer& c, double symprec) {
  std::string t;
  for (const Vec2& v : c.given->centrings) t += (t.empty() ? "(" : ", (") + centring_text(given_centring(c, v, symprec)) + ")";
  return t;
}

void print_cell(const char* label, const Layer& c, const LayerSymmetry& s, double symprec) {
  static constexpr textio::Format values("(F13.6,F13.6,F12.4,F14.6,3X,A)");
  const std::string& formula = c.given ? c.given->formula : c.formula;
  const std::int64_t atoms = c.given ? c.given->atoms : c.atoms;
  line(kConsoleOut, joined({label, c.path, "  ", c.cell.name, "  ", formula, ", ", std::to_string(atoms), " atoms"}));
  if (c.given)
    line(kConsoleOut, "   reduced to its primitive cell (" + std::to_string(c.atoms) + " of " + std::to_string(atoms) +
                          " atoms; they repeat after the translation" + (c.given->centrings.size() > 1 ? "s " : " ") +
                          translations(c, symprec) + " of vectors 1 and 2); the matrices are over the cell "
                          "as given where the supercell is one of its supercells, else over the primitive cell, "
                          "written as " + c.given->primitive_file);
  line(kConsoleOut, "   |1| / Ang    |2| / Ang  angle / deg  area / Ang^2   symmetry from the atoms");
  auto show = [&](const Mat2& m, std::string_view what) {
    textio::write_formatted(kConsoleOut, values,
                            {norm(row1(m)), norm(row2(m)), angle_between_deg(m), std::fabs(cross(row1(m), row2(m))), what});
  };
  show(c.as_read ? *c.as_read : c.basis, describe(s));
  if (c.as_read) show(c.basis, "made exact for these operations, for the search");
}

}  // namespace

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string csv_text(const std::string& t) {
  if (t.find_first_of(",\"\r\n") == std::string::npos) return t;
  std::string q = "\"";
  for (char c : t) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

void write_record(int unit, std::string_view text) {
  static constexpr textio::Format plain("(A)");
  textio::write_formatted(unit, plain, {text});
}

std::string csv_columns() { return header(fields(nullptr, Match{}, 0, 0)); }

std::string csv_record(const Match& m, std::size_t n, std::size_t written) {
  return csv_join(fields(nullptr, m, n, written));
}

std::string json_members(const Match& m, std::size_t n, std::size_t written) {
  return json_join(fields(nullptr, m, n, written));
}

std::string matrix_file(tranfile::Side side, std::size_t n, std::size_t written) {
  return n <= written ? tranfile::file_name(side, n) : std::string();
}

void print_inputs(const Inputs& in) {
  print_cell("cell A (upper layer): ", in.a, in.sym_a, in.symprec);
  print_cell("cell B (lower layer): ", in.b, in.sym_b, in.symprec);
  const Limits& l = in.limits;
  line(kConsoleOut, "limits: each supercell at most " + num(l.max_area) + " Ang^2, largest principal strain at most " +
                        num(l.max_strain) + ", twist " +
                        (l.twist_window ? "from " + num(l.twist_lo) + " to " + num(l.twist_hi) + " deg" : std::string("any")) +
                        ", atoms " + (l.max_atoms < 0 ? std::string("any") : "at most " + std::to_string(l.max_atoms)) +
                        ", vectors " + (l.max_length < 0 ? std::string("any length") : "at most " + num(l.max_length) + " Ang"));
  std::string merged = "merged: other supercell bases";
  if (in.symmetry) merged += in.rules.keep_mirrors ? ", layer rotations" : ", layer rotations, mirrored bilayers";
  merged += in.rules.multiples ? "; supercells of smaller matches kept" : "; supercells of smaller matches left out";
  line(kConsoleOut, merged);
  line(kConsoleOut, "symmetry within " + num(in.symprec) +
                        " Ang (--symprec): of the lattice vectors, the atoms and the translations that repeat them");
}

void print_matches(const Inputs& in, const std::vector<Match>& matches, std::size_t show, std::size_t written) {
  const std::size_t count = show == 0 ? matches.size() : show;
  line(kConsoleOut, std::to_string(matches.size()) + " distinct match(es)" +
                        (count < matches.size() ? ", the first " + std::to_string(count) + " shown" : std::string()) +
                        "; strains are principal strains (s - 1): of B fitted onto A, and of each layer in the cell "
                        "cellgrow --pair and plystak build");
  print_rows(in, matches, count, written);
}

void print_misses(const Inputs& in, const std::vector<Match>& misses) {
  if (misses.empty()) {
    line(kConsoleOut, "no match within the limits, and none found with a looser strain limit either");
    return;
  }
  line(kConsoleOut, "no match within the limits; the nearest misses with the other limits kept:");
  print_rows(in, misses, kMissesShown, 0);
}

void write_csv(int unit, const Inputs& in, const std::vector<Match>& matches, std::size_t written) {
  line(unit, header(fields(&in, Match{}, 0, 0)));
  for (std::size_t k = 0; k < matches.size(); ++k) line(unit, csv_join(fields(&in, matches[k], k + 1, written)));
}

void write_json(int unit, const Inputs& in, const std::vector<Match>& matches, std::size_t written) {
  auto cell = [&in](const char* key, const Layer& c, const LayerSymmetry& s) {
    const Mat2& v = c.as_read ? *c.as_read : c.basis;  // the lattice as read
    std::string t = std::string("  \"") + key + "\": {\"file\": " + json_string(c.path) + ", \"name\": " +
                    json_string(c.cell.name) + ", \"formula\": " + json_string(c.formula) +
                    ", \"atoms\": " + std::to_string(c.atoms) + ", \"vector_1\": [" + num(v.a) + ", " + num(v.b) +
                    "], \"vector_2\": [" + num(v.c) + ", " + num(v.d) + "], \"area\": " + num(v.a * v.d) +
                    ", \"rotations\": [";
    for (std::size_t k = 0; k < s.rotations.size(); ++k) t += (k ? ", " : "") + matrix_json(s.rotations[k]);
    t += "], \"mirrors\": [";
    for (std::size_t k = 0; k < s.mirrors.size(); ++k) t += (k ? ", " : "") + matrix_json(s.mirrors[k]);
    t += "], \"centrings\": [";
    const std::vector<Vec2> none, &centrings = c.given ? c.given->centrings : none;
    for (std::size_t k = 0; k < centrings.size(); ++k) {
      const Vec2 v = centring_value(given_centring(c, centrings[k], in.symprec));
      t += (k ? ", [" : "[") + num(v.x) + ", " + num(v.y) + "]";
    }
    t += "]";
    if (c.given)
      t += ", \"as_given\": {\"formula\": " + json_string(c.given->formula) + ", \"atoms\": " +
           std::to_string(c.given->atoms) + "}, \"primitive_file\": " + json_string(c.given->primitive_file);
    if (c.as_read)
      t += ", \"exact\": {\"vector_1\": [" + num(c.basis.a) + ", " + num(c.basis.b) + "], \"vector_2\": [" +
           num(c.basis.c) + ", " + num(c.basis.d) + "]}";
    return t + "},";
  };
  const Limits& l = in.limits;
  auto opt = [](double v) { return v < 0.0 ? std::string("null") : num(v); };
  line(unit, "{");
  line(unit, "  \"program\": \"latticefit 1.0\",");
  line(unit, cell("cell_a", in.a, in.sym_a));
  line(unit, cell("cell_b", in.b, in.sym_b));
  line(unit, "  \"limits\": {\"max_area\": " + num(l.max_area) + ", \"max_atoms\": " +
                 (l.max_atoms < 0 ? std::string("null") : std::to_string(l.max_atoms)) + ", \"max_strain\": " +
                 num(l.max_strain) + ", \"twist\": " +
                 (l.twist_window ? "[" + num(l.twist_lo) + ", " + num(l.twist_hi) + "]" : std::string("null")) +
                 ", \"max_length\": " + opt(l.max_length) + ", \"multiples\": " + (in.rules.multiples ? "true" : "false") +
                 ", \"keep_mirrors\": " + (in.rules.keep_mirrors ? "true" : "false") +
                 ", \"symmetry\": " + (in.symmetry ? "true" : "false") + ", \"symprec\": " + num(in.symprec) + "},");
  line(unit, "  \"matches\": [");
  for (std::size_t k = 0; k < matches.size(); ++k) {
    line(unit, "    {" + json_join(fields(&in, matches[k], k + 1, written)) + (k + 1 < matches.size() ? "}," : "}"));
  }
  line(unit, "  ]");
  line(unit, "}");
}

}  // namespace latticefit
