// The rows of least mismatch among the correspondences of one search,
// without merging every correspondence: they are held until the search
// ends, then merged in order of mismatch only until the first rows ranked
// mismatch first are settled (every correspondence of a class has the
// class's principal strains). Past
// a bound on what it holds it hands every correspondence to a Collector,
// which merges each as it comes.
#pragma once

#include <cstddef>   // size_t
#include <limits>    // every row
#include <optional>  // the collector past the bound
#include <vector>    // correspondences, rows

#include "equivalence.h"  // LayerOperation
#include "layer.h"        // Layer
#include "matches.h"      // Collector, Match, MergeRules
#include "search.h"       // Hit, Limits

namespace latticefit {

class LeastStrain {
 public:
  // As Collector's.
  LeastStrain(const Layer& a, const Layer& b, const Limits& lim, std::vector<LayerOperation> group, MergeRules rules,
              std::vector<IMat2> walked = {});

  // Takes one correspondence of the search. Throws MemoryExceeded where a
  // Collector given every correspondence so far would.
  void add(const Hit& h);

  // Every row, ranked mismatch first (RankOrder::strain_first).
  static constexpr std::size_t kEvery = std::numeric_limits<std::size_t>::max();

  // The rows ranked mismatch first: every row when there are fewer than
  // `first` (or first is kEvery), else at least `first` rows whose first
  // `first` are those of every row.
  std::vector<Match> ranked(std::size_t first) const;

 private:
  Collector every_;                   // takes the correspondences once they are too many to hold
  bool collecting_ = false;           // every_ has taken them
  std::vector<Hit> held_;
  double drift_;  // how far a row's mismatch may lie from that of its correspondences
};

// How far the mismatch of a reported row (over the lattices as read) may lie
// from that of its correspondence in a search within max_strain (over the
// lattices made exact): the distortions between the two bases of each
// layer bound the ratios of the principal stretches, plus 1e-9 for
// rounding.
double row_drift(const Layer& a, const Layer& b, double max_strain);

}  // namespace latticefit
