// cellgrow: builds supercells from a unit cell and a matrix file of cellfit
// or orthofit, in the layout plystak reads; with --pair, both supercells of
// one match, aligned and in the same orientation, with the strain of each
// layer once plystak averages them.
#include <unistd.h>  // getpid

#include <array>       // in-plane lengths
#include <cmath>       // sqrt, fabs, acos
#include <cstdlib>     // exit
#include <cstdio>      // fputs to standard error
#include <filesystem>  // rename, remove
#include <string>
#include <vector>

#include "cell_file.h"
#include "lattice.h"
#include "supercell.h"
#include "textio.h"

namespace {

using textio::kConsoleOut;

constexpr const char* kUsage =
    "Usage: cellgrow [--keep-orientation] CELL TRAN OUT\n"
    "       cellgrow --pair CELL_A TRAN_A CELL_B TRAN_B\n"
    "\n"
    "Builds the supercell of the POSCAR cell CELL whose vectors are the rows of\n"
    "the matrix file TRAN (as cellfit and orthofit write it) over the cell's\n"
    "vectors, and writes it to OUT in the layout plystak reads. The lattice is\n"
    "turned into the standard orientation (vector 1 along +x, vector 2 in the\n"
    "xy plane with y > 0); lengths, angles and fractional coordinates stay.\n"
    "\n"
    "With --pair, builds both supercells of one match, writes SUPERCELL_A.vasp\n"
    "and SUPERCELL_B.vasp in the current directory for plystak, and prints the\n"
    "strain of each layer. B's axes are exchanged for a crossed match.\n"
    "\n"
    "Options:\n"
    "  --keep-orientation  write the lattice rows(TRAN) x lattice(CELL) as it is\n"
    "  --pair              the two supercells of one match, for plystak\n"
    "  -h, --help          print this help and exit\n"
    "  --version           print the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 a problem with an input or output file,\n"
    "2 bad arguments.\n";

// Strain above which a pair is most likely a convention mistake.
constexpr double kStrainWarn = 0.10;

void print(std::string_view line) {
  static const textio::Format text("(A)");
  textio::write_formatted(kConsoleOut, text, {line});
}

void print_lines(std::string_view text) {
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    print(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
}

void to_stderr(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

[[noreturn]] void bad_arguments(const std::string& why) {
  to_stderr("cellgrow: " + why);
  std::fputs(kUsage, stderr);
  std::exit(2);
}

// A problem with a file: one line, exit status 1 (temporary files removed
// by the caller first).
struct FileError {
  std::string line;
};

std::string short_failure(const textio::Failure& f) { return textio::message_text(f.message); }

// One output file: written to a temporary file beside it, renamed at the end.
struct Output {
  std::string path;
  std::string temp;
  int unit;
};

Output prepare_output(const std::string& path, int unit) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw FileError{"cellgrow: " + path + ": is a directory"};
  fs::path p(path);
  std::string base = p.filename().string();
  if (base.empty()) throw FileError{"cellgrow: " + path + ": not a file name"};
  fs::path dir = p.parent_path();
  std::string stem = "." + base + ".cellgrow-" + std::to_string(::getpid());
  std::string temp;
  for (int k = 0;; ++k) {
    temp = (dir / (stem + (k ? "-" + std::to_string(k) : std::string()))).string();
    if (!fs::exists(fs::symlink_status(temp, ec))) break;
  }
  return {path, temp, unit};
}

void write_output(const Output& out, const cellgrow::Supercell& s) {
  try {
    textio::open_unit(out.unit, out.temp);
    textio::rewind_unit(out.unit);
    cellgrow::write_supercell(out.unit, s);
  } catch (const textio::Failure& f) {
    throw FileError{"cellgrow: cannot write " + out.path + ": " + short_failure(f)};
  }
}

void remove_temps(const std::vector<Output>& outs) {
  std::error_code ec;
  for (const auto& o : outs) std::filesystem::remove(o.temp, ec);
}

// Closes every channel (writing what is buffered) and renames the finished
// files into place.
void finish(const std::vector<Output>& outs) {
  try {
    textio::close_all_units();
  } catch (const textio::Failure& f) {
    for (const auto& o : outs)
      if (f.unit == o.unit) throw FileError{"cellgrow: cannot write " + o.path + ": " + short_failure(f)};
    throw FileError{"cellgrow: " + short_failure(f)};
  }
  for (const auto& o : outs) {
    std::error_code ec;
    std::filesystem::rename(o.temp, o.path, ec);
    if (ec) throw FileError{"cellgrow: cannot write " + o.path + ": " + ec.message()};
  }
}

cellgrow::Matrix checked_matrix(const std::string& path, const cellgrow::Cell& cell, int unit) {
  cellgrow::Matrix m = cell_file::read_matrix(unit, path);
  std::int64_t det = cellgrow::determinant(m);
  if (det == 0) throw cell_file::InputError(path, "lines 2 to 4", "the matrix is singular (determinant 0), it spans no supercell");
  std::int64_t D = det < 0 ? -det : det;
  std::int64_t atoms = 0;
  for (auto c : cell.counts) atoms += c;
  if (D > 1000000 || atoms * D > 1000000)
    throw cell_file::InputError(path, 0,
                               "the supercell would hold " + std::to_string(D) + " cells of " + std::to_string(atoms) +
                                   " atoms, more than 1000000 atoms");
  return m;
}

std::string summary(const std::string& out, const cellgrow::Supercell& s, std::int64_t cells) {
  std::int64_t atoms = 0;
  for (auto c : s.counts) atoms += c;
  std::string text = out + ": " + s.title + ", " + std::to_string(cells) + " cell(s), " + std::to_string(atoms) + " atoms (";
  for (std::size_t i = 0; i < s.species.size(); ++i)
    text += (i ? ", " : "") + s.species[i] + " " + std::to_string(s.counts[i]);
  return text + ")";
}

std::int64_t cells_of(const cellgrow::Matrix& m) {
  std::int64_t d = cellgrow::determinant(m);
  return d < 0 ? -d : d;
}

int single(const std::string& cell_path, const std::string& tran_path, const std::string& out_path, bool keep) {
  cellgrow::Cell cell = cell_file::read_cell(17, cell_path);
  cellgrow::Matrix m = checked_matrix(tran_path, cell, 18);
  cellgrow::Supercell s = cellgrow::build(cell, m, keep);
  std::vector<Output> outs{prepare_output(out_path, 21)};
  try {
    write_output(outs[0], s);
    finish(outs);
  } catch (...) {
    remove_temps(outs);
    throw;
  }
  print(summary(out_path, s, cells_of(m)));
  return 0;
}

using lattice::length;
using lattice::scaled;

double in_plane_angle(const poscar::LatticeMatrix& L) {
  const auto &a = L.v[0], &b = L.v[1];
  double c = lattice::dot(a, b) / (length(a) * length(b));
  return std::acos(c > 1 ? 1 : c < -1 ? -1 : c) * 180.0 / std::acos(-1.0);
}

int pair(const std::string& cell_a, const std::string& tran_a, const std::string& cell_b, const std::string& tran_b) {
  cellgrow::Cell A = cell_file::read_cell(17, cell_a);
  cellgrow::Matrix MA = checked_matrix(tran_a, A, 18);
  cellgrow::Cell B = cell_file::read_cell(19, cell_b);
  cellgrow::Matrix MB = checked_matrix(tran_b, B, 20);

  double fa = cellgrow::length_factor(A.scale, A.L), fb = cellgrow::length_factor(B.scale, B.L);
  auto lengths = [](const cellgrow::Cell& c, const cellgrow::Matrix& m, double f) {
    poscar::LatticeMatrix s = cellgrow::multiply(m, c.L);
    return std::array<double, 2>{length(s.v[0]) * f, length(s.v[1]) * f};
  };

  // A crossed match of orthofit: both matrices diagonal, and A's axes agree
  // better with B's crosswise than in order.
  auto diagonal = [](const cellgrow::Matrix& m) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (i != j && m.m[i][j] != 0) return false;
    return true;
  };
  bool crossed = false;
  if (diagonal(MA) && diagonal(MB)) {
    auto la = lengths(A, MA, fa), lb = lengths(B, MB, fb);
    double aligned = std::fmax(std::fabs(la[0] / lb[0] - 1), std::fabs(la[1] / lb[1] - 1));
    double across = std::fmax(std::fabs(la[0] / lb[1] - 1), std::fabs(la[1] / lb[0] - 1));
    crossed = across < aligned;
  }
  if (crossed) MB = cellgrow::exchange_axes(MB);

  cellgrow::Supercell SA = cellgrow::build(A, MA, false), SB = cellgrow::build(B, MB, false);
  std::vector<Output> outs{prepare_output("SUPERCELL_A.vasp", 21), prepare_output("SUPERCELL_B.vasp", 22)};
  try {
    write_output(outs[0], SA);
    write_output(outs[1], SB);
    finish(outs);
  } catch (...) {
    remove_temps(outs);
    throw;
  }

  print(summary("SUPERCELL_A.vasp", SA, cells_of(MA)) + ", from " + cell_a + " and " + tran_a);
  print(summary("SUPERCELL_B.vasp", SB, cells_of(MB)) + ", from " + cell_b + " and " + tran_b);
  if (crossed)
    print("crossed match: B's axes exchanged by a quarter turn (vector 1 = old vector 2, vector 2 = -old vector 1)");

  // plystak averages the two lattices component by component; the strain of
  // each layer is its change of length on the way to that mean.
  static const textio::Format head("(A5,A19,A19,A16,A16)"), row("(I5,F19.9,F19.9,F14.4,A,F14.4,A)"), angle("(A,F12.6,A,F12.6,A)");
  textio::write_formatted(kConsoleOut, head, {"axis", "A length / Ang", "B length / Ang", "strain of A", "strain of B"});
  double worst = 0.0;
  for (int k = 0; k < 2; ++k) {
    poscar::Vec3 a = scaled(SA.L.v[k], fa), b = scaled(SB.L.v[k], fb);
    poscar::Vec3 mean{(a[0] + b[0]) * 0.5, (a[1] + b[1]) * 0.5, (a[2] + b[2]) * 0.5};
    double la = length(a), lb = length(b), lm = length(mean);
    double sa = lm / la - 1.0, sb = lm / lb - 1.0;
    worst = std::fmax(worst, std::fmax(std::fabs(sa), std::fabs(sb)));
    textio::write_formatted(kConsoleOut, row, {k + 1, la, lb, sa * 100.0, " %", sb * 100.0, " %"});
  }
  textio::write_formatted(kConsoleOut, angle,
                          {"angle between vectors 1 and 2: A", in_plane_angle(SA.L), " degrees, B", in_plane_angle(SB.L),
                           " degrees"});
  if (worst > kStrainWarn)
    to_stderr("cellgrow: warning: a layer is strained by more than 10 % on the way to the mean cell; "
              "a hexagonal cell written with 60 degrees between vectors 1 and 2 does this (the matrices "
              "of cellfit assume 120 degrees)");
  return 0;
}

int run(int argc, char** argv) {
  bool keep = false, pair_mode = false, options_done = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!options_done && a.size() > 1 && a[0] == '-') {
      if (a == "--") {
        options_done = true;
      } else if (a == "-h" || a == "--help") {
        print_lines(kUsage);
        return 0;
      } else if (a == "--version") {
        print("cellgrow 1.0");
        return 0;
      } else if (a == "--keep-orientation") {
        keep = true;
      } else if (a == "--pair") {
        pair_mode = true;
      } else {
        bad_arguments("unknown option " + a);
      }
      continue;
    }
    args.push_back(a);
  }
  if (pair_mode && keep) bad_arguments("--keep-orientation does not go with --pair (both supercells are turned)");
  std::size_t want = pair_mode ? 4 : 3;
  if (args.size() != want)
    bad_arguments(std::string("expected ") + (pair_mode ? "CELL_A TRAN_A CELL_B TRAN_B" : "CELL TRAN OUT") + ", got " +
                  std::to_string(args.size()) + " argument(s)");
  for (const auto& a : args)
    if (a.empty()) bad_arguments("an empty file name");

  textio::FailuresToCaller own_reports;
  try {
    return pair_mode ? pair(args[0], args[1], args[2], args[3]) : single(args[0], args[1], args[2], keep);
  } catch (const cell_file::InputError& e) {
    to_stderr(std::string("cellgrow: ") + e.what());
  } catch (const FileError& e) {
    to_stderr(e.line);
  } catch (const textio::Failure& f) {
    to_stderr("cellgrow: " + f.file + ": " + short_failure(f));
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
