#include "batch.h"

#include <algorithm>   // stable_sort: the order of the work
#include <atomic>      // pairs done
#include <cstdint>     // the run's hash
#include <filesystem>  // a cell listed twice, the entries resolved
#include <memory>      // the layers read
#include <mutex>       // lines in the order of the pairs
#include <optional>    // a layer that could be read
#include <vector>

#include "batch_list.h"
#include "cell_file.h"      // InputError: a cell listed twice
#include "channels.h"       // the channel table
#include "options.h"
#include "pair.h"           // prepare, match_pair
#include "program/outputs.h"  // the output transaction
#include "program/console.h"  // to_stderr
#include "program/run.h"    // problem_line
#include "progress.h"
#include "report.h"         // the CSV and JSON records of a match
#include "slices.h"         // for_tasks: the pairs on the crew
#include "textio.h"         // shortest_text, kConsoleOut

namespace latticefit {
namespace {

namespace unit = channels::latticefit;

// The hash of the run's identity: 64-bit FNV-1a.
class RunHash {
 public:
  void add(const std::string& text) {
    for (unsigned char c : text + '\n') h_ = (h_ ^ c) * 0x100000001b3ULL;
  }
  std::string hex() const {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int shift = 60; shift >= 0; shift -= 4) out += digits[(h_ >> shift) & 15];
    return out;
  }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

// A cell as the run identifies it: its path as the list resolves it, dots
// taken out ("./LIST" and "LIST" give the same run).
std::string resolved(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

// The run's identity: the cells, the pairs and every option that changes rows.
std::string run_id(const Options& o, const std::vector<ListEntry>& cells, const std::vector<CellPair>& pairs) {
  RunHash h;
  h.add("latticefit batch 1");
  for (const ListEntry& c : cells) h.add(resolved(c.path));
  h.add("pairs");
  for (const CellPair& p : pairs) h.add(std::to_string(p.a) + " " + std::to_string(p.b));
  const Limits& l = o.limits;
  const auto num = [](double v) { return textio::shortest_text(v); };
  h.add("area " + num(l.max_area) + " atoms " + std::to_string(l.max_atoms) + " strain " + num(l.max_strain) +
        " length " + num(l.max_length));
  h.add(l.twist_window ? "twist " + num(l.twist_lo) + " " + num(l.twist_hi) : std::string("twist any"));
  h.add(std::string("multiples ") + (o.rules.multiples ? "1" : "0") + " mirrors " + (o.rules.keep_mirrors ? "1" : "0") +
        " symmetry " + (o.symmetry ? "1" : "0") + " symprec " + num(o.symprec));
  h.add(o.zsl ? "zsl " + num(o.zsl_tolerances.length) + " " + num(o.zsl_tolerances.angle) : std::string("zsl none"));
  h.add("best " + std::to_string(o.batch.best));
  return h.hex();
}

// The outcome of one pair: its rows as CSV records and JSON objects, and
// its lines for standard error.
struct PairOutcome {
  enum class Status { matched, none, skipped } status = Status::skipped;
  std::vector<std::string> csv, json;
  std::vector<std::string> lines;
};

const char* over_text(bool primitive) { return primitive ? "primitive" : "cell"; }

// The cells of the list that the pairs use, read and prepared on the
// caller's thread (the channels are the process's); a cell that cannot be
// read, or one that is a file listed before, has its line.
std::vector<std::optional<Layer>> read_cells(const Options& o, const std::vector<ListEntry>& cells,
                                             const std::vector<bool>& used, Progress& progress, bool& problems) {
  std::vector<std::optional<Layer>> out(cells.size());
  const Warn warn = [&](const std::string& text) { progress.print("latticefit: warning: " + text); };
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (!used[k]) continue;
    std::error_code ec;
    std::size_t same = k;
    for (std::size_t j = 0; j < k && same == k; ++j)
      if (std::filesystem::equivalent(cells[j].path, cells[k].path, ec)) same = j;
    try {
      if (same != k)
        throw cell_file::InputError(o.batch.list, cells[k].line,
                                    cells[k].name + " is the file of line " + std::to_string(cells[same].line) + " (" +
                                        cells[same].name + ") again");
      out[k] = prepare(read_layer(unit::kCellA, cells[k].path), o, kPrimitiveA, warn);
    } catch (const std::exception&) {
      progress.print(program::problem_line(option_table(), program::FailureLine::WithChannel, std::current_exception()));
      problems = true;
    } catch (const textio::Failure&) {
      progress.print(program::problem_line(option_table(), program::FailureLine::WithChannel, std::current_exception()));
      problems = true;
    }
  }
  return out;
}

// One pair matched, its best o.batch.best rows kept.
PairOutcome match_one(const Options& o, std::size_t p, const CellPair& pair, const std::vector<ListEntry>& cells,
                      const std::vector<std::optional<Layer>>& layers) {
  PairOutcome out;
  if (!layers[pair.a] || !layers[pair.b]) return out;  // the cell's line is printed already
  const std::string both = cells[pair.a].path + " with " + cells[pair.b].path;
  try {
    PairRun run = match_pair(o, *layers[pair.a], *layers[pair.b],
                             [&](const std::string& text) { out.lines.push_back("latticefit: warning: " + both + ": " + text); });
    if (run.matches.size() > o.batch.best) run.matches.resize(o.batch.best);
    out.status = run.matches.empty() ? PairOutcome::Status::none : PairOutcome::Status::matched;
    const std::string lead = csv_text(cells[pair.a].name) + "," + csv_text(cells[pair.b].name) + "," + std::to_string(p + 1) + ",";
    for (std::size_t k = 0; k < run.matches.size(); ++k) {
      const Match& m = run.matches[k];
      const std::string rank = std::to_string(k + 1);
      out.csv.push_back(lead + rank + "," + csv_record(m, k + 1, 0) + "," + over_text(m.primitive_a) + "," +
                        over_text(m.primitive_b));
      out.json.push_back("{\"rank\": " + rank + ", " + json_members(m, k + 1, 0) + ", \"over_a\": \"" +
                         over_text(m.primitive_a) + "\", \"over_b\": \"" + over_text(m.primitive_b) + "\"}");
    }
  } catch (const std::exception& e) {  // limits refused for these cells, or no memory left
    out = PairOutcome{};
    out.lines.push_back("latticefit: " + both + ": " + e.what());
  }
  return out;
}

// The order the crew takes the pairs in (indices into positions): the most
// work first by the search's estimate, so that no long pair starts last
// and holds up the end while the other threads wait; pairs of unread cells
// come last. Where the rows go does not depend on it.
std::vector<std::size_t> longest_first(const Options& o, const std::vector<std::size_t>& positions,
                                       const std::vector<CellPair>& pairs, const std::vector<std::optional<Layer>>& layers) {
  std::vector<double> work(positions.size(), -1.0);
  for (std::size_t t = 0; t < positions.size(); ++t) {
    const CellPair& p = pairs[positions[t]];
    if (layers[p.a] && layers[p.b]) work[t] = candidate_estimate(*layers[p.a], *layers[p.b], o.limits);
  }
  std::vector<std::size_t> order(positions.size());
  for (std::size_t t = 0; t < order.size(); ++t) order[t] = t;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return work[x] > work[y]; });
  return order;
}

void write_csv_file(int to, const std::string& first, const std::vector<PairOutcome>& outcomes) {
  write_record(to, first);
  write_record(to, "cell_a,cell_b,pair,rank," + csv_columns() + ",over_a,over_b");
  for (const PairOutcome& r : outcomes)
    for (const std::string& rec : r.csv) write_record(to, rec);
}

void write_json_file(int to, const Options& o, std::size_t total, const std::string& id,
                     const std::vector<std::size_t>& positions, const std::vector<CellPair>& pairs,
                     const std::vector<ListEntry>& cells, const std::vector<PairOutcome>& outcomes) {
  write_record(to, "{");
  write_record(to, "  \"program\": \"latticefit 1.0\",");
  write_record(to, "  \"batch\": {\"shard\": " + std::to_string(o.batch.shard) + ", \"shards\": " +
                       std::to_string(o.batch.shards) + ", \"pairs\": " + std::to_string(total) + ", \"run\": \"" + id +
                       "\"},");
  write_record(to, "  \"pairs\": [");
  for (std::size_t t = 0; t < outcomes.size(); ++t) {
    const PairOutcome& r = outcomes[t];
    const CellPair& pair = pairs[positions[t]];
    static const char* const status[] = {"matched", "none", "skipped"};
    const std::string end = t + 1 < outcomes.size() ? "]}," : "]}";
    write_record(to, "    {\"pair\": " + std::to_string(positions[t] + 1) + ", \"cell_a\": " + json_string(cells[pair.a].name) +
                         ", \"cell_b\": " + json_string(cells[pair.b].name) + ", \"status\": \"" +
                         status[static_cast<int>(r.status)] + "\", \"matches\": [" + (r.json.empty() ? end : ""));
    for (std::size_t k = 0; k < r.json.size(); ++k) write_record(to, "      " + r.json[k] + (k + 1 < r.json.size() ? "," : ""));
    if (!r.json.empty()) write_record(to, "    " + end);
  }
  write_record(to, "  ]");
  write_record(to, "}");
}

}  // namespace

std::string shard_line(std::size_t shard, std::size_t shards, std::size_t pairs, const std::string& run) {
  return "# latticefit batch: shard " + std::to_string(shard) + "/" + std::to_string(shards) + " of " +
         std::to_string(pairs) + " pairs, run " + run;
}

int run_batch(const Options& o) {
  const std::vector<ListEntry> cells = read_cell_list(unit::kList, o.batch.list, [](const std::string& text) {
    console::to_stderr("latticefit: warning: " + text);
  });
  const std::vector<CellPair> pairs =
      o.batch.pairs.empty() ? every_pair(cells.size(), o.batch.self) : read_pairs(unit::kPairs, o.batch.pairs, cells);
  const std::string id = run_id(o, cells, pairs);
  const std::vector<std::size_t> positions = shard_positions(pairs.size(), o.batch.shard, o.batch.shards);

  // The outputs opened first: a place that cannot take them is found before the work.
  program::Outputs files("latticefit");
  const bool to_console = o.csv.empty() && o.json.empty();
  try {
    if (!o.csv.empty() && o.csv != "-") files.open(unit::kCsv, o.csv);
    if (!o.json.empty() && o.json != "-") files.open(unit::kJson, o.json);
  } catch (const textio::Failure& f) {
    throw files.problem(f);
  }

  Progress progress(o.quiet);
  bool problems = false;
  std::vector<bool> used(cells.size(), false);
  for (std::size_t p : positions) used[pairs[p].a] = used[pairs[p].b] = true;
  const std::vector<std::optional<Layer>> layers = read_cells(o, cells, used, progress, problems);

  // The pairs on the crew; each pair's lines printed once every pair before it is done.
  std::vector<PairOutcome> outcomes(positions.size());
  std::vector<bool> finished(positions.size(), false);
  std::mutex in_order;
  std::size_t printed = 0;
  std::atomic<std::int64_t> done{0};
  const auto total = static_cast<std::int64_t>(positions.size());
  const std::vector<std::size_t> order_of_work = longest_first(o, positions, pairs, layers);
  progress.watch([&](double t) { return "latticefit: " + progress_text(done.load(), total, "pairs", t); }, 0.0);
  textio::for_tasks(positions.size(), [&](std::size_t k) {
    const std::size_t t = order_of_work[k];
    PairOutcome r = match_one(o, positions[t], pairs[positions[t]], cells, layers);
    std::lock_guard<std::mutex> lock(in_order);
    outcomes[t] = std::move(r);
    finished[t] = true;
    for (; printed < positions.size() && finished[printed]; ++printed)
      for (const std::string& line : outcomes[printed].lines) progress.print(line);
    ++done;
    progress.tick();
  });
  progress.stop();

  std::size_t matched = 0, none = 0, skipped = 0;
  for (const PairOutcome& r : outcomes) {
    if (r.status == PairOutcome::Status::matched) ++matched;
    if (r.status == PairOutcome::Status::none) ++none;
    if (r.status == PairOutcome::Status::skipped) ++skipped;
  }
  const std::string first = shard_line(o.batch.shard, o.batch.shards, pairs.size(), id);
  try {
    if (to_console || o.csv == "-") write_csv_file(textio::kConsoleOut, first, outcomes);
    if (o.json == "-") write_json_file(textio::kConsoleOut, o, pairs.size(), id, positions, pairs, cells, outcomes);
    if (!o.csv.empty() && o.csv != "-") write_csv_file(unit::kCsv, first, outcomes);
    if (!o.json.empty() && o.json != "-")
      write_json_file(unit::kJson, o, pairs.size(), id, positions, pairs, cells, outcomes);
    files.commit();
  } catch (const textio::Failure& f) {
    throw files.problem(f);
  }
  if (!o.quiet)
    progress.print("latticefit: batch: " + std::to_string(outcomes.size()) + " pairs, " + std::to_string(matched) +
                   " with matches, " + std::to_string(none) + " without, " + std::to_string(skipped) + " skipped");
  return problems || skipped > 0 ? program::kFileProblem : program::kDone;
}

}  // namespace latticefit
