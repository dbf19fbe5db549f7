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

LeastStrain::LeastStrain(const Layer& a, const Layer& b, const Limits& lim, std::vector<LayerOperation> group,
                         MergeRules rules, std::vector<IMat2> walked)
    : every_(a, b, lim, std::move(group), rules, std::move(walked)), drift_(row_drift(a, b, lim.max_strain)) {}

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

std::vector<Match> LeastStrain::ranked(std::size_t first) const {
  if (collecting_) {
    std::vector<Match> every = every_.ranked();
    rank_matches(every, RankOrder::strain_first);
    return every;
  }
  // The correspondences taken in order of mismatch (merging does not depend
  // on the order): those taken are every one of mismatch up to that of the
  // last taken, and their rows every row of mismatch up to that less drift_.
  std::vector<double> strain(held_.size());
  std::vector<std::size_t> order(held_.size());
  for (std::size_t k = 0; k < held_.size(); ++k) strain[k] = mismatch(held_[k].strain), order[k] = k;
  std::sort(order.begin(), order.end(), [&strain](std::size_t x, std::size_t y) { return strain[x] < strain[y]; });
  Collector some = every_.fresh();
  std::size_t taken = 0;
  auto take_up_to = [&](double most) {
    const std::size_t before = taken;
    for (; taken < order.size() && strain[order[taken]] <= most; ++taken) some.add(held_[order[taken]]);
    return taken > before;
  };
  auto rows = [&some] {
    std::vector<Match> r = some.ranked();
    rank_matches(r, RankOrder::strain_first);
    return r;
  };
  if (first == kEvery || first == 0) {
    take_up_to(std::numeric_limits<double>::infinity());
    return rows();
  }
  while (taken < order.size() && some.rows() < first) take_up_to(strain[order[taken]]);
  for (;;) {
    std::vector<Match> r = rows();
    if (taken == order.size() || !take_up_to(settled_above(r, first) + drift_)) return r;
  }
}

}  // namespace latticefit
