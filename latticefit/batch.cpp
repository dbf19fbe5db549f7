#include "batch.h"

#include <algorithm>   // stable_sort, min: the order of the work
#include <atomic>      // pairs taken and done
#include <condition_variable>  // a pair done
#include <cstdint>     // the run's hash
#include <exception>   // a thread's failure for the caller
#include <filesystem>  // the entries resolved
#include <functional>  // the crew's job
#include <map>         // the outcomes held, the files seen
#include <memory>      // the layers read
#include <mutex>       // the outcomes between the threads
#include <optional>    // a layer that could be read
#include <thread>      // the crew made beside the reading
#include <utility>     // a file's device and inode
#include <vector>

#include <sys/stat.h>  // stat: the file a cell names

#include "batch_list.h"
#include "cell_file.h"      // InputError: a cell listed twice
#include "channels.h"       // the channel table
#include "crew.h"           // shared_crew: the pairs on the crew
#include "options.h"
#include "pair.h"           // prepare, match_pair
#include "program/outputs.h"  // the output transaction
#include "program/console.h"  // to_stderr
#include "program/run.h"    // problem_line
#include "progress.h"
#include "report.h"         // the CSV and JSON records of a match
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

// The outcome of one pair: its rows as CSV records and JSON objects (only
// those of the outputs asked for), and its lines for standard error.
struct PairOutcome {
  enum class Status { matched, none, skipped } status = Status::skipped;
  std::vector<std::string> csv, json;
  std::vector<std::string> lines;
};

// The outputs a pair's rows are made for.
struct Wanted {
  bool csv = false, json = false;
};

const char* over_text(bool primitive) { return primitive ? "primitive" : "cell"; }

// For each cell, the first cell of the list that is the same file (itself
// when none before it is); a file that cannot be found is the same as no
// other. One look at each file: a long list is not compared pair by pair.
std::vector<std::size_t> first_of_same_file(const std::vector<ListEntry>& cells) {
  std::map<std::pair<dev_t, ino_t>, std::size_t> seen;
  std::vector<std::size_t> first(cells.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    first[k] = k;
    struct stat st {};
    if (::stat(cells[k].path.c_str(), &st) != 0) continue;
    first[k] = seen.emplace(std::make_pair(st.st_dev, st.st_ino), k).first->second;
  }
  return first;
}

// The cells of the list that the pairs use, read and prepared on the
// caller's thread (the channels are the process's); a cell that cannot be
// read, or one that is a file listed before, has its line.
std::vector<std::optional<Layer>> read_cells(const Options& o, const std::vector<ListEntry>& cells,
                                             const std::vector<bool>& used, Progress& progress, bool& problems) {
  std::vector<std::optional<Layer>> out(cells.size());
  const Warn warn = [&](const std::string& text) { progress.print("latticefit: warning: " + text); };
  const std::vector<std::size_t> first = first_of_same_file(cells);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (!used[k]) continue;
    const std::size_t same = first[k];
    try {
      if (same != k)
        throw cell_file::InputError(o.batch.list, cells[k].line,
                                    cells[k].name + " is the file of line " + std::to_string(cells[same].line) + " (" +
                                        cells[same].name + ") again");
      out[k] = prepare(read_layer(unit::kCellA, cells[k].path), o, kPrimitiveA, warn);
    } catch (...) {  // the cell's line, as the program words it (problem_line rethrows what it does not word)
      progress.print(program::problem_line(option_table(), program::FailureLine::WithChannel, std::current_exception()));
      problems = true;
    }
  }
  return out;
}

// One pair matched, its best o.batch.best rows kept.
PairOutcome match_one(const Options& o, Wanted wanted, std::size_t p, const CellPair& pair,
                      const std::vector<ListEntry>& cells, const std::vector<std::optional<Layer>>& layers) {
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
      if (wanted.csv)
        out.csv.push_back(lead + rank + "," + csv_record(m, k + 1, 0) + "," + over_text(m.primitive_a) + "," +
                        over_text(m.primitive_b));
      if (wanted.json)
        out.json.push_back("{\"rank\": " + rank + ", " + json_members(m, k + 1, 0) + ", \"over_a\": \"" +
                         over_text(m.primitive_a) + "\", \"over_b\": \"" + over_text(m.primitive_b) + "\"}");
    }
  } catch (const std::exception& e) {  // limits refused for these cells, or no memory left
    out = PairOutcome{};
    out.lines.push_back("latticefit: " + both + ": " + e.what());
  }
  return out;
}

// How many pairs of consecutive positions the crew takes as one window, the
// most work first within it, and how far past the first pair not yet done
// a thread may start one: the outcomes held until they can be written are
// at most about 2 kAhead, whatever the number of pairs (kWindow <= kAhead,
// so that the first pair not done is always free to start). The last
// kAhead pairs are one window, free to start at any time: the longest of
// them start first, and the shortest fill the end of the run.
constexpr std::size_t kWindow = 32;
constexpr std::size_t kAhead = 4 * kWindow;

// Where the last window begins among n pairs.
std::size_t last_window(std::size_t n) { return n > kAhead ? n - kAhead : 0; }

// The order the crew takes the pairs in (indices into positions): windows
// of kWindow consecutive pairs in their order, then the last window, each
// window's pairs with the most work first by the search's estimate, so that
// no long pair of the window starts last and holds up its end; pairs of
// unread cells last in their window. Where the rows go does not depend on it.
std::vector<std::size_t> work_order(const Options& o, const std::vector<std::size_t>& positions,
                                    const std::vector<CellPair>& pairs, const std::vector<std::optional<Layer>>& layers) {
  std::vector<double> work(positions.size(), -1.0);
  for (std::size_t t = 0; t < positions.size(); ++t) {
    const CellPair& p = pairs[positions[t]];
    if (layers[p.a] && layers[p.b]) work[t] = candidate_estimate(*layers[p.a], *layers[p.b], o.limits);
  }
  std::vector<std::size_t> order(positions.size());
  for (std::size_t t = 0; t < order.size(); ++t) order[t] = t;
  const std::size_t last = last_window(order.size());
  for (std::size_t from = 0; from < order.size();) {
    const std::size_t to = from < last ? std::min(last, from + kWindow) : order.size();
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(from), order.begin() + static_cast<std::ptrdiff_t>(to),
                     [&](std::size_t x, std::size_t y) { return work[x] > work[y]; });
    from = to;
  }
  return order;
}

// The pairs' outcomes between the crew, which makes them, and the caller's
// thread, which writes them in the order of the pairs: each is kept from
// when its pair is done until it is taken, and a thread starts pair t only
// once t < (the first pair not done) + kAhead or t is in the last window.
class InOrder {
 public:
  explicit InOrder(std::size_t n) : done_(n, false), last_window_(last_window(n)) {}

  // Waits until pair t may start; false once the work is stopped.
  bool wait_turn(std::size_t t) {
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [&] { return stopped_ || may_start(t); });
    return !stopped_;
  }

  void finish(std::size_t t, PairOutcome r) {
    {
      std::lock_guard<std::mutex> lock(m_);
      held_.emplace(t, std::move(r));
      done_[t] = true;
      while (first_open_ < done_.size() && done_[first_open_]) ++first_open_;
    }
    changed_.notify_all();
  }

  // The caller's: the outcome of the next pair to write when it is done,
  // let go of here; else nothing.
  std::optional<PairOutcome> take() {
    std::lock_guard<std::mutex> lock(m_);
    const auto it = held_.find(written_);
    if (stopped_ || it == held_.end()) return std::nullopt;
    std::optional<PairOutcome> out(std::move(it->second));
    held_.erase(it);
    ++written_;
    return out;
  }

  // The caller's: waits until the next pair to write is done, or (with
  // `start`) until pair *start may begin, or every pair is taken, or the
  // work is stopped.
  void wait(std::optional<std::size_t> start) {
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [&] {
      return stopped_ || held_.count(written_) > 0 || (start && may_start(*start)) || written_ == done_.size();
    });
  }

  bool free_to_start(std::size_t t) {
    std::lock_guard<std::mutex> lock(m_);
    return may_start(t);
  }

  // No pair starts after this; wait_turn and next return at once. A
  // thread's failure is kept for the caller.
  void stop(std::exception_ptr failure = nullptr) {
    {
      std::lock_guard<std::mutex> lock(m_);
      stopped_ = true;
      if (failure && !failure_) failure_ = failure;
    }
    changed_.notify_all();
  }
  bool stopped() {
    std::lock_guard<std::mutex> lock(m_);
    return stopped_;
  }
  std::exception_ptr failure() {
    std::lock_guard<std::mutex> lock(m_);
    return failure_;
  }

 private:
  bool may_start(std::size_t t) const { return t < first_open_ + kAhead || t >= last_window_; }

  std::mutex m_;
  std::condition_variable changed_;
  std::vector<bool> done_;
  std::map<std::size_t, PairOutcome> held_;  // done, not yet taken
  std::size_t last_window_;                  // the first pair of the last window
  std::size_t first_open_ = 0;               // the first pair not done
  std::size_t written_ = 0;                  // the next pair to take
  bool stopped_ = false;
  std::exception_ptr failure_;
};

// The batch's outputs, written as the pairs' rows come: the CSV and the
// JSON each to its place (standard output or its file), the heads before
// the first pair, each pair's rows in the order of the pairs, the end after
// the last.
class RowWriter {
 public:
  RowWriter(const Options& o, std::size_t total, const std::string& id, const std::vector<std::size_t>& positions,
            const std::vector<CellPair>& pairs, const std::vector<ListEntry>& cells)
      : o_(o), total_(total), id_(id), positions_(positions), pairs_(pairs), cells_(cells) {
    if (o.csv.empty() && o.json.empty()) csv_ = textio::kConsoleOut;
    if (o.csv == "-") csv_ = textio::kConsoleOut;
    if (o.json == "-") json_ = textio::kConsoleOut;
    if (!o.csv.empty() && o.csv != "-") csv_ = unit::kCsv;
    if (!o.json.empty() && o.json != "-") json_ = unit::kJson;
  }

  Wanted wanted() const { return {csv_.has_value(), json_.has_value()}; }

  // The output to standard output first, then the one to a file.
  void head() {
    for (int to : places()) {
      if (to == csv_) {
        write_record(to, shard_line(o_.batch.shard, o_.batch.shards, total_, id_));
        write_record(to, "cell_a,cell_b,pair,rank," + csv_columns() + ",over_a,over_b");
      } else {
        write_record(to, "{");
        write_record(to, "  \"program\": \"latticefit 1.0\",");
        write_record(to, "  \"batch\": {\"shard\": " + std::to_string(o_.batch.shard) + ", \"shards\": " +
                             std::to_string(o_.batch.shards) + ", \"pairs\": " + std::to_string(total_) + ", \"run\": \"" +
                             id_ + "\"},");
        write_record(to, "  \"pairs\": [");
      }
    }
  }

  // The rows of the pair at positions[t].
  void rows(std::size_t t, const PairOutcome& r) {
    for (int to : places()) {
      if (to == csv_) {
        for (const std::string& rec : r.csv) write_record(to, rec);
        continue;
      }
      const CellPair& pair = pairs_[positions_[t]];
      static const char* const status[] = {"matched", "none", "skipped"};
      const std::string end = t + 1 < positions_.size() ? "]}," : "]}";
      write_record(to, "    {\"pair\": " + std::to_string(positions_[t] + 1) + ", \"cell_a\": " +
                           json_string(cells_[pair.a].name) + ", \"cell_b\": " + json_string(cells_[pair.b].name) +
                           ", \"status\": \"" + status[static_cast<int>(r.status)] + "\", \"matches\": [" +
                           (r.json.empty() ? end : ""));
      for (std::size_t k = 0; k < r.json.size(); ++k)
        write_record(to, "      " + r.json[k] + (k + 1 < r.json.size() ? "," : ""));
      if (!r.json.empty()) write_record(to, "    " + end);
    }
  }

  void end() {
    for (int to : places()) {
      if (to == json_) {
        write_record(to, "  ]");
        write_record(to, "}");
      }
    }
  }

 private:
  // The channels of the outputs asked for, standard output's first.
  std::vector<int> places() const {
    std::vector<int> out;
    for (const std::optional<int>& to : {csv_, json_})
      if (to == textio::kConsoleOut) out.push_back(*to);
    for (const std::optional<int>& to : {csv_, json_})
      if (to && *to != textio::kConsoleOut) out.push_back(*to);
    return out;
  }

  const Options& o_;
  std::size_t total_;
  const std::string& id_;
  const std::vector<std::size_t>& positions_;
  const std::vector<CellPair>& pairs_;
  const std::vector<ListEntry>& cells_;
  std::optional<int> csv_, json_;  // the channel of each output asked for
};

}  // namespace

std::string shard_line(std::size_t shard, std::size_t shards, std::size_t pairs, const std::string& run) {
  return "# latticefit batch: shard " + std::to_string(shard) + "/" + std::to_string(shards) + " of " +
         std::to_string(pairs) + " pairs, run " + run;
}

int run_batch(const Options& o) {
  // The crew's threads are made beside the reading of the list and the
  // cells; a crew that cannot be made is tried again, and reported, where
  // the pairs start.
  const std::jthread making = textio::thread_without_signals([] {
    try {
      textio::shared_crew();
    } catch (...) {
    }
  });
  const std::vector<ListEntry> cells = read_cell_list(unit::kList, o.batch.list, [](const std::string& text) {
    console::to_stderr("latticefit: warning: " + text);
  });
  const std::vector<CellPair> pairs =
      o.batch.pairs.empty() ? every_pair(cells.size(), o.batch.self) : read_pairs(unit::kPairs, o.batch.pairs, cells);
  const std::string id = run_id(o, cells, pairs);
  const std::vector<std::size_t> positions = shard_positions(pairs.size(), o.batch.shard, o.batch.shards);

  // The outputs opened first: a place that cannot take them is found before the work.
  program::Outputs files("latticefit");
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

  // The pairs on the crew; the caller's thread matches pairs too and, between
  // them, writes each pair's lines and rows once every pair before it is done
  // (the text layer's channels are the caller's), so that only the pairs in
  // flight and those done ahead of an earlier one are held.
  RowWriter writer(o, pairs.size(), id, positions, pairs, cells);
  const Wanted wanted = writer.wanted();
  InOrder queue(positions.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::int64_t> done{0};
  const auto total = static_cast<std::int64_t>(positions.size());
  const std::vector<std::size_t> order_of_work = work_order(o, positions, pairs, layers);
  const auto match = [&](std::size_t t) {
    queue.finish(t, match_one(o, wanted, positions[t], pairs[positions[t]], cells, layers));
    ++done;
    progress.tick();
  };
  const std::function<void(unsigned)> crew_job = [&](unsigned) {
    try {
      for (std::size_t k; !queue.stopped() && (k = next.fetch_add(1)) < positions.size();)
        if (queue.wait_turn(order_of_work[k])) match(order_of_work[k]);
    } catch (...) {  // no memory left for the bookkeeping: the caller reports it
      queue.stop(std::current_exception());
    }
  };
  std::size_t written = 0, matched = 0, none = 0, skipped = 0;
  const auto write_ready = [&] {
    for (std::optional<PairOutcome> r; (r = queue.take());) {
      for (const std::string& line : r->lines) progress.print(line);
      if (r->status == PairOutcome::Status::matched) ++matched;
      if (r->status == PairOutcome::Status::none) ++none;
      if (r->status == PairOutcome::Status::skipped) ++skipped;
      writer.rows(written++, *r);
    }
  };
  progress.watch([&](double t) { return "latticefit: " + progress_text(done.load(), total, "pairs", t); }, 0.0);
  textio::Crew& crew = textio::shared_crew();
  try {
    writer.head();
    crew.start(crew_job);
    try {
      for (std::size_t k; !queue.stopped() && (k = next.fetch_add(1)) < positions.size();) {
        const std::size_t t = order_of_work[k];
        for (write_ready(); !queue.stopped() && !queue.free_to_start(t); write_ready()) queue.wait(t);
        if (queue.stopped()) break;
        match(t);
      }
      for (write_ready(); !queue.stopped() && written < positions.size(); write_ready()) queue.wait(std::nullopt);
    } catch (...) {  // a refused write: the crew's threads stop at their next pair
      queue.stop();
      crew.wait();
      throw;
    }
    crew.wait();
    if (const std::exception_ptr failure = queue.failure()) std::rethrow_exception(failure);
    writer.end();
    files.commit();
  } catch (const textio::Failure& f) {
    progress.stop();
    throw files.problem(f);
  }
  progress.stop();
  if (!o.quiet)
    progress.print("latticefit: batch: " + std::to_string(positions.size()) + " pairs, " + std::to_string(matched) +
                   " with matches, " + std::to_string(none) + " without, " + std::to_string(skipped) + " skipped");
  return problems || skipped > 0 ? program::kFileProblem : program::kDone;
}

}  // namespace latticefit
