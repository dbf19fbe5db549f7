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
#include <memory>    // the merging tables
#include <optional>  // the collector past the bound
#include <vector>    // correspondences, rows

#include "layer.h"        // Layer
#include "matches.h"      // Collector, Match, MergeRules, MergeTables
#include "search.h"       // Hit, Limits

namespace latticefit {

class LeastStrain {
 public:
  // As Collector's.
  LeastStrain(const Layer& a, const Layer& b, const Limits& lim, std::shared_ptr<const MergeTables> tables,
              MergeRules rules);

  // Takes one correspondence of the search. Throws MemoryExceeded where a
  // Collector given every correspondence so far would.
  void add(const Hit& h);

  // Every row, ranked mismatch first (RankOrder::strain_first).
  static constexpr std::size_t kEvery = std::numeric_limits<std::size_t>::max();

  // Whether there are at least `count` rows, once the search has ended:
  // without merging when fewer correspondences were found, else merging
  // only until that many rows are there.
  bool has_rows(std::size_t count);

  // The rows ranked mismatch first: every row when there are fewer than
  // `first` (or first is kEvery), else at least `first` rows whose first
  // `first` are those of every row. Once the search has ended; a later call
  // goes on merging from where an earlier one stopped.
  std::vector<Match> ranked(std::size_t first);

 private:
  // The held correspondences ordered by mismatch and an empty merged_, at
  // the first call.
  void start_merging();
  // Takes the held correspondences of mismatch up to `most` into merged_;
  // whether it took any.
  bool take_up_to(double most);
  // The rows merged so far, ranked mismatch first.
  std::vector<Match> merged_rows() const;

  Collector every_;                   // takes the correspondences once they are too many to hold
  bool collecting_ = false;           // every_ has taken them
  std::vector<Hit> held_;
  double drift_;  // how far a row's mismatch may lie from that of its correspondences
  // The held correspondences merged in order of mismatch (merging does not
  // depend on the order): order_[0, taken_) are in merged_, every one of
  // mismatch up to that of the last taken.
  std::optional<Collector> merged_;
  std::vector<double> mismatch_;     // of each held correspondence
  std::vector<std::size_t> order_;   // held_ by mismatch
  std::size_t taken_ = 0;
};

// How far the mismatch of a reported row (over the lattices as read) may lie
// from that of its correspondence in a search within max_strain (over the
// lattices made exact): the distortions between the two bases of each
// layer bound the ratios of the principal stretches, plus 1e-9 for
// rounding.
double row_drift(const Layer& a, const Layer& b, double max_strain);

}  // namespace latticefit
