// One pair of cells matched: each layer prepared (reduced to its primitive
// cell when its atoms repeat), the limits checked before any long work, the
// symmetry found, and every match within the limits merged and ranked; or,
// when nothing matched, the nearest misses.
#pragma once

#include <functional>  // the warnings' sink
#include <memory>      // the merging tables
#include <optional>    // A's sublattices listed
#include <string>      // warnings
#include <vector>      // matches

#include "layer.h"     // Layer
#include "least_strain.h"  // LeastStrain::kEvery
#include "matches.h"   // Match, MergeTables
#include "options.h"   // Options
#include "search.h"    // Shortcuts, SublatticeOfA
#include "symmetry.h"  // LayerSymmetry

namespace latticefit {

// Where warnings go, one line each without "latticefit: warning: " (the
// program prints them on standard error with that prefix).
using Warn = std::function<void(const std::string&)>;

// The names of the primitive cells written beside the matrix files.
inline constexpr const char* kPrimitiveA = "POSCAR_primitive_A";
inline constexpr const char* kPrimitiveB = "POSCAR_primitive_B";

// The layer read, or its primitive cell (named `primitive` among the matrix
// files) when its atoms repeat after a translation that is not a lattice
// vector; a cell that repeats its atoms otherwise earns a warning.
Layer prepare(Layer read, const Options& o, const char* primitive, const Warn& warn);

// Refuses limits that would take more than a bounded amount of work with
// these layers (cell_file::InputError naming the layer and the limit to
// lower).
void check_limits(const Options& o, const Layer& a, const Layer& b);

struct PairRun {
  Layer a, b;                         // as the search used them (lattices made exact for their symmetry)
  LayerSymmetry sym_a, sym_b;
  Shortcuts shortcuts;
  // The structure group matches are merged by, with the rotations the
  // searches within o.limits walk (those of any strain limit: the twist
  // window decides them).
  std::shared_ptr<const MergeTables> merging;
  // A's sublattices that the searches walk (listed_sublattices), when few.
  std::optional<std::vector<SublatticeOfA>> sublattices_a;
  std::vector<Match> matches;         // ranked
};

// Two prepared layers made ready for the search: the limits checked, then
// each layer's symmetry found within o.symprec (and its lattice made exact
// for it). Throws cell_file::InputError for limits or cells it refuses.
PairRun settle_pair(const Options& o, Layer a, Layer b);

// The search of a settled pair: run.matches, ranked.
void find_matches(const Options& o, PairRun& run, const Warn& warn);

// settle_pair, then find_matches.
PairRun match_pair(const Options& o, Layer a, Layer b, const Warn& warn);

// The nearest misses when nothing matched: the same search with the strain
// limit doubled until three are found (from 10^-6 at least, up to 0.5),
// the smallest mismatch first, tied mismatches by fewer atoms. Only the
// first `first` rows are sure to be there (the rest may be left out);
// LeastStrain::kEvery: every one.
std::vector<Match> nearest_misses(const Options& o, const PairRun& run, std::size_t first);

}  // namespace latticefit
