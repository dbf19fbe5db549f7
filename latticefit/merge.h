// latticefit --merge: the shard CSVs of one batch joined into the CSV the
// batch writes unsharded, every shard checked first: none missing, none
// given twice, all of one run.
#pragma once

#include "options.h"  // Options

namespace latticefit {

// Joins o.batch.merged into o.csv (standard output when empty or "-");
// returns the exit status. A file that is no shard of the run, or a shard
// missing or repeated, is a program::FileProblem, with nothing written.
int run_merge(const Options& o);

}  // namespace latticefit
