// The search for every match within the limits, without an angle grid:
// every sublattice of A by its Hermite normal form, reduced; every B vector
// of the right length as partner of A's first vector (which fixes the
// twist); the partner of the second vector in a small disc.
#pragma once

#include <atomic>      // the tally of a search
#include <cstdint>     // int64_t
#include <functional>  // the visitor of matches
#include <optional>    // sublattices listed or not
#include <vector>      // rotations

#include "equivalence.h"  // Correspondence
#include "layer.h"        // Layer
#include "memory.h"       // kDefaultMaxMemory, MemoryExceeded
#include "strain.h"       // Deformation, Principal

namespace latticefit {

// The limits of a search; a negative value means none.
struct Limits {
  double max_area = 400.0;      // each supercell, square Angstrom
  std::int64_t max_atoms = -1;  // both supercells together
  double max_strain = 0.05;     // largest principal strain of B fitted onto A
  bool twist_window = false;    // false: every twist
  double twist_lo = -180.0, twist_hi = 180.0;  // degrees, inclusive
  double max_length = -1.0;     // longest supercell vector, Angstrom
  double max_memory = kDefaultMaxMemory;  // bytes of the records the search keeps (memory.h)
};

// Limits are compared with this relative slack, so that a value exactly at
// a limit (as its decimal text gives it) is inside.
inline constexpr double kLimitSlack = 1e-12;

// The largest sublattice index of A that the limits allow.
std::int64_t max_index(const Layer& a, const Layer& b, const Limits& lim);

// The number of sublattices of index 1 to n: the sum of the divisor sums.
std::int64_t sublattice_count(std::int64_t n);

// The number of B vectors the search keeps in its list (an estimate from
// the area of the disc they fill).
double partner_estimate(const Layer& a, const Layer& b, const Limits& lim);

// The bytes of the B vectors the search keeps in its list (from
// partner_estimate).
double partner_list_bytes(const Layer& a, const Layer& b, const Limits& lim);

// The number of correspondences within the limits, before merging (each
// pairing of rows of a sublattice pair once): an estimate from the volume
// of the strains allowed, sum over A's sublattices of index n of
// vol * (n area_A / area_B)^2, which undercounts a little where the limit
// on B's area, --max-atoms or --max-length cut.
double correspondence_estimate(const Layer& a, const Layer& b, const Limits& lim);

// The most first partners the search would try (every sublattice of A with
// the longest first vector, every B vector of its annulus): the work it would
// take, an upper estimate.
double candidate_estimate(const Layer& a, const Layer& b, const Limits& lim);

// One correspondence found: its matrices (A's rows a reduced basis), the
// supercells in each layer's standard frame, F and its strains and twist.
struct Hit {
  Correspondence c;
  Mat2 u, v;
  lattice::Strain2 strain;  // principal strains of F, and its twist in a search with a twist window (else 0)
};

// What the search may leave out because merging finds it anyway, when every
// twist is wanted: matches turned by a rotation of A or of B are the same
// structure. With b_turns = k > 1 (B keeps a k-fold rotation), B's first
// vector is taken from one sector of 360/k degrees only (and a hair
// beyond); of the sublattices of A that A's rotations (as rows over A's
// vectors) turn into each other, only the one with the smallest Hermite
// normal form is walked.
struct Shortcuts {
  std::size_t b_turns = 1;
  std::vector<IMat2> a_rotations;
};

// The rotations among these (rows over A's vectors) that turn some
// sublattice into another, one of each pair w and -w (which turn every
// sublattice alike): the identity and the half turn leave every sublattice
// where it is. smallest_of_its_turns gives the same answer with these as
// with all of them.
std::vector<IMat2> moving_turns(const std::vector<IMat2>& rotations);

// Whether the sublattice with Hermite normal form h is the one the search
// walks among those the rotations (rows over A's vectors) make of it: no
// rotation gives a smaller form.
bool smallest_of_its_turns(const IMat2& h, const std::vector<IMat2>& rotations);

// Whether the form t comes before the form h of a sublattice of the same
// index in that choice: by its first row.
inline bool turned_before(const IMat2& t, const IMat2& h) { return t.a < h.a || (t.a == h.a && t.b < h.b); }

// Whether the shortcuts apply to a search within these limits (every twist
// wanted).
bool shortcuts_apply(const Limits& lim);

// How far the searches of one thread have come, for a progress line that
// another thread draws: the sublattices of A walked of the search's total.
struct SearchTally {
  std::atomic<std::int64_t> done{0}, total{0};
};

// The tally the searches of the calling thread count into from now on
// (nullptr: none).
void tally_searches(SearchTally* tally);

// A sublattice of A as the search pairs it: its index, its rows P_A (a
// reduced basis) and their vectors with their lengths, and the sublattices
// the walk has counted up to it (SearchTally::done).
struct SublatticeOfA {
  std::int64_t n = 0;
  IMat2 pa;
  Vec2 u1, u2;
  double len1 = 0.0, len2 = 0.0;
  std::int64_t counted = 0;
};

// The sublattices of A that a search within lim walks, in its order and
// without those the shortcuts leave out: the same at every strain limit.
// Listed when the walk is short (1024 sublattices at most), so that the
// searches of a pair at several strain limits (the nearest misses) pair
// them without walking A again; nothing for a longer walk, which each
// search takes itself.
std::optional<std::vector<SublatticeOfA>> listed_sublattices(const Layer& a, const Layer& b, const Limits& lim,
                                                             const Shortcuts& shortcuts);

// Every correspondence within the limits, once per sublattice pair and
// pairing of rows (but for those the shortcuts leave out). Throws
// MemoryExceeded when the partner list alone would pass lim.max_memory.
// listed: what listed_sublattices gives for these layers, shortcuts and
// limits (any strain limit), or nullptr to walk A's sublattices.
void search(const Layer& a, const Layer& b, const Limits& lim, const std::function<void(const Hit&)>& found,
            const Shortcuts& shortcuts = Shortcuts{}, const std::vector<SublatticeOfA>* listed = nullptr);

// Whether a twist lies in the window of the limits.
bool twist_allowed(const Limits& lim, double twist_deg);

}  // namespace latticefit
