// latticefit's search and merging as a whole, on layers built in memory:
// the shortcuts that leave out turned variants change no reported match,
// limits are inclusive at their exact values, and the commensurate twists of
// two equal hexagonal or square layers are the closed-form families.
#include <gtest/gtest.h>

#include <algorithm>  // find, sort
#include <array>
#include <cmath>   // cos, acos, fmod
#include <memory>
#include <numeric>  // gcd
#include <set>
#include <string>
#include <vector>

#include "equivalence.h"
#include "layer_fixtures.h"
#include "matches.h"
#include "options.h"
#include "pair.h"
#include "search.h"
#include "symmetry.h"

namespace {

using latticefit::Layer;
using latticefit::Limits;
using latticefit::Match;
using latticefit_fixtures::hexagonal;
using latticefit_fixtures::layer;

const double kThird = 1.0 / 3.0;

Layer graphene() { return layer(hexagonal(2.46), {"C"}, {{0, 0.0, {0.0, 0.0}}, {0, 0.0, {kThird, 2 * kThird}}}); }
Layer hbn() { return layer(hexagonal(2.504), {"B", "N"}, {{0, 0.0, {0.0, 0.0}}, {1, 0.0, {kThird, 2 * kThird}}}); }
Layer mos2() {
  return layer(hexagonal(3.16), {"Mo", "S"},
               {{0, 0.0, {0.0, 0.0}}, {1, 1.56, {kThird, 2 * kThird}}, {1, -1.56, {kThird, 2 * kThird}}});
}
Layer rectangle(double x, double y) { return layer({x, 0.0, 0.0, y}, {"X"}, {{0, 0.0, {0.0, 0.0}}}); }
Layer oblique() { return layer({2.7, 0.0, 0.9, 3.1}, {"X", "Y"}, {{0, 0.0, {0.0, 0.0}}, {1, 0.3, {0.3, 0.2}}}); }

// The ranked matches of a search, merged by the layers' symmetry.
std::vector<Match> run(const Layer& a, const Layer& b, const Limits& lim, bool shortcuts) {
  const auto sa = latticefit::find_symmetry(a, 0.01, false), sb = latticefit::find_symmetry(b, 0.01, false);
  latticefit::Shortcuts cut;
  if (shortcuts) cut = {sb.rotations.size(), sa.rotations};
  latticefit::Collector collect(
      a, b, lim, std::make_shared<const latticefit::MergeTables>(a, b, latticefit::structure_group(sa, sb, false), cut.a_rotations),
      {});
  latticefit::search(a, b, lim, [&](const latticefit::Hit& h) { collect.add(h); }, cut);
  return collect.ranked();
}

std::vector<latticefit::Key> keys(const std::vector<Match>& ms) {
  std::vector<latticefit::Key> out;
  for (const auto& m : ms) out.push_back(m.key);
  return out;
}

// Pairs of layers of several lattices, each with limits that give it a few
// dozen matches.
struct Pair {
  const char* what;
  Layer a, b;
  double area, strain;
};
std::vector<Pair> pairs() {
  return {{"graphene / MoS2", graphene(), mos2(), 200.0, 0.05},
          {"graphene / hBN", graphene(), hbn(), 120.0, 0.04},
          {"MoS2 / graphene", mos2(), graphene(), 200.0, 0.05},
          {"graphene / graphene", graphene(), graphene(), 150.0, 0.02},
          {"rectangles", rectangle(3.31, 4.38), rectangle(2.46, 4.26), 200.0, 0.05},
          {"oblique / graphene", oblique(), graphene(), 90.0, 0.05}};
}

TEST(Search, ShortcutsChangeNoMatch) {
  for (const auto& r : pairs()) {
    SCOPED_TRACE(r.what);
    Limits lim;
    lim.max_area = r.area, lim.max_strain = r.strain;
    const auto full = run(r.a, r.b, lim, false), cut = run(r.a, r.b, lim, true);
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(keys(cut), keys(full));
    for (std::size_t k = 0; k < full.size() && k < cut.size(); ++k) {
      EXPECT_EQ(cut[k].variants, full[k].variants);
      EXPECT_EQ(cut[k].c.pa, full[k].c.pa);
      EXPECT_EQ(cut[k].c.pb, full[k].c.pb);
    }
  }
}

// With every twist wanted, merging works out the twist only of the variants
// that may be the representative; a window of every twist works out each
// variant's. Both pick the same representative of every match.
TEST(Search, EveryTwistPicksTheRepresentativeAWindowOfEveryTwistPicks) {
  for (const auto& r : pairs()) {
    SCOPED_TRACE(r.what);
    Limits every;
    every.max_area = r.area, every.max_strain = r.strain;
    Limits window = every;
    window.twist_window = true, window.twist_lo = -180.0, window.twist_hi = 180.0;
    const auto fast = run(r.a, r.b, every, false), each = run(r.a, r.b, window, false);
    ASSERT_FALSE(fast.empty());
    ASSERT_EQ(keys(fast), keys(each));
    for (std::size_t k = 0; k < fast.size(); ++k) {
      EXPECT_EQ(fast[k].variants, each[k].variants);
      EXPECT_EQ(fast[k].c.pa, each[k].c.pa);
      EXPECT_EQ(fast[k].c.pb, each[k].c.pb);
      EXPECT_EQ(fast[k].twist_deg, each[k].twist_deg);
    }
  }
}

// Every correspondence a search finds, in the order it finds them.
struct Found {
  latticefit::IMat2 pa, pb;
  double e1, e2, twist;
  friend bool operator==(const Found&, const Found&) = default;
};
std::vector<Found> found_by(const Layer& a, const Layer& b, const Limits& lim, const latticefit::Shortcuts& cut,
                            const std::vector<latticefit::SublatticeOfA>* listed) {
  std::vector<Found> out;
  latticefit::search(
      a, b, lim,
      [&](const latticefit::Hit& h) {
        out.push_back({h.c.pa, h.c.pb, h.strain.e1, h.strain.e2, h.strain.rotation_degrees});
      },
      cut, listed);
  return out;
}

// A's sublattices listed once pair up as the walk of each search does, at
// every strain limit (the nearest misses' searches), with or without the
// shortcuts, a twist window or the limits on atoms and lengths; the tally
// of a listed search ends at every sublattice as a walk's does. A walk too
// long to hold is not listed.
TEST(Search, ListedSublatticesPairUpAsTheWalkDoes) {
  struct Row {
    const char* what;
    Layer a, b;
    double area;
    bool shortcuts = true, window = false;
    std::int64_t max_atoms = -1;
    double max_length = -1.0;
  } rows[] = {
      {"graphene / MoS2", graphene(), mos2(), 60.0},
      {"graphene / MoS2, every sublattice walked", graphene(), mos2(), 60.0, false},
      {"MoS2 / graphene, twists 5 to 40", mos2(), graphene(), 80.0, false, true},
      {"graphene / hBN, at most 40 atoms", graphene(), hbn(), 120.0, true, false, 40},
      {"rectangles, vectors up to 9 Ang", rectangle(3.31, 4.38), rectangle(2.46, 4.26), 100.0, true, false, -1, 9.0},
      {"oblique / graphene", oblique(), graphene(), 40.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto sa = latticefit::find_symmetry(r.a, 0.01, false), sb = latticefit::find_symmetry(r.b, 0.01, false);
    latticefit::Shortcuts cut;
    if (r.shortcuts) cut = {sb.rotations.size(), sa.rotations};
    Limits lim;
    lim.max_area = r.area, lim.max_atoms = r.max_atoms, lim.max_length = r.max_length;
    lim.twist_window = r.window, lim.twist_lo = 5.0, lim.twist_hi = 40.0;
    const auto listed = latticefit::listed_sublattices(r.a, r.b, lim, cut);
    ASSERT_TRUE(listed);
    for (const double strain : {0.01, 0.05, 0.2, 0.4}) {
      SCOPED_TRACE(strain);
      lim.max_strain = strain;
      latticefit::SearchTally walked, paired;
      latticefit::tally_searches(&walked);
      const std::vector<Found> walk = found_by(r.a, r.b, lim, cut, nullptr);
      latticefit::tally_searches(&paired);
      const std::vector<Found> from_list = found_by(r.a, r.b, lim, cut, &*listed);
      latticefit::tally_searches(nullptr);
      EXPECT_TRUE(strain < 0.2 || !walk.empty());
      EXPECT_EQ(from_list, walk);
      EXPECT_EQ(paired.done.load(), walked.done.load());
      EXPECT_EQ(paired.done.load(), paired.total.load());
    }
  }
  Limits wide;
  wide.max_area = 4000.0;
  EXPECT_FALSE(latticefit::listed_sublattices(graphene(), mos2(), wide, latticefit::Shortcuts{}));
}

// With B's k-fold turns, B's first vectors come from one sector of 360/k
// degrees (a 1e-7 degree slack either side): the correspondences of the
// whole search whose first vector of B lies there, no more and no fewer.
TEST(Search, BsTurnsTakeTheFirstVectorsOfOneSector) {
  struct Row {
    const char* what;
    Layer a, b;
    std::size_t turns;
  } rows[] = {
      {"graphene / MoS2, 3-fold", graphene(), mos2(), 3},
      {"MoS2 / graphene, 6-fold", mos2(), graphene(), 6},
      {"graphene / rectangle, 2-fold", graphene(), rectangle(3.1, 3.3), 2},
      {"graphene / square, 4-fold", graphene(), rectangle(3.0, 3.0), 4},
  };
  auto ordered = [](std::vector<Found> v) {
    std::sort(v.begin(), v.end(), [](const Found& x, const Found& y) {
      const auto key = [](const Found& f) {
        return std::array<std::int64_t, 8>{f.pa.a, f.pa.b, f.pa.c, f.pa.d, f.pb.a, f.pb.b, f.pb.c, f.pb.d};
      };
      return key(x) < key(y);
    });
    return v;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Limits lim;
    lim.max_area = 150.0;
    const double sector = 360.0 / static_cast<double>(r.turns);
    std::vector<Found> within;
    for (const Found& f : found_by(r.a, r.b, lim, latticefit::Shortcuts{}, nullptr)) {
      const latticefit::Vec2 v = latticefit::combine(f.pb.a, f.pb.b, r.b.basis);
      double turn = std::atan2(v.y, v.x) * 180.0 / 3.14159265358979323846;
      if (turn < 0.0) turn += 360.0;
      if (turn <= sector + 1e-7 || turn >= 360.0 - 1e-7) within.push_back(f);
    }
    const std::vector<Found> cut = found_by(r.a, r.b, lim, latticefit::Shortcuts{r.turns, {}}, nullptr);
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(ordered(cut), ordered(within));
  }
}

// A pair matched within a twist window walks every sublattice of A, so its
// merging remembers every variant: each match is one row, and a match of
// every twist.
TEST(Search, APairInATwistWindowKeepsEachMatchOnce) {
  struct Row {
    const char* what;
    Layer a, b;
    double area, strain, lo, hi;
  } rows[] = {
      {"graphene / MoS2, 5 to 40", graphene(), mos2(), 200.0, 0.05, 5.0, 40.0},
      {"graphene / hBN, -10 to 10", graphene(), hbn(), 200.0, 0.04, -10.0, 10.0},
      {"oblique / graphene, 0 to 90", oblique(), graphene(), 90.0, 0.05, 0.0, 90.0},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.a.path = "A", r.b.path = "B";
    latticefit::Options every;
    every.limits.max_area = r.area, every.limits.max_strain = r.strain;
    latticefit::Options window = every;
    window.limits.twist_window = true, window.limits.twist_lo = r.lo, window.limits.twist_hi = r.hi;
    const auto warn = [](const std::string&) {};
    const std::vector<latticefit::Key> all = keys(latticefit::match_pair(every, r.a, r.b, warn).matches);
    const std::vector<latticefit::Key> in = keys(latticefit::match_pair(window, r.a, r.b, warn).matches);
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(std::set<latticefit::Key>(in.begin(), in.end()).size(), in.size());
    for (const latticefit::Key& k : in) EXPECT_NE(std::find(all.begin(), all.end(), k), all.end());
  }
}

TEST(Search, LimitsAreInclusiveAtTheirExactValues) {
  // Squares of 1.05 and 1.00: the 1:1 match has strain 1.05 - 1 =
  // 0.050000000000000044 and an area of 1.05^2, both given as decimals.
  const Layer a = rectangle(1.05, 1.05), b = rectangle(1.0, 1.0);
  struct Row {
    double area, strain;
    bool found;
  } rows[] = {{1.1025, 0.05, true}, {1.1025, 0.0499, false}, {1.1024, 0.05, false}};
  for (const auto& r : rows) {
    Limits lim;
    lim.max_area = r.area, lim.max_strain = r.strain;
    const auto ms = run(a, b, lim, true);
    EXPECT_EQ(!ms.empty(), r.found) << r.area << " " << r.strain;
  }
}

// Twists of the commensurate hexagonal bilayers by the closed form:
// cos t = (3m^2 + 3mr + r^2/2) / (3m^2 + 3mr + r^2), gcd(m, r) = 1, with
// Sigma = 3m^2 + 3mr + r^2 (divided by 3 when r is a multiple of 3).
TEST(Search, CommensurateTwistsOfGrapheneAreTheClosedForms) {
  const int max_sigma = 61;
  std::multiset<long long> expected;  // (Sigma, twist in 1e-6 degrees of [0, 30])
  for (int m = 0; m < 20; ++m)
    for (int r = 1; r < 40; ++r) {
      if (std::gcd(m, r) != 1) continue;
      const double n = 3.0 * m * m + 3.0 * m * r + double(r) * r;
      const int sigma = static_cast<int>(r % 3 == 0 ? n / 3 : n);
      if (sigma > max_sigma) continue;
      double t = std::acos((3.0 * m * m + 3.0 * m * r + r * r / 2.0) / n) * 180.0 / 3.14159265358979323846;
      t = std::fmod(t, 60.0);
      if (t > 30.0) t = 60.0 - t;
      expected.insert(sigma * 100000000LL + std::llround(t * 1e6));
    }
  std::set<long long> families(expected.begin(), expected.end());
  Limits lim;
  lim.max_strain = 1e-9;
  lim.max_area = max_sigma * graphene().area * (1 + 1e-9);
  std::set<long long> got;
  for (const auto& m : run(graphene(), graphene(), lim, true)) {
    ASSERT_EQ(m.cells_a, m.cells_b);
    got.insert(m.cells_a * 100000000LL + std::llround(std::fabs(m.twist_deg) * 1e6));
  }
  EXPECT_EQ(got, families);
}

}  // namespace
