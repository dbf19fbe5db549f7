// The nearest misses merged only as far as the table's rows need (taken in
// order of mismatch) against every miss merged: the same first rows, on
// pairs whose mismatches tie across many classes, whose lattices were made
// exact for their symmetry (the rows' mismatches then lie off those of the
// search), with a twist window, mirrors kept and no merging by symmetry.
// Whether a search holds enough rows, told before its rows are ranked; and
// the rows of the last search when the next one is too much to keep.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "layer_fixtures.h"
#include "least_strain.h"
#include "matches.h"
#include "options.h"
#include "pair.h"
#include "search.h"

namespace {

using latticefit::Layer;
using latticefit::Match;
using latticefit_fixtures::hexagonal;
using latticefit_fixtures::layer;

const double kThird = 1.0 / 3.0;

Layer graphene(double a) {
  return layer(hexagonal(a), {"C"}, {{0, 0.0, {0.0, 0.0}}, {0, 0.0, {kThird, 2 * kThird}}});
}
// Hexagonal within 0.01 Angstrom only: its lattice is made exact for the
// search.
Layer near_graphene() { return layer({2.46, 0.0, 1.23, 2.13}, {"C"}, {{0, 0.0, {kThird, kThird}}, {0, 0.0, {2 * kThird, 2 * kThird}}}); }
Layer mos2() {
  return layer(hexagonal(3.16), {"Mo", "S"},
               {{0, 0.0, {0.0, 0.0}}, {1, 1.56, {kThird, 2 * kThird}}, {1, -1.56, {kThird, 2 * kThird}}});
}
Layer square(double a) { return layer({a, 0.0, 0.0, a}, {"X"}, {{0, 0.0, {0.0, 0.0}}}); }
Layer rectangle(double x, double y) { return layer({x, 0.0, 0.0, y}, {"X"}, {{0, 0.0, {0.0, 0.0}}}); }

// A pair of layers and the limits of its search.
struct Row {
  const char* what;
  Layer a, b;
  double area, strain;
  bool twist_window = false;
  double lo = 0.0, hi = 0.0;
  bool keep_mirrors = false, symmetry = true;
};

latticefit::Options options_of(const Row& r) {
  latticefit::Options o;
  o.limits.max_area = r.area, o.limits.max_strain = r.strain;
  o.limits.twist_window = r.twist_window, o.limits.twist_lo = r.lo, o.limits.twist_hi = r.hi;
  o.rules.keep_mirrors = r.keep_mirrors, o.symmetry = r.symmetry;
  return o;
}

TEST(NearestMisses, FirstRowsAreThoseOfEveryMiss) {
  Row rows[] = {
      {"graphene / MoS2", graphene(2.46), mos2(), 30.0, 0.05},
      {"graphene / MoS2, twists 5 to 40", graphene(2.46), mos2(), 30.0, 0.05, true, 5.0, 40.0, true},
      {"graphene / graphene 2.467", graphene(2.46), graphene(2.467), 60.0, 1e-4},
      {"graphene / graphene 2.467, no symmetry", graphene(2.46), graphene(2.467), 20.0, 1e-4, false, 0, 0, false,
       false},
      {"graphene 2.467 / rectangle", graphene(2.467), rectangle(3.02, 3.0), 20.0, 0.05, false, 0, 0, false, false},
      {"near graphene / square", near_graphene(), square(1.05), 100.0, 1e-5, true, -30.0, 5.0},
      {"near graphene / rectangle", near_graphene(), rectangle(3.0, 3.02), 60.0, 1e-3},
      {"squares", square(1.0), square(1.05), 12.0, 1e-3},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    const latticefit::Options o = options_of(r);
    r.a.path = "A", r.b.path = "B";
    const latticefit::PairRun run = latticefit::settle_pair(o, r.a, r.b);
    const std::vector<Match> every = latticefit::nearest_misses(o, run, latticefit::LeastStrain::kEvery);
    const std::vector<Match> first = latticefit::nearest_misses(o, run, 3);
    ASSERT_GE(every.size(), 3u);
    ASSERT_GE(first.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(first[k].key, every[k].key);
      EXPECT_EQ(first[k].variants, every[k].variants);
      EXPECT_EQ(first[k].c.pa, every[k].c.pa);
      EXPECT_EQ(first[k].c.pb, every[k].c.pb);
      EXPECT_EQ(first[k].strain_max, every[k].strain_max);
      EXPECT_EQ(first[k].twist_deg, every[k].twist_deg);
    }
  }
}

// The search of a settled pair within lim (o.limits but for the strain) into
// a LeastStrain.
latticefit::LeastStrain searched(const latticefit::Options& o, const latticefit::PairRun& run,
                                 const latticefit::Limits& lim) {
  latticefit::LeastStrain collect(run.a, run.b, lim, run.merging, o.rules);
  latticefit::search(run.a, run.b, lim, [&](const latticefit::Hit& h) { collect.add(h); }, run.shortcuts);
  return collect;
}

TEST(NearestMisses, HasRowsAsEveryRowCounts) {
  // The strain limit is the search's own here.
  Row rows[] = {
      {"graphene / MoS2 at 10 %: no correspondence", graphene(2.46), mos2(), 30.0, 0.1},
      {"graphene / MoS2 at 20 %: two correspondences, one row", graphene(2.46), mos2(), 30.0, 0.2},
      {"graphene / MoS2 at 40 %", graphene(2.46), mos2(), 30.0, 0.4},
      {"rectangles, no symmetry: each correspondence a row", rectangle(3.0, 3.02), rectangle(3.1, 3.3), 12.0, 0.1,
       false, 0, 0, false, false},
      {"graphene / graphene 2.467, no symmetry", graphene(2.46), graphene(2.467), 10.0, 3e-3, false, 0, 0, false,
       false},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    const latticefit::Options o = options_of(r);
    r.a.path = "A", r.b.path = "B";
    const latticefit::PairRun run = latticefit::settle_pair(o, r.a, r.b);
    const latticefit::Limits& lim = o.limits;
    const std::size_t every = searched(o, run, lim).ranked(latticefit::LeastStrain::kEvery).size();
    for (std::size_t count = 1; count <= every + 2; ++count) {
      SCOPED_TRACE(count);
      latticefit::LeastStrain collect = searched(o, run, lim);
      EXPECT_EQ(collect.has_rows(count), every >= count);
      // Ranked after it, every row is there.
      EXPECT_EQ(collect.ranked(latticefit::LeastStrain::kEvery).size(), every);
    }
  }
}

TEST(NearestMisses, TooMuchToKeepGivesTheRowsOfTheSearchBefore) {
  // graphene / MoS2 within 30 A^2 from 5 %: no row within 10 %, one (of two
  // correspondences) within 20 %, three within 40 %. The bound holds the
  // search within 20 % and not the many classes within 40 %.
  latticefit::Options o;
  o.limits.max_area = 30.0;
  Layer a = graphene(2.46), b = mos2();
  a.path = "A", b.path = "B";
  const latticefit::PairRun run = latticefit::settle_pair(o, a, b);
  latticefit::Limits at = o.limits;
  at.max_strain = 0.2;
  const std::vector<Match> before = searched(o, run, at).ranked(latticefit::LeastStrain::kEvery);
  ASSERT_EQ(before.size(), 1u);
  const double held = 2.0;
  latticefit::Options bounded = o;
  bounded.limits.max_memory = latticefit::partner_list_bytes(run.a, run.b, at) +
                              latticefit::Collector::kept_bytes(held, held * static_cast<double>(run.merging->group.size())) +
                              held * sizeof(latticefit::Hit);

  ASSERT_EQ(latticefit::nearest_misses(o, run, 3).size(), 3u);
  const std::vector<Match> got = latticefit::nearest_misses(bounded, run, 3);
  ASSERT_EQ(got.size(), before.size());
  EXPECT_EQ(got[0].key, before[0].key);
  EXPECT_EQ(got[0].c.pa, before[0].c.pa);
  EXPECT_EQ(got[0].c.pb, before[0].c.pb);
  EXPECT_EQ(got[0].strain_max, before[0].strain_max);
}

}  // namespace
