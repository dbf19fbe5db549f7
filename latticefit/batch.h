// latticefit --batch: the pairs of a list of cells matched on the process's
// crew of threads, one pair a thread at a time, the best K matches of each
// pair kept, and one CSV (or JSON) of every pair's rows in the order of the
// pairs, the same bytes for any number of threads.
#pragma once

#include <string>  // the run's identity

#include "options.h"  // Options

namespace latticefit {

// The first line of a batch's CSV: "# latticefit batch: shard I/N of P
// pairs, run ID" (ID 16 hex digits).
std::string shard_line(std::size_t shard, std::size_t shards, std::size_t pairs, const std::string& run);

// Runs the batch of o.batch; returns the exit status (1 when a cell could
// not be read or a pair was refused, each reported on its line).
int run_batch(const Options& o);

}  // namespace latticefit
