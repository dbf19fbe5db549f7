// latticefit: every pair of supercells of two 2-D cells that fits within a
// strain limit at some twist, merged into distinct structures, ranked, and
// written as matrix files for cellgrow --pair.
#include <filesystem>  // the output directory, stale matrix files
#include <string>
#include <utility>     // move
#include <vector>

#include "batch.h"  // --batch
#include "drawing.h"
#include "channels.h"   // the channel table
#include "files.h"
#include "layer.h"
#include "least_strain.h"  // every nearest miss
#include "matches.h"
#include "merge.h"  // --merge
#include "options.h"
#include "pair.h"  // one pair matched
#include "primitive.h"  // write_primitive
#include "plot.h"
#include "progress.h"  // the progress line of a long search
#include "output_place.h"  // outputs compared as files
#include "program/console.h"  // to_stderr
#include "program/outputs.h"  // the output transaction
#include "program/run.h"  // run: every problem's line and exit status
#include "report.h"
#include "svg.h"
#include "textio.h"  // Failure, list_read, edit::shortest

namespace {

using namespace latticefit;

// Channels of the files.
namespace unit = channels::latticefit;
constexpr int kUnitCellA = unit::kCellA, kUnitCellB = unit::kCellB, kUnitTranA = unit::kTranA, kUnitTranB = unit::kTranB,
              kUnitCsv = unit::kCsv, kUnitJson = unit::kJson, kUnitPrimitive = unit::kPrimitive,
              kUnitPlot = unit::kPlot, kUnitDraw = unit::kDraw;

using console::to_stderr;

void warn(const std::string& text) { to_stderr("latticefit: warning: " + text); }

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
  Layer read_a = prepare(read_layer(kUnitCellA, o.cell_a), o, kPrimitiveA, warn);
  Layer read_b = prepare(read_layer(kUnitCellB, o.cell_b), o, kPrimitiveB, warn);
  PairRun pair = settle_pair(o, std::move(read_a), std::move(read_b));
  check_out_dir(o.out);
  {
    // A search longer than a second shows the sublattices walked.
    Progress progress(o.quiet);
    SearchTally tally;
    if (progress.on()) tally_searches(&tally);
    progress.watch(
        [&tally](double t) { return "latticefit: " + progress_text(tally.done.load(), tally.total.load(), "sublattices", t); },
        1.0);
    find_matches(o, pair, [&progress](const std::string& text) { progress.print("latticefit: warning: " + text); });
    tally_searches(nullptr);
  }
  const Layer &a = pair.a, &b = pair.b;
  const LayerSymmetry &sym_a = pair.sym_a, &sym_b = pair.sym_b;
  const std::vector<Match>& matches = pair.matches;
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
  // The picture shows every miss, the table the first ones.
  const std::vector<Match> misses =
      matches.empty() && (table || !o.plot.empty())
          ? nearest_misses(o, pair, o.plot.empty() ? kMissesShown : LeastStrain::kEvery)
          : std::vector<Match>{};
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
                      [](const program::Arguments& given) {
                        const Options o = options_of(given);
                        switch (o.batch.mode) {
                          case Mode::batch: return run_batch(o);
                          case Mode::merge: return run_merge(o);
                          case Mode::pair: break;
                        }
                        return run(o);
                      });
}
