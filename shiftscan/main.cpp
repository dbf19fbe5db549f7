// shiftscan: every in-plane registry of a matched pair, ready to compute.
// Stacks SUPERCELL_A on SUPERCELL_B as plystak does, once per shift of B on
// a grid over the cell of distinct registries (or B's whole supercell), and
// writes one POSCAR per shift, the table of shifts and optionally all
// images as one multi-frame file.
#include <cmath>       // isfinite, fabs
#include <cstdio>      // fputs of the usage text
#include <filesystem>  // the image directories
#include <numeric>     // gcd
#include <stdexcept>   // refusals of the stacking
#include <string>
#include <vector>

#include "cell_file.h"  // read_matrix, InputError
#include "console.h"  // print, print_lines, to_stderr (cellgrow's console)
#include "contact.h"
#include "fit.h"
#include "grid.h"
#include "options.h"
#include "outputs.h"
#include "registry.h"
#include "stacking.h"
#include "supercell.h"  // exchange_axes
#include "supercell_input.h"
#include "lattice.h"
#include "textio.h"

namespace {

using shiftscan::FileError;
using shiftscan::FracLattice;
using shiftscan::Options;

// Channels of the inputs and outputs.
constexpr int kUnitA = 17, kUnitB = 18, kUnitTranA = 19, kUnitTranB = 20;
constexpr int kUnitImage = 21, kUnitTable = 22, kUnitFrames = 23;

using cellgrow::print;
using cellgrow::print_lines;
using cellgrow::to_stderr;

std::string short_failure(const textio::Failure& f) { return textio::message_text(f.message); }

std::string number(double v) {
  std::string s;
  textio::edit::shortest(s, v);
  return s;
}

// F30.4 without its padding.
std::string area_text(double v) {
  static const textio::Format f("(F30.4)");
  std::string s(30, ' ');
  textio::write_formatted(s, f, {v});
  return s.substr(s.find_first_not_of(' '));
}

// n / d in lowest terms: "0", "1", "-3/28".
std::string fraction(std::int64_t n, std::int64_t d) {
  std::int64_t g = std::gcd(n, d);
  if (g == 0) return "0";
  n /= g, d /= g;
  return d == 1 ? std::to_string(n) : std::to_string(n) + "/" + std::to_string(d);
}

// ---- the two layers -------------------------------------------------------

struct Layers {
  poscar::Structure A, B;
  poscar::Vec3 v1, v2;  // the mean in-plane vectors of the combined cell
};

// An input file must exist before it is opened (opening creates a missing
// file).
void require_file(const std::string& path) {
  std::error_code ec;
  auto st = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(st)) throw FileError{"shiftscan: " + path + ": no such file"};
  if (std::filesystem::is_directory(st)) throw FileError{"shiftscan: " + path + ": is a directory, not a file"};
}

Layers read_layers(const Options& o) {
  require_file(o.supercell_a);
  require_file(o.supercell_b);
  Layers l;
  std::string LINE1(255, ' '), LINE2(255, ' ');
  double len1 = 0, len2 = 0;
  plystak::read_structure(kUnitA, o.supercell_a, l.A, len1, len2, LINE1, LINE2);
  plystak::read_structure(kUnitB, o.supercell_b, l.B, len1, len2, LINE1, LINE2);
  poscar::Vec3 a1 = lattice::scaled(l.A.AL.v[0], l.A.SCALE), b1 = lattice::scaled(l.B.AL.v[0], l.B.SCALE);
  poscar::Vec3 a2 = lattice::scaled(l.A.AL.v[1], l.A.SCALE), b2 = lattice::scaled(l.B.AL.v[1], l.B.SCALE);
  for (int k = 0; k < 3; ++k) {
    l.v1[k] = (a1[k] + b1[k]) * 0.5;
    l.v2[k] = (a2[k] + b2[k]) * 0.5;
  }
  return l;
}

// ---- the cell of shifts -------------------------------------------------

struct ShiftCell {
  FracLattice cell;             // the grid's cell, in supercell fractions
  std::int64_t registries = 0;  // distinct registries per supercell, 0 without matrices
  bool exchanged = false;       // B's matrix fits with its axes exchanged
};

// The in-plane block of a pair's matrix; the supercell's vectors 1 and 2
// must lie in the layer's plane.
shiftscan::IMat2 in_plane(const tranfile::TransformationMatrix& m, const std::string& path) {
  if (m.m[0][2] != 0 || m.m[1][2] != 0)
    throw FileError{"shiftscan: " + path + ": supercell vectors 1 and 2 leave the plane of the layer (column 3 of rows 1 and 2 is not 0)"};
  shiftscan::IMat2 p{shiftscan::IVec2{m.m[0][0], m.m[0][1]}, shiftscan::IVec2{m.m[1][0], m.m[1][1]}};
  if (shiftscan::determinant(p).value_or(0) == 0)
    throw FileError{"shiftscan: " + path + ": the in-plane part of the matrix is singular"};
  return p;
}

FracLattice checked_unit_lattice(const shiftscan::IMat2& p, const std::string& path) {
  auto l = shiftscan::unit_lattice(p);
  if (!l) throw FileError{"shiftscan: " + path + ": the matrix is too large for the registry cell"};
  return *l;
}

ShiftCell shift_cell(const Options& o, const Layers& l) {
  ShiftCell sc;
  if (o.tran_a.empty()) return sc;  // the supercell, {identity, 1}
  tranfile::TransformationMatrix ma = cell_file::read_matrix(kUnitTranA, o.tran_a);
  tranfile::TransformationMatrix mb = cell_file::read_matrix(kUnitTranB, o.tran_b);
  shiftscan::IMat2 pa = in_plane(ma, o.tran_a), pb = in_plane(mb, o.tran_b);
  auto misfit = [](const std::string& tran, const std::string& cell) {
    return FileError{"shiftscan: " + tran + ": the matrix does not fit " + cell +
                     " (the unit-cell vectors it stands for do not repeat the layer's atoms)"};
  };
  if (!shiftscan::repeats_atoms(l.A, checked_unit_lattice(pa, o.tran_a))) throw misfit(o.tran_a, o.supercell_a);
  if (!shiftscan::repeats_atoms(l.B, checked_unit_lattice(pb, o.tran_b))) {
    // A crossed match: cellgrow --pair builds B with its axes exchanged.
    shiftscan::IMat2 x = in_plane(cellgrow::exchange_axes(mb), o.tran_b);
    if (!shiftscan::repeats_atoms(l.B, checked_unit_lattice(x, o.tran_b))) throw misfit(o.tran_b, o.supercell_b);
    pb = x;
    sc.exchanged = true;
  }
  auto reg = shiftscan::registry_lattice(pa, pb);
  sc.registries = reg ? shiftscan::cells_per_supercell(*reg) : 0;
  if (!reg || sc.registries == 0)
    throw FileError{"shiftscan: " + o.tran_a + ", " + o.tran_b + ": the matrices are too large for the registry cell"};
  if (o.over == Options::Over::Registry) {
    std::array<std::array<double, 2>, 2> g{{{lattice::dot(l.v1, l.v1), lattice::dot(l.v1, l.v2)}, {lattice::dot(l.v2, l.v1), lattice::dot(l.v2, l.v2)}}};
    sc.cell = shiftscan::reduced(*reg, g);
  }
  return sc;
}

// ---- one image ----------------------------------------------------------

// The stacked image of one shift: B's positions moved by the off-centre
// triple, both layers placed and turned into fractions of the combined cell.
struct Image {
  plystak::Stack st;
  std::vector<poscar::Vec3> pos_a, pos_b;
};

Image stack_image(const Options& o, const Layers& l, const std::vector<poscar::Vec3>& processed_a,
                  const poscar::Vec3& off) {
  Image im{{}, processed_a, l.B.POS};
  plystak::process_layer(im.pos_b, off, l.B.AL.v[2][2] * l.B.SCALE);
  im.st = plystak::stack_layers(o.vacuum, o.distance, plystak::height_range(im.pos_a), plystak::height_range(im.pos_b));
  if (!(im.st.CELL_C > 0.0))
    throw FileError{"shiftscan: the combined cell height is not positive (vacuum + distance + thicknesses)"};
  bool finite = plystak::to_stacked_fractions(im.pos_a, im.pos_b, im.st) && std::isfinite(im.st.CELL_C);
  for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(l.v1[k]) && std::isfinite(l.v2[k]);
  if (!finite) throw FileError{"shiftscan: a coordinate of the stacked structure is not finite"};
  return im;
}

// The records before the positions: title, scale, lattice, species, counts.
void write_header(int unit, const Layers& l, const Image& im) {
  poscar::write_title(unit, l.A.SYSNAME.substr(0, 6), l.B.SYSNAME.substr(0, 6));
  poscar::write_scale(unit);
  poscar::write_vector(unit, l.v1);
  poscar::write_vector(unit, l.v2);
  poscar::write_vector(unit, 0.0f, 0.0f, im.st.CELL_C);
  std::vector<std::string> names(l.A.ELE_NAME);
  names.insert(names.end(), l.B.ELE_NAME.begin(), l.B.ELE_NAME.end());
  poscar::write_species(unit, names);
  std::vector<std::int32_t> counts(l.A.NITYPE);
  counts.insert(counts.end(), l.B.NITYPE.begin(), l.B.NITYPE.end());
  poscar::write_counts(unit, counts);
}

void write_positions(int unit, const Image& im) {
  for (const auto& p : im.pos_a) poscar::write_vector(unit, p);
  for (const auto& p : im.pos_b) poscar::write_vector(unit, p);
}

// ---- the run --------------------------------------------------------------

// The name of a file being written as the user knows it: its place once
// renamed, not its temporary.
std::string shown_name(const std::string& file, const std::vector<shiftscan::Staged>& staged) {
  std::error_code ec;
  for (const auto& s : staged)
    for (const std::string& temp : {s.temp, std::filesystem::absolute(s.temp, ec).string()})
      if (!temp.empty() && file.compare(0, temp.size(), temp) == 0) return s.path + file.substr(temp.size());
  return file;
}

void write_table_row(const std::string& row) {
  static const textio::Format text("(A)");
  textio::write_formatted(kUnitTable, text, {row});
}

int scan(const Options& o) {
  Layers l = read_layers(o);
  ShiftCell sc = shift_cell(o, l);
  auto points = shiftscan::grid(sc.cell, o.n, o.m);
  if (!points) throw FileError{"shiftscan: the grid over the registry cell is too fine for exact shifts"};

  std::vector<poscar::Vec3> processed_a = l.A.POS;
  plystak::process_layer(processed_a, {0.0, 0.0, 0.0}, l.A.AL.v[2][2] * l.A.SCALE);

  shiftscan::Staged dir = shiftscan::stage_directory(o.out, o.force);
  std::vector<shiftscan::Staged> staged{dir};
  try {
    if (!o.images.empty()) staged.push_back(shiftscan::stage_file(o.images));
    textio::open_unit(kUnitTable, dir.temp + "/" + shiftscan::kTableName);
    textio::rewind_unit(kUnitTable);
    write_table_row("i,j,shift_1,shift_2,dx,dy,b_off_centre,closest_ab");
    if (!o.images.empty()) {
      textio::open_unit(kUnitFrames, staged[1].temp);
      textio::rewind_unit(kUnitFrames);
    }
    std::int32_t frame = 0;
    for (const auto& s : *points) {
      poscar::Vec3 off = shiftscan::off_centre(s);
      Image im = stack_image(o, l, processed_a, off);
      std::string name = "shift_" + std::to_string(s.i) + "_" + std::to_string(s.j);
      std::filesystem::create_directory(dir.temp + "/" + name);
      textio::open_unit(kUnitImage, dir.temp + "/" + name + "/POSCAR");
      textio::rewind_unit(kUnitImage);
      write_header(kUnitImage, l, im);
      poscar::write_mode(kUnitImage);
      write_positions(kUnitImage, im);
      if (!o.images.empty()) {
        static const textio::Format config("(A,I6)");
        if (frame == 0) write_header(kUnitFrames, l, im);
        textio::write_formatted(kUnitFrames, config, {"Direct configuration=", ++frame});
        write_positions(kUnitFrames, im);
      }
      double dx = s.s1 * l.v1[0] + s.s2 * l.v2[0], dy = s.s1 * l.v1[1] + s.s2 * l.v2[1];
      double closest = shiftscan::closest_distance(im.pos_a, im.pos_b, l.v1, l.v2, {0.0, 0.0, im.st.CELL_C});
      write_table_row(std::to_string(s.i) + "," + std::to_string(s.j) + "," + number(s.s1) + "," + number(s.s2) + "," +
                      number(dx) + "," + number(dy) + "," + number(off[0]) + " " + number(off[1]) + " " +
                      number(off[2]) + "," + number(closest));
    }
    textio::close_all_units();
    for (const auto& s : staged) shiftscan::commit(s);
  } catch (const textio::Failure& f) {
    for (const auto& s : staged) shiftscan::discard(s);
    throw FileError{"shiftscan: cannot write " + shown_name(f.file, staged) + ": " + short_failure(f)};
  } catch (...) {
    for (const auto& s : staged) shiftscan::discard(s);
    throw;
  }

  // The report.
  double area = std::fabs(l.v1[0] * l.v2[1] - l.v1[1] * l.v2[0]);
  if (sc.registries > 0) {
    const auto& r = sc.cell.rows;
    std::int64_t d = sc.cell.denominator;
    std::string line = "registry cell: 1/" + std::to_string(sc.registries) + " of the supercell (" +
                       area_text(area / static_cast<double>(sc.registries)) + " of " + area_text(area) + " Ang^2)";
    if (o.over == Options::Over::Registry)
      line += ", vectors (" + fraction(r[0][0], d) + ", " + fraction(r[0][1], d) + ") and (" + fraction(r[1][0], d) +
              ", " + fraction(r[1][1], d) + ") of the supercell";
    print(line);
    if (sc.exchanged) print("crossed match: B's matrix taken with its axes exchanged, as cellgrow --pair builds it");
  } else {
    print("no --tran: the grid covers B's whole supercell, where registries may repeat");
  }
  print("grid: " + std::to_string(o.n) + " x " + std::to_string(o.m) + " over the " +
        (o.over == Options::Over::Registry ? "registry cell" : "supercell"));
  print(o.out + ": " + std::to_string(points->size()) + " images in shift_<i>_<j>/POSCAR, the table in " +
        shiftscan::kTableName);
  if (!o.images.empty()) print(o.images + ": " + std::to_string(points->size()) + " frames");
  return 0;
}

int run(int argc, char** argv) {
  Options o;
  try {
    o = shiftscan::parse_options(argc, argv);
  } catch (const shiftscan::BadArguments& e) {
    to_stderr("shiftscan: " + e.why);
    std::fputs(shiftscan::kUsage, stderr);
    return 2;
  }
  if (o.help) {
    print_lines(shiftscan::kUsage);
    return 0;
  }
  if (o.version) {
    print("shiftscan 1.0");
    return 0;
  }
  textio::FailuresToCaller own_reports;
  try {
    return scan(o);
  } catch (const cell_file::InputError& e) {
    to_stderr(std::string("shiftscan: ") + e.what());
  } catch (const FileError& e) {
    to_stderr(e.line);
  } catch (const textio::Failure& f) {
    to_stderr("shiftscan: " + f.file + ": " + short_failure(f));
  } catch (const std::runtime_error& e) {
    to_stderr(e.what());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
