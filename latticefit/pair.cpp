#include "pair.h"

#include <algorithm>  // find
#include <cmath>     // fmax, fmin
#include <functional>  // cref
#include <memory>    // the merging tables
#include <optional>  // a primitive cell, a lattice made exact, the search before
#include <utility>   // move

#include "cell_file.h"  // InputError
#include "centring.h"   // the centring translation as its fraction
#include "least_strain.h"
#include "primitive.h"
#include "textio.h"  // shortest_text
#include "zsl.h"

namespace latticefit {
namespace {

// A search that would visit more sublattices or partner vectors is refused,
// and one that would try more first partners (minutes of work).
constexpr double kMaxEnumeration = 1e8;
constexpr double kMaxCandidates = 2e9;
// More matches than this earn a warning.
constexpr std::size_t kManyMatches = 100000;
// The share of correspondence_estimate that a search finds at least (its
// limits on B's area and the multiples left out take some; graphene/MoS2
// at 5 % finds 0.73 of it): a search refused on the estimate before it
// starts would have passed the bound.
constexpr double kSureShare = 0.5;

// Refuses, before the search, limits whose matches would surely take more
// memory than --max-memory (the search itself stops where they do).
void check_memory(const Options& o, const PairRun& run) {
  if (o.zsl) return;  // ZSL's test keeps few of them
  const double group = static_cast<double>(run.merging->group.size());
  const double classes = kSureShare * correspondence_estimate(run.a, run.b, o.limits) / group;
  // The keys remembered of a class: those whose sublattice of A is the
  // walked one of its turns (a half turn keeps every sublattice).
  const std::vector<IMat2>& turns = run.shortcuts.a_rotations;
  double keys = group;
  if (shortcuts_apply(o.limits) && !turns.empty()) {
    const bool half_turn = std::find(turns.begin(), turns.end(), IMat2{-1, 0, 0, -1}) != turns.end();
    keys = group * (half_turn ? 2.0 : 1.0) / static_cast<double>(turns.size());
  }
  if (partner_list_bytes(run.a, run.b, o.limits) + Collector::kept_bytes(classes, classes * keys) > o.limits.max_memory)
    throw cell_file::InputError(run.a.path, 0, memory_refusal(o.max_memory_text));
}

// The search of the pair within lim (o.limits but perhaps for the strain),
// each correspondence that passes ZSL's test (when --zsl asks for it)
// handed to collect (a Collector or a LeastStrain of the pair's tables).
template <class Collect>
void search_into(const Options& o, const PairRun& run, const Limits& lim, Collect& collect) {
  const Layer &a = run.a, &b = run.b;
  const auto take = [&](const Hit& h) {
    if (!o.zsl || passes_zsl(a, b, h.c, o.zsl_tolerances)) collect.add(h);
  };
  // By reference: the search's function holds a pointer, not a copy on the heap.
  search(a, b, lim, std::cref(take), run.shortcuts, run.sublattices_a ? &*run.sublattices_a : nullptr);
}

// The rotations of A whose turned sublattices the search leaves out.
std::vector<IMat2> walked_rotations(const Limits& lim, const Shortcuts& shortcuts) {
  return shortcuts_apply(lim) ? shortcuts.a_rotations : std::vector<IMat2>{};
}

std::vector<Match> matches_within(const Options& o, const PairRun& run) {
  Collector collect(run.a, run.b, o.limits, run.merging, o.rules);
  search_into(o, run, o.limits, collect);
  return collect.ranked();
}

void warn_centring(const Layer& c, const std::vector<Vec2>& centrings, double symprec, const Warn& warn) {
  const std::string t = centring_text(exact_centring(c.basis, c.sites.size(), centrings.front(), symprec));
  warn(c.path + ": the cell is not primitive (its atoms repeat after the translation (" + t +
       ") of vectors 1 and 2); matches that need that translation are not found, and its lattice may "
       "lack symmetry that the layer has");
}

// The layer's symmetry within symprec, and its lattice made exact for it. A
// distance of half the shortest lattice vector or more cannot tell atoms
// apart modulo the lattice.
LayerSymmetry symmetrize(Layer& layer, const Options& o) {
  const double shortest = norm(row1(apply(reduce({1, 0, 0, 1}, layer.basis), layer.basis)));
  if (!(o.symprec < 0.5 * shortest))
    throw cell_file::InputError(layer.path, 0,
                                "--symprec " + textio::shortest_text(o.symprec) + " Ang is not below half the "
                                "shortest lattice vector of this cell (" + textio::shortest_text(shortest) + " Ang)");
  const LayerSymmetry sym = find_symmetry(layer, o.symprec, !o.symmetry);
  if (const std::optional<Mat2> exact = exact_basis(layer.basis, sym)) {
    layer.as_read = layer.basis;
    layer.basis = *exact;
    layer.area = exact->a * exact->d;
  }
  return sym;
}

}  // namespace

Layer prepare(Layer layer, const Options& o, const char* primitive, const Warn& warn) {
  const std::vector<Vec2> centrings = find_centrings(layer, o.symprec);
  if (std::optional<Layer> p = primitive_layer(layer, centrings, o.symprec)) {
    layer = std::move(*p);
    layer.given->primitive_file = primitive;
  } else if (!centrings.empty()) {
    warn_centring(layer, centrings, o.symprec, warn);
  }
  return layer;
}

void check_limits(const Options& o, const Layer& a, const Layer& b) {
  const std::int64_t n = max_index(a, b, o.limits);
  // 0.82 n^2 sublattices: decide on the estimate for huge n.
  const double estimate = 0.82 * static_cast<double>(n) * static_cast<double>(n);
  if (estimate > 2.0 * kMaxEnumeration ||
      (estimate > 0.5 * kMaxEnumeration && static_cast<double>(sublattice_count(n)) > kMaxEnumeration))
    throw cell_file::InputError(a.path, 0,
                                "the limits would try more than 10^8 sublattices of this cell (all of index up to " +
                                    std::to_string(n) + "); lower --max-area or --max-atoms");
  if (candidate_estimate(a, b, o.limits) > kMaxCandidates)
    throw cell_file::InputError(a.path, 0,
                                "the limits would try more than 2*10^9 pairs of first vectors with this cell; lower "
                                "--max-strain or --max-area");
  if (partner_estimate(a, b, o.limits) > kMaxEnumeration)
    throw cell_file::InputError(b.path, 0,
                                "the limits would list more than 10^8 vectors of this cell; lower --max-area, "
                                "--max-strain or --max-length");
}

PairRun settle_pair(const Options& o, Layer a, Layer b) {
  check_limits(o, a, b);
  PairRun run{std::move(a), std::move(b), {}, {}, {}, {}, {}, {}};
  run.sym_a = symmetrize(run.a, o);
  run.sym_b = symmetrize(run.b, o);
  // Merging by symmetry finds the turned variants itself.
  if (o.symmetry) run.shortcuts = {run.sym_b.rotations.size(), run.sym_a.rotations};
  run.merging = std::make_shared<const MergeTables>(run.a, run.b,
                                                    structure_group(run.sym_a, run.sym_b, o.rules.keep_mirrors),
                                                    walked_rotations(o.limits, run.shortcuts));
  run.sublattices_a = listed_sublattices(run.a, run.b, o.limits, run.shortcuts);
  check_memory(o, run);
  return run;
}

void find_matches(const Options& o, PairRun& run, const Warn& warn) {
  try {
    run.matches = matches_within(o, run);
  } catch (const MemoryExceeded&) {
    throw cell_file::InputError(run.a.path, 0, memory_refusal(o.max_memory_text));
  }
  if (run.matches.size() > kManyMatches)
    warn(std::to_string(run.matches.size()) + " matches; lower --max-area or --max-strain to see fewer");
}

PairRun match_pair(const Options& o, Layer a, Layer b, const Warn& warn) {
  PairRun run = settle_pair(o, std::move(a), std::move(b));
  find_matches(o, run, warn);
  return run;
}

std::vector<Match> nearest_misses(const Options& o, const PairRun& run, std::size_t first) {
  constexpr double kLoosest = 0.5;
  constexpr std::size_t kEnough = 3;
  // The last search, with fewer than three rows: ranked only when its rows
  // are the answer (the next search too much work or too much to keep).
  std::optional<LeastStrain> earlier;
  auto earlier_rows = [&earlier] {
    std::vector<Match> rows = earlier ? earlier->ranked(LeastStrain::kEvery) : std::vector<Match>{};
    rank_matches(rows, RankOrder::atoms_first);
    return rows;
  };
  for (double loose = std::fmax(2.0 * o.limits.max_strain, 1e-6);; loose *= 2.0) {
    Limits lim = o.limits;  // but for the strain: the pair's tables and sublattices of A hold
    lim.max_strain = std::fmin(loose, kLoosest);
    if (candidate_estimate(run.a, run.b, lim) > kMaxCandidates) return earlier_rows();  // too much work: what there is
    try {
      LeastStrain collect(run.a, run.b, lim, run.merging, o.rules);
      search_into(o, run, lim, collect);
      if (collect.has_rows(kEnough) || lim.max_strain == kLoosest)
        return collect.ranked(first > kEnough ? first : kEnough);
      earlier.emplace(std::move(collect));
    } catch (const MemoryExceeded&) {  // too much to keep: what there is
      std::vector<Match> found = earlier_rows();
      rank_matches(found, RankOrder::strain_first);
      return found;
    }
  }
}

}  // namespace latticefit
