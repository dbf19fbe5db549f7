// From raw correspondences to the rows the program reports: equivalent
// ones merged into one class with a representative and a count of
// variants, multiples dropped, each written in the basis the matrix files
// use, and the classes ranked by atoms, mismatch, |twist| and key (or, for
// the nearest misses, mismatch first), with values that agree to a relative
// 1e-9 counted as tied.
#pragma once

#include <array>          // the frames of the operations
#include <cstdint>        // int64_t
#include <memory>         // the tables shared by a pair's collectors
#include <vector>         // rows

#include "equivalence.h"  // Correspondence, Key, LayerOperation
#include "key_table.h"    // KeyTable
#include "layer.h"        // Layer, GivenCell
#include "search.h"       // Hit, Limits
#include "strain.h"       // Biot, StackedCell
#include "tranfile.h"     // TransformationMatrix

namespace latticefit {

// One reported match, everything computed from the matrices as written.
struct Match {
  Correspondence c;  // rows as in TRAN_A<n> and TRAN_B<n>: over each cell as given where they fit in it
  bool primitive_a = false, primitive_b = false;  // rows over the primitive cell of a reduced layer instead
  Key key;           // the smallest key over the structure's variants
  std::int64_t cells_a = 0, cells_b = 0, atoms_a = 0, atoms_b = 0;
  double area_a = 0.0, area_b = 0.0;
  double twist_deg = 0.0;   // polar twist of B against A
  lattice::Strain2 strain;  // principal strains of F
  double strain_max = 0.0;
  Biot biot;
  StackedCell stacked;  // per-layer strains and twist in the built cell
  double len_a1 = 0.0, len_a2 = 0.0, angle_a = 0.0, len_b1 = 0.0, len_b2 = 0.0, angle_b = 0.0;
  std::int64_t variants = 0;  // distinct correspondences merged into this row
  bool turned = false;  // written in another basis so that cellgrow --pair keeps B's axes
};

struct MergeRules {
  bool multiples = false;     // keep supercells of smaller matches
  bool keep_mirrors = false;  // a mirrored bilayer is a match of its own
};

// What merging looks up for each operation of the structure group, the
// same for every search of one pair: built once for the pair and shared by
// its collectors (fresh ones too), never changed after construction. group:
// the operations of structure_group (only the identity pair for no merging
// by symmetry). walked: A's rotations when the search walks only the
// smallest of each turned set of A's sublattices (Shortcuts), so that only
// those variants need remembering; the tables keep their moving_turns. a
// and b: the layers as the collectors take them.
struct MergeTables {
  MergeTables(const Layer& a, const Layer& b, std::vector<LayerOperation> group, const std::vector<IMat2>& walked);
  std::vector<LayerOperation> group;
  std::vector<IMat2> walked;  // moving_turns of the rotations given
  // F' = a F b for each operation's variant, F that of a correspondence.
  struct Frame {
    std::array<std::array<double, 2>, 2> a, b;
  };
  std::vector<Frame> frames;
  // The group's distinct W_A, the one of each operation, and for each W_A
  // and rotation of walked the W_A that is their product (all of them when
  // turned_closed: the turns of a variant's sublattice of A are other
  // variants' sublattices).
  std::vector<IMat2> turns_a;
  std::vector<std::size_t> turn_of_op;
  std::vector<std::size_t> turned;
  bool turned_closed = false;
};

class Collector {
 public:
  // tables: those of the layers a and b (MergeTables).
  Collector(const Layer& a, const Layer& b, const Limits& lim, std::shared_ptr<const MergeTables> tables,
            MergeRules rules);

  // Takes one correspondence of the search.
  void add(const Hit& h);

  // The distinct matches, ranked.
  std::vector<Match> ranked() const;

  // The number of rows ranked() gives.
  std::size_t rows() const;

  // The number of correspondences taken so far (before merging).
  std::int64_t raw() const { return raw_; }

  // A collector of the same layers, limits, tables and rules that has taken
  // nothing.
  Collector fresh() const { return Collector(a_, b_, lim_, tables_, rules_); }

  // Whether `hits` more correspondences, each a class of its own with every
  // variant's key remembered, and `extra` bytes held besides, stay within
  // the bound: add then cannot throw MemoryExceeded while taking them.
  bool surely_within(double hits, double extra) const;

  // The bytes kept for this many classes and remembered keys, through to
  // the ranked rows (the vectors' growth and the ranking's copies
  // included). add throws MemoryExceeded when these and the partner list
  // (partner_list_bytes) would pass lim.max_memory.
  static double kept_bytes(double classes, double keys);

 private:
  struct Class {
    double best_twist = 0.0;
    Key best_key, key;
    std::int64_t variants = 0;
  };
  // Whether the sublattice of A of the form forms_[t] is the one the search
  // walks among its turns by the tables' walked rotations.
  bool walked(std::size_t t) const;
  const Layer& a_;
  const Layer& b_;
  Limits lim_;
  std::shared_ptr<const MergeTables> tables_;
  MergeRules rules_;
  // Scratch of add, kept between calls: for each W_A the form of P_A W_A
  // and P_B under the same row operations, each operation's key and the
  // operations in order of key.
  std::vector<IMat2> forms_, rows_b_;
  std::vector<Key> keys_;
  std::vector<std::array<std::uint64_t, 2>> packed_;  // the keys in words that compare as they do
  std::vector<std::size_t> order_;
  std::vector<double> cosines_;  // of the twists of the distinct keys
  std::vector<char> walked_turns_;  // walked(t) for each W_A
  struct Shown {  // a variant that may represent its class
    double twist;
    const Key* key;
    bool fits;  // the rows fit in the cells as given
  };
  std::vector<Shown> shown_;
  KeyTable seen_;  // every variant of every class met, to its class
  std::vector<Class> classes_;
  std::int64_t raw_ = 0;
  double budget_;  // bytes for classes and keys: the bound less the partner list
};

// F of a correspondence, and its twist, from the cells' bases.
lattice::Deformation2 correspondence_deformation(const Layer& a, const Layer& b, const Correspondence& c);
double correspondence_twist(const Layer& a, const Layer& b, const Correspondence& c);

// The basis a match is written in: among the reduced bases of A's
// supercell (|u1| <= |u2|, |u1 . u2| <= |u1|^2 / 2, det > 0; they differ
// only where lengths tie), the one whose angle lies on the side of 90
// degrees that the cell's own angle lies on (a 120 degree cell gives 120
// degree supercells), then the one whose P_A lies nearest the identity
// (the sum of the squares of P_A - I), then P_B, then the smallest entries
// of P_A and P_B in order: the identity whenever it is one of them. Returns
// the correspondence in that basis (the same rows operations on P_B).
Correspondence written_basis(const Mat2& basis_a, const Correspondence& c);

// The 3x3 matrix of a file: P with a 0 appended to its rows, row 3 0 0 1.
tranfile::TransformationMatrix as_file(const IMat2& p);

// The reported row of one correspondence (rows over the cells the search
// uses, basis_a being A's lattice as read): in its written basis, written
// over each cell as given where it is a sublattice of it (else over the
// primitive cell), turned by a quarter if cellgrow --pair would exchange B's
// axes of the cells and matrices so written, and every quantity of the row.
Match describe_match(const Layer& a, const Layer& b, const Correspondence& c);

// The orders of the rows: the matches by total atoms, then mismatch, then
// |twist|, then key; the nearest misses by mismatch, then total atoms, then
// |twist|, then key. Mismatches that agree to a relative 1e-9 (or 1e-12
// near zero) are tied, and so are |twist| values within 1e-9 degrees: the
// values sorted, each run of values within that of the run's smallest.
enum class RankOrder { atoms_first, strain_first };
void rank_matches(std::vector<Match>& matches, RankOrder order);

// The least mismatch M such that the first `count` rows of `rows` (ranked
// mismatch first, at least `count` of them) are the first `count` of any
// larger set that adds only rows of mismatch above M: the count-th row's
// mismatch with the tie slack (its tie group holds none above that).
// Infinity when one of the first rows has a |twist| that differs from that
// of another row of its tie group and atoms by a nonzero amount within the
// twist tie: whether those two tie depends on the twists of every row.
double settled_above(const std::vector<Match>& rows, std::size_t count);

}  // namespace latticefit
