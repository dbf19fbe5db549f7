#include "least_strain.h"

#include <algorithm>  // sort
#include <limits>     // infinity
#include <utility>    // move

#include "strain.h"  // deformation, mismatch

namespace latticefit {
namespace {

// The most correspondences held before they go to a Collector (160 bytes
// each).
constexpr std::size_t kMostHeld = std::size_t{1} << 16;

// The largest and smallest principal stretch from a layer's lattice made
// exact to the lattice as read.
struct Stretches {
  double most = 1.0, least = 1.0;
};
Stretches read_stretches(const Layer& l) {
  if (!l.as_read) return {};
  const lattice::Strain2 s = lattice::strain(deformation(*l.as_read, l.basis));
  return {1.0 + s.e1, 1.0 + s.e2};
}

}  // namespace

double row_drift(const Layer& a, const Layer& b, double max_strain) {
  constexpr double kRounding = 1e-9;
  const Stretches sa = read_stretches(a), sb = read_stretches(b);
  // The stretches of F over the read lattices lie within those over the
  // exact ones times [1 / ratio, ratio].
  const double ratio = (sa.most * sb.most) / (sa.least * sb.least);
  return (1.0 + max_strain) * (1.0 + kLimitSlack) * (ratio - 1.0) + kRounding;
}

LeastStrain::LeastStrain(const Layer& a, const Layer& b, const Limits& lim, std::shared_ptr<const MergeTables> tables,
                         MergeRules rules)
    : every_(a, b, lim, std::move(tables), rules), drift_(row_drift(a, b, lim.max_strain)) {}

void LeastStrain::add(const Hit& h) {
  if (!collecting_) {
    const double held = static_cast<double>(held_.size() + 1);
    if (held_.size() < kMostHeld && every_.surely_within(held, held * static_cast<double>(sizeof(Hit)))) {
      held_.push_back(h);
      return;
    }
    collecting_ = true;
    for (const Hit& x : held_) every_.add(x);
    held_ = std::vector<Hit>{};
  }
  every_.add(h);
}

void LeastStrain::start_merging() {
  if (merged_) return;
  mismatch_.resize(held_.size());
  order_.resize(held_.size());
  for (std::size_t k = 0; k < held_.size(); ++k) mismatch_[k] = mismatch(held_[k].strain), order_[k] = k;
  std::sort(order_.begin(), order_.end(), [this](std::size_t x, std::size_t y) { return mismatch_[x] < mismatch_[y]; });
  merged_.emplace(every_.fresh());
}

bool LeastStrain::take_up_to(double most) {
  start_merging();
  const std::size_t before = taken_;
  for (; taken_ < order_.size() && mismatch_[order_[taken_]] <= most; ++taken_) merged_->add(held_[order_[taken_]]);
  return taken_ > before;
}

std::vector<Match> LeastStrain::merged_rows() const {
  std::vector<Match> r = merged_->ranked();
  rank_matches(r, RankOrder::strain_first);
  return r;
}

bool LeastStrain::has_rows(std::size_t count) {
  if (collecting_) return every_.rows() >= count;
  if (held_.size() < count) return false;  // each correspondence is one row at most
  start_merging();
  while (taken_ < order_.size() && merged_->rows() < count) take_up_to(mismatch_[order_[taken_]]);
  return merged_->rows() >= count;
}

std::vector<Match> LeastStrain::ranked(std::size_t first) {
  if (collecting_) {
    std::vector<Match> every = every_.ranked();
    rank_matches(every, RankOrder::strain_first);
    return every;
  }
  // Those taken are every correspondence of mismatch up to that of the last
  // taken, and their rows every row of mismatch up to that less drift_.
  if (first == kEvery || first == 0 || !has_rows(first)) {  // every row
    take_up_to(std::numeric_limits<double>::infinity());
    return merged_rows();
  }
  // A class's row is fixed when the class is made: rows that number the
  // same after more were taken are the same rows.
  for (;;) {
    std::vector<Match> r = merged_rows();
    const std::size_t before = merged_->rows();
    if (taken_ == order_.size() || !take_up_to(settled_above(r, first) + drift_) || merged_->rows() == before) return r;
  }
}

}  // namespace latticefit
