/*
 * Joins the CSV slices of one batch into a single CSV. Each file is read and checked on its own,
 * its rows tagged with the pair number they carry, and then compared with the first file given.
 * Once the set is known to be complete, pointers to the rows are sorted by pair and written under
 * a new first line. The output is opened only after these checks, so a refused shard never touches
 * it.
 */
#include "merge.h"

#include <algorithm>  // stable_sort
#include <string>
#include <vector>

#include "batch.h"            // shard_line
#include "cell_file.h"        // read_records
#include "channels.h"         // the channel table
#include "program/outputs.h"  // the output transaction
#include "program/run.h"      // FileProblem
#include "report.h"           // write_record
#include "textio.h"           // kConsoleOut, list_read

namespace latticefit {
namespace {

namespace unit = channels::latticefit;

// One shard file in memory. read_shard lets it out only with 1 <= shard <= shards and with rows in
// ascending order of pair, which run_merge relies on for indexing.
struct Shard {
  std::string file;
  std::size_t shard = 0, shards = 0, pairs = 0;
  std::string run, header;
  std::vector<std::pair<std::size_t, std::string>> rows;  // the pair (from 1) of each record
};

[[noreturn]] void refuse(const std::string& file, const std::string& why) {
  throw program::FileProblem{"latticefit: " + file + ": " + why};
}

// A whole number of a shard's first line, or 0.
std::size_t whole(const std::string& text) {
  std::int32_t v = 0;
  // The digits are checked apart from to_integer so that a sign or a blank fails here whatever
  // to_integer accepts. 0 doubles as the failure value.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || !textio::list_read::to_integer(text, v))
    return 0;
  return static_cast<std::size_t>(v);
}

// Where the CSV field after the one that starts at `from` starts (past its
// comma), or npos: a quoted field runs to its closing quote ("" inside it
// being a quote of its text).
std::size_t next_field(const std::string& record, std::size_t from) {
  if (from >= record.size()) return std::string::npos;
  std::size_t k = from;
  if (record[k] == '"') {
    // In the record 1,"a,b",x the field at 2 closes at the quote at 6, not at the comma inside it,
    // so the next field starts at 8. A quote that never closes gives npos.
    for (++k; k < record.size(); ++k) {
      if (record[k] != '"') continue;
      if (k + 1 < record.size() && record[k + 1] == '"') ++k;
      else break;
    }
    if (k >= record.size()) return std::string::npos;
  }
  const std::size_t comma = record.find(',', k);
  return comma == std::string::npos ? comma : comma + 1;
}

// The pair (from 1) a batch row names in its third field, or 0.
std::size_t pair_of(const std::string& record) {
  std::size_t at = next_field(record, 0);
  if (at != std::string::npos) at = next_field(record, at);
  if (at == std::string::npos) return 0;
  // When no comma follows, the length is far larger than the record and substr stops at its end.
  return whole(record.substr(at, record.find(',', at) - at));
}

// A shard file read and its first line and rows checked.
Shard read_shard(const std::string& file) {
  const std::vector<std::string> records = cell_file::read_records(unit::kShard, file);
  Shard s;
  s.file = file;
  // "# latticefit batch: shard I/N of P pairs, run ID"
  const std::string lead = "# latticefit batch: shard ";
  const std::string first = records.empty() ? std::string() : records[0];
  const std::size_t slash = first.find('/'), of = first.find(" of "), run = first.find(" pairs, run ");
  if (first.compare(0, lead.size(), lead) == 0 && slash != std::string::npos && of != std::string::npos &&
      run != std::string::npos && slash < of && of < run) {
    s.shard = whole(first.substr(lead.size(), slash - lead.size()));
    s.shards = whole(first.substr(slash + 1, of - slash - 1));
    s.pairs = whole(first.substr(of + 4, run - of - 4));
    s.run = first.substr(run + 12);
  }
  // The pieces above are cut out loosely, so the line is built again from the parsed values and
  // must equal the one read. The range tests also leave shards at least 1, which the remainder
  // taken for each row below needs.
  if (s.shard < 1 || s.shard > s.shards || s.run.size() != 16 || s.run.find_first_not_of("0123456789abcdef") != std::string::npos ||
      shard_line(s.shard, s.shards, s.pairs, s.run) != first || records.size() < 2)
    refuse(file, "not a shard of a latticefit batch (its first line is not '" + lead + "I/N of P pairs, run ID')");
  s.header = records[1];
  for (std::size_t k = 2; k < records.size(); ++k) {
    const std::size_t p = pair_of(records[k]);
    // Shard 2/3 may hold pairs 2, 5, 8 and so on. Testing p < 1 first keeps p - 1 from wrapping.
    // An equal pair number is allowed, since one pair can have several rows.
    if (p < 1 || p > s.pairs || (p - 1) % s.shards != s.shard - 1 || (!s.rows.empty() && p < s.rows.back().first))
      refuse(file, "line " + std::to_string(k + 1) + " is no row of shard " + std::to_string(s.shard) + "/" +
                       std::to_string(s.shards) + " in the order of its pairs");
    s.rows.emplace_back(p, records[k]);
  }
  return s;
}

std::string shard_name(const Shard& s) { return "shard " + std::to_string(s.shard) + "/" + std::to_string(s.shards); }

}  // namespace

int run_merge(const Options& o) {
  std::vector<Shard> shards;
  for (const std::string& file : o.batch.merged) {
    Shard s = read_shard(file);
    if (!shards.empty()) {
      const Shard& f = shards.front();
      // Comparing with the first shard alone is enough, as equality with it makes all of them
      // agree.
      if (s.run != f.run || s.shards != f.shards || s.pairs != f.pairs || s.header != f.header)
        refuse(file, shard_name(s) + " of run " + s.run + " is not of the run of " + f.file + " (" + shard_name(f) +
                         " of run " + f.run + ")");
      for (const Shard& t : shards)
        if (t.shard == s.shard) refuse(file, shard_name(s) + " again (" + t.file + " holds it)");
    }
    shards.push_back(std::move(s));
  }
  const Shard& f = shards.front();
  // Indexed by shard number, so entry 0 stays unused. With repeats already refused, a gap here is
  // a shard that no file holds.
  std::vector<bool> given(f.shards + 1, false);
  for (const Shard& s : shards) given[s.shard] = true;
  for (std::size_t i = 1; i <= f.shards; ++i)
    if (!given[i])
      throw program::FileProblem{"latticefit: shard " + std::to_string(i) + "/" + std::to_string(f.shards) + " of run " +
                                 f.run + " is missing: none of the files given holds it"};

  // The pointers stay valid because shards no longer changes.
  std::vector<const std::pair<std::size_t, std::string>*> rows;
  for (const Shard& s : shards)
    for (const auto& r : s.rows) rows.push_back(&r);
  // A pair belongs to exactly one shard, so its rows all come from one file, and the stable sort
  // keeps them in that file's order.
  std::stable_sort(rows.begin(), rows.end(), [](const auto* x, const auto* y) { return x->first < y->first; });

  program::Outputs files("latticefit");
  const bool console = o.csv.empty() || o.csv == "-";
  const int to = console ? textio::kConsoleOut : unit::kCsv;
  try {
    if (!console) files.open(unit::kCsv, o.csv);
    write_record(to, shard_line(1, 1, f.pairs, f.run));
    write_record(to, f.header);
    for (const auto* r : rows) write_record(to, r->second);
    files.commit();
  } catch (const textio::Failure& e) {
    throw files.problem(e);
  }
  return program::kDone;
}

}  // namespace latticefit
