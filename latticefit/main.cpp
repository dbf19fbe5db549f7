// latticefit: every pair of supercells of two 2-D cells that fits within a
// strain limit at some twist, merged into distinct structures, ranked, and
// written as matrix files for cellgrow --pair.
#include <cmath>       // fmax, fmin
#include <cstdio>      // fputs to standard error
#include <filesystem>  // the output directory, stale matrix files
#include <optional>    // a primitive cell, a lattice made exact
#include <string>
#include <utility>     // move
#include <vector>

#include "cell_file.h"  // InputError
#include "drawing.h"
#include "channels.h"   // the channel table
#include "centring.h"    // the centring translation as its fraction
#include "equivalence.h"
#include "files.h"
#include "layer.h"
#include "matches.h"
#include "options.h"
#include "plot.h"
#include "output_place.h"  // outputs compared as files
#include "primitive.h"
#include "program/outputs.h"  // the output transaction
#include "program/run.h"  // run: every problem's line and exit status
#include "report.h"
#include "search.h"
#include "svg.h"
#include "symmetry.h"
#include "textio.h"  // Failure, list_read, edit::shortest
#include "zsl.h"

namespace {

using namespace latticefit;

// Channels of the files.
namespace unit = channels::latticefit;
constexpr int kUnitCellA = unit::kCellA, kUnitCellB = unit::kCellB, kUnitTranA = unit::kTranA, kUnitTranB = unit::kTranB,
              kUnitCsv = unit::kCsv, kUnitJson = unit::kJson, kUnitPrimitive = unit::kPrimitive,
              kUnitPlot = unit::kPlot, kUnitDraw = unit::kDraw;

// The names of the primitive cells written beside the matrix files.
constexpr const char* kPrimitiveA = "POSCAR_primitive_A";
constexpr const char* kPrimitiveB = "POSCAR_primitive_B";

// A search that would visit more sublattices or partner vectors is refused,
// and one that would try more first partners (minutes of work).
constexpr double kMaxEnumeration = 1e8;
constexpr double kMaxCandidates = 2e9;
// More matches than this earn a warning.
constexpr std::size_t kManyMatches = 100000;

void to_stderr(const std::string& text) { std::fputs((text + "\n").c_str(), stderr); }

std::vector<Match> find_matches(const Options& o, const Layer& a, const Layer& b, const Limits& lim,
                                const std::vector<LayerOperation>& group, const Shortcuts& shortcuts) {
  Collector collect(a, b, lim, group, o.rules, shortcuts_apply(lim) ? shortcuts.a_rotations : std::vector<IMat2>{});
  search(
      a, b, lim,
      [&](const Hit& h) {
        if (!o.zsl || passes_zsl(a, b, h.c, o.zsl_tolerances)) collect.add(h);
      },
      shortcuts);
  return collect.ranked();
}

// The nearest misses when nothing matched: the same search with the strain
// limit doubled until three are found (from 10^-6 at least, up to 0.5),
// the smallest mismatch first, tied mismatches by fewer atoms.
std::vector<Match> nearest_misses(const Options& o, const Layer& a, const Layer& b,
                                  const std::vector<LayerOperation>& group, const Shortcuts& shortcuts) {
  constexpr double kLoosest = 0.5;
  std::vector<Match> found;
  for (double loose = std::fmax(2.0 * o.limits.max_strain, 1e-6);; loose *= 2.0) {
    Limits lim = o.limits;
    lim.max_strain = std::fmin(loose, kLoosest);
    if (candidate_estimate(a, b, lim) > kMaxCandidates) return found;  // too much work: what there is
    found = find_matches(o, a, b, lim, group, shortcuts);
    if (found.size() >= 3 || lim.max_strain == kLoosest) {
      rank_matches(found, RankOrder::strain_first);
      return found;
    }
  }
}

void check_limits(const Options& o, const Layer& a, const Layer& b) {
  const std::int64_t n = max_index(a, b, o.limits);
  // 0.82 n^2 sublattices: decide on the estimate for huge n.
  const double estimate = 0.82 * static_cast<double>(n) * static_cast<double>(n);
  if (estimate > 2.0 * kMaxEnumeration ||
      (estimate > 0.5 * kMaxEnumeration && static_cast<double>(sublattice_count(n)) > kMaxEnumeration))
    throw cell_file::InputError(a.path, 0,
                               "the limits would try more than 10^8 sublattices of this cell (all of index up to " +
                                   std::to_string(n) + "); lower --max-area or --max-atoms");
  if (candidate_estimate(a, b, o.limits) > kMaxCandidates)
    throw cell_file::InputError(a.path, 0,
                                "the limits would try more than 2*10^9 pairs of first vectors with this cell; lower "
                                "--max-strain or --max-area");
  if (partner_estimate(a, b, o.limits) > kMaxEnumeration)
    throw cell_file::InputError(b.path, 0,
                               "the limits would list more than 10^8 vectors of this cell; lower --max-area, "
                               "--max-strain or --max-length");
}

void warn_centring(const Layer& c, const std::vector<Vec2>& centrings, double symprec) {
  const std::string t = centring_text(exact_centring(c.basis, c.sites.size(), centrings.front(), symprec));
  to_stderr("latticefit: warning: " + c.path + ": the cell is not primitive (its atoms repeat after the translation (" +
            t + ") of vectors 1 and 2); matches that need that translation are not found, and its lattice may "
            "lack symmetry that the layer has");
}

// The cell read, or its primitive cell (named `primitive` among the matrix
// files) when its atoms repeat after a translation that is not a lattice
// vector.
Layer prepare(int unit, const std::string& path, const Options& o, const char* primitive) {
  Layer layer = read_layer(unit, path);
  const std::vector<Vec2> centrings = find_centrings(layer, o.symprec);
  if (std::optional<Layer> p = primitive_layer(layer, centrings, o.symprec)) {
    layer = std::move(*p);
    layer.given->primitive_file = primitive;
  } else if (!centrings.empty()) {
    warn_centring(layer, centrings, o.symprec);
  }
  return layer;
}

// The layer's symmetry within symprec, and its lattice made exact for it. A
// distance of half the shortest lattice vector or more cannot tell atoms
// apart modulo the lattice.
LayerSymmetry symmetrize(Layer& layer, const Options& o) {
  const double shortest = norm(row1(apply(reduce({1, 0, 0, 1}, layer.basis), layer.basis)));
  if (!(o.symprec < 0.5 * shortest))
    throw cell_file::InputError(layer.path, 0,
                                "--symprec " + textio::shortest_text(o.symprec) + " Ang is not below half the "
                                "shortest lattice vector of this cell (" + textio::shortest_text(shortest) + " Ang)");
  const LayerSymmetry sym = find_symmetry(layer, o.symprec, !o.symmetry);
  if (const std::optional<Mat2> exact = exact_basis(layer.basis, sym)) {
    layer.as_read = layer.basis;
    layer.basis = *exact;
    layer.area = exact->a * exact->d;
  }
  return sym;
}

// Whether the primitive cell of a reduced layer is written: some match is
// over it and something is written (matrix files, CSV or JSON).
bool primitive_needed(const Options& o, const std::vector<Match>& matches, std::size_t writing, bool of_a) {
  if (writing == 0 && o.csv.empty() && o.json.empty()) return false;
  for (const Match& m : matches)
    if (of_a ? m.primitive_a : m.primitive_b) return true;
  return false;
}

// Refuses matrix files of an earlier run in the directory, or returns the
// numbers of those beyond the new ones, to be removed with --overwrite.
std::vector<int> stale_matrix_files(const Options& o, std::size_t writing) {
  std::vector<int> stale;
  if (writing == 0) return stale;
  if (const std::vector<std::string> hidden = hidden_matrix_files_in(o.out); !hidden.empty())
    to_stderr("latticefit: warning: " + o.out + ": holds " + std::to_string(hidden.size()) +
              " hidden files of a run that was killed while it wrote its matrix files (" + hidden.front() +
              (hidden.size() > 1 ? ", ..." : "") + "); remove them with: rm " +
              in_dir(o.out, ".TRAN_[AB]*.latticefit-*"));
  for (int n : matrix_files_in(o.out)) {
    if (!o.overwrite)
      throw OutputError{"latticefit: " + o.out + ": holds matrix files of an earlier run (" +
                        tranfile::file_name(tranfile::Side::A, static_cast<std::size_t>(n)) + " or " +
                        tranfile::file_name(tranfile::Side::B, static_cast<std::size_t>(n)) + "); use --overwrite to replace them or --out for another "
                        "directory"};
    if (static_cast<std::size_t>(n) > writing) stale.push_back(n);
  }
  return stale;
}

// The matrix files of the run: those written (TRAN_A<n>, TRAN_B<n> by
// match) and those of an earlier run that are removed.
struct MatrixFiles {
  std::vector<std::string> a, b, removed;
};

MatrixFiles matrix_files(const Options& o, std::size_t writing, const std::vector<int>& stale) {
  MatrixFiles m;
  for (std::size_t k = 0; k < writing; ++k) {
    m.a.push_back(in_dir(o.out, tranfile::file_name(tranfile::Side::A, k + 1)));
    m.b.push_back(in_dir(o.out, tranfile::file_name(tranfile::Side::B, k + 1)));
  }
  for (int n : stale) {
    for (tranfile::Side side : {tranfile::Side::A, tranfile::Side::B})
      m.removed.push_back(in_dir(o.out, tranfile::file_name(side, static_cast<std::size_t>(n))));
  }
  return m;
}

// Refuses a --csv or --json file that is one of the matrix files, which
// would replace or remove it.
void refuse_matrix_collisions(const Options& o, const MatrixFiles& m) {
  for (const auto& [option, file] : {std::pair{"--csv", o.csv}, std::pair{"--json", o.json}}) {
    if (file.empty() || file == "-") continue;
    for (const auto* names : {&m.a, &m.b, &m.removed})
      for (const auto& matrix : *names)
        if (output_place::same_file(file, matrix))
          throw OutputError{"latticefit: " + std::string(option) + " " + file + " and the matrix file " + matrix +
                            " name the same file"};
  }
}

int run(const Options& o) {
  Layer a = prepare(kUnitCellA, o.cell_a, o, kPrimitiveA), b = prepare(kUnitCellB, o.cell_b, o, kPrimitiveB);
  check_limits(o, a, b);
  const LayerSymmetry sym_a = symmetrize(a, o), sym_b = symmetrize(b, o);
  check_out_dir(o.out);

  const std::vector<LayerOperation> group = structure_group(sym_a, sym_b, o.rules.keep_mirrors);
  // Merging by symmetry finds the turned variants itself.
  Shortcuts shortcuts;
  if (o.symmetry) shortcuts = {sym_b.rotations.size(), sym_a.rotations};
  const std::vector<Match> matches = find_matches(o, a, b, o.limits, group, shortcuts);
  if (matches.size() > kManyMatches)
    to_stderr("latticefit: warning: " + std::to_string(matches.size()) +
              " matches; lower --max-area or --max-strain to see fewer");
  const std::size_t writing = std::min(o.write, matches.size());
  const MatrixFiles matrix = matrix_files(o, writing, stale_matrix_files(o, writing));
  refuse_matrix_collisions(o, matrix);
  // The primitive cells to write, and those of an earlier run to remove.
  std::vector<const Layer*> primitives;
  std::vector<std::string> stale_primitives;
  for (const Layer* l : {&a, &b}) {
    const char* name = l == &a ? kPrimitiveA : kPrimitiveB;
    const bool needed = primitive_needed(o, matches, writing, l == &a);
    std::error_code ec;
    if (std::filesystem::exists(in_dir(o.out, name), ec)) {
      // Refused where matrix files (written now or left) may depend on it.
      if (needed && !o.overwrite && (writing > 0 || !matrix_files_in(o.out).empty()))
        throw OutputError{"latticefit: " + o.out + ": holds a primitive cell of an earlier run (" + name +
                          "); use --overwrite to replace it or --out for another directory"};
      if (!needed && o.overwrite) stale_primitives.push_back(name);
    }
    if (needed) primitives.push_back(l);
  }

  if (o.draw > matches.size())
    throw OutputError{"latticefit: --draw " + std::to_string(o.draw) + ": the run found only " +
                      std::to_string(matches.size()) + " match(es)"};
  const Inputs in{a, b, sym_a, sym_b, o.limits, o.rules, o.symmetry, o.symprec};
  const bool table = o.csv != "-" && o.json != "-";
  const std::vector<Match> misses =
      matches.empty() && (table || !o.plot.empty()) ? nearest_misses(o, a, b, group, shortcuts) : std::vector<Match>{};
  if (table) {
    print_inputs(in);
    if (matches.empty())
      print_misses(in, misses);
    else
      print_matches(in, matches, o.show, writing);
  }

  program::Outputs files("latticefit");
  try {
    if (o.csv == "-") write_csv(textio::kConsoleOut, in, matches, writing);
    if (o.json == "-") write_json(textio::kConsoleOut, in, matches, writing);
    if (!o.csv.empty() && o.csv != "-") {
      files.open(kUnitCsv, o.csv);
      write_csv(kUnitCsv, in, matches, writing);
    }
    if (!o.json.empty() && o.json != "-") {
      files.open(kUnitJson, o.json);
      write_json(kUnitJson, in, matches, writing);
    }
    if (!o.plot.empty()) {
      files.open(kUnitPlot, o.plot);
      svg::write(kUnitPlot, matches.empty() ? plot_svg(in, misses, 0, true) : plot_svg(in, matches, o.show, false));
    }
    if (o.draw > 0) {
      files.open(kUnitDraw, o.draw_file);
      svg::write(kUnitDraw, drawing_svg(in, matches[o.draw - 1], o.draw));
    }
    for (std::size_t k = 0; k < writing; ++k) {
      files.open(kUnitTranA, matrix.a[k]);
      tranfile::write_matrix(kUnitTranA, as_file(matches[k].c.pa));
      files.open(kUnitTranB, matrix.b[k]);
      tranfile::write_matrix(kUnitTranB, as_file(matches[k].c.pb));
    }
    for (const Layer* l : primitives) {
      files.open(kUnitPrimitive, in_dir(o.out, l->given->primitive_file));
      write_primitive(kUnitPrimitive, *l);
    }
    for (const auto& file : matrix.removed) files.remove_at_commit(file);
    for (const std::string& name : stale_primitives) files.remove_at_commit(in_dir(o.out, name));
    files.commit();
  } catch (const textio::Failure& f) {
    throw files.problem(f);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return program::run(argc, argv, option_table(), program::FailureLine::WithChannel,
                      [](const program::Arguments& given) { return run(options_of(given)); });
}
