// latticefit's command line: its option table, and the limits, outputs and
// rules of a run.
#pragma once

#include <cstddef>  // counts
#include <string>   // paths
#include <vector>   // the shards merged

#include "matches.h"          // MergeRules
#include "program/options.h"  // Table, Arguments
#include "search.h"           // Limits
#include "zsl.h"              // ZslTolerances

namespace latticefit {

// What a run does: one pair of cells, a list of cells, or shards joined.
enum class Mode { pair, batch, merge };

// The options of a run over a list of cells (--batch) and of --merge.
struct Batch {
  Mode mode = Mode::pair;
  std::string list;             // --batch LIST
  std::string pairs;            // --pairs FILE, empty for every pair
  bool self = false;            // each cell also with itself
  std::size_t best = 3;         // the best K matches of each pair
  std::size_t shard = 1, shards = 1;  // --shard I/N
  std::vector<std::string> merged;    // the shard files of --merge
};

struct Options {
  Limits limits;
  std::size_t show = 20, write = 20;
  std::string out = ".";
  bool overwrite = false;
  std::string csv, json;
  std::string plot;                  // --plot FILE
  std::size_t draw = 0;              // --draw N FILE: the row (1-based), 0 for none
  std::string draw_file;
  MergeRules rules;
  bool symmetry = true;
  double symprec = 0.01;  // Angstrom
  bool zsl = false;
  ZslTolerances zsl_tolerances;
  std::string cell_a, cell_b;
  bool quiet = false;  // no progress line (and no batch summary)
  Batch batch;
};

// The table of latticefit's options, --help and --version.
const program::Table& option_table();

// The options of a command line; throws program::BadArgument.
Options options_of(const program::Arguments& given);

}  // namespace latticefit
