// The cells and pairs of a batch: the entries of the cell list, the list
// of pairs (every pair in list order, or those a pair file names), and the
// slice of it that one shard of N takes.
#pragma once

#include <cstddef>     // positions
#include <functional>  // the empty lines' sink
#include <string>      // names, paths
#include <vector>   // entries, pairs

namespace latticefit {

// One cell of the list.
struct ListEntry {
  std::string name;  // as the list writes it
  std::string path;  // the file: relative to the list's folder unless absolute
  int line = 0;      // the list's line
};

// The entries of the list file on channel `unit`: one cell file a line,
// '#' starting a comment (the whole line or the rest of it), blanks around
// a name left out. A line with nothing but blanks names no cell: it is
// passed over, and `empty` is told its line ("LIST, line 3: ..."). Throws
// cell_file::InputError when the list cannot be read.
std::vector<ListEntry> read_cell_list(int unit, const std::string& list,
                                      const std::function<void(const std::string&)>& empty);

// A pair of cells by their positions in the list (from 0): a above b.
struct CellPair {
  std::size_t a = 0, b = 0;
  bool operator==(const CellPair&) const = default;
};

// Every pair i < j in list order (by i, then j), with (i, i) before (i, i + 1)
// when `self`.
std::vector<CellPair> every_pair(std::size_t cells, bool self);

// The pairs of the pair file on channel `unit`, in its order: lines "I J"
// (positions in the list from 1) or two names as the list writes them; '#'
// comments and blank lines as in the list. Throws cell_file::InputError
// naming the line of a pair it cannot take.
std::vector<CellPair> read_pairs(int unit, const std::string& file, const std::vector<ListEntry>& cells);

// The positions p (from 0) of the pairs of shard i of n (1 <= i <= n) among
// `pairs` pairs: those with p mod n = i - 1, in order.
std::vector<std::size_t> shard_positions(std::size_t pairs, std::size_t i, std::size_t n);

}  // namespace latticefit
