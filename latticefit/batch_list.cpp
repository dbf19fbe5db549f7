/*
 * Turns the text of a cell list and an optional pair file into index pairs, and picks one shard's
 * share of them. The entries come first, since a pair holds only indices into them and a pair file
 * is checked against their count and names. Both readers strip comments the same way and count
 * every record, passed over or not, so that messages give the file's own line numbers. Nothing is
 * kept between calls.
 */
#include "batch_list.h"

#include <filesystem>  // the list's folder

#include "cell_file.h"  // read_records, InputError
#include "textio.h"     // list_read::to_integer

namespace latticefit {
namespace {

// A record without its comment and the blanks around what is left.
std::string without_comment(const std::string& record) {
  // Without a '#', find gives npos and substr keeps the whole record. A name can therefore not
  // contain '#'.
  const std::string text = record.substr(0, record.find('#'));
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// The blank-separated words of a text.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = text.find_first_not_of(" \t"); i != std::string::npos; i = text.find_first_not_of(" \t", i)) {
    const std::size_t end = text.find_first_of(" \t", i);
    out.push_back(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end;
  }
  return out;
}

// A position from 1 as the text of a whole number, or 0 when it is none.
std::size_t position_of(const std::string& word) {
  std::int32_t v = 0;
  // The digit test refuses signs before the conversion. 0 can stand for "no position" because
  // positions count from 1.
  if (word.find_first_not_of("0123456789") != std::string::npos || !textio::list_read::to_integer(word, v)) return 0;
  return static_cast<std::size_t>(v);
}

}  // namespace

std::vector<ListEntry> read_cell_list(int unit, const std::string& list,
                                      const std::function<void(const std::string&)>& empty) {
  const std::filesystem::path folder = std::filesystem::path(list).parent_path();
  std::vector<ListEntry> out;
  int line = 0;
  for (const std::string& record : cell_file::read_records(unit, list)) {
    ++line;
    std::string name = without_comment(record);
    // Only a blank line is reported; one with just a comment is passed over silently.
    if (name.empty() && record.find('#') == std::string::npos)
      empty(list + ", line " + std::to_string(line) + ": an empty line, passed over (each line names one cell file; "
            "'#' starts a comment)");
    if (name.empty()) continue;
    const std::filesystem::path p(name);
    // With the list "sets/list.txt", the name "a.cell" gives "sets/a.cell"; a list named without a
    // folder leaves names as they are.
    std::string path = p.is_absolute() || folder.empty() ? name : (folder / p).string();
    out.push_back({std::move(name), std::move(path), line});
  }
  return out;
}

std::vector<CellPair> every_pair(std::size_t cells, bool self) {
  std::vector<CellPair> out;
  // Three cells give (0,1), (0,2), (1,2), and six pairs with self.
  for (std::size_t i = 0; i < cells; ++i)
    for (std::size_t j = self ? i : i + 1; j < cells; ++j) out.push_back({i, j});
  return out;
}

std::vector<CellPair> read_pairs(int unit, const std::string& file, const std::vector<ListEntry>& cells) {
  std::vector<CellPair> out;
  int line = 0;
  for (const std::string& record : cell_file::read_records(unit, file)) {
    ++line;
    const std::vector<std::string> w = words(without_comment(record));
    if (w.empty()) continue;
    if (w.size() != 2)
      throw cell_file::InputError(file, line, "expected two cells (positions I J or names of the list), found " +
                                                  std::to_string(w.size()) + " word(s)");
    std::size_t at[2];
    for (int k = 0; k < 2; ++k) {
      const std::size_t n = position_of(w[k]);
      // A number in range is a position even if a cell bears it as its name. Among 3 cells "3"
      // gives index 2, while "7" is looked up as a name.
      if (n >= 1 && n <= cells.size()) {
        at[k] = n - 1;
        continue;
      }
      std::size_t found = cells.size();
      // The first of several equal names wins; a later one can be reached by its position.
      for (std::size_t c = 0; c < cells.size() && found == cells.size(); ++c)
        if (cells[c].name == w[k]) found = c;
      if (found == cells.size())
        throw cell_file::InputError(file, line, "'" + w[k] + "' is neither a position from 1 to " +
                                                    std::to_string(cells.size()) + " nor a name of the list");
      at[k] = found;
    }
    out.push_back({at[0], at[1]});
  }
  return out;
}

std::vector<std::size_t> shard_positions(std::size_t pairs, std::size_t i, std::size_t n) {
  std::vector<std::size_t> out;
  // Shard 2 of 3 among 8 pairs takes 1, 4, 7. n must not be 0, or p would never advance.
  for (std::size_t p = i - 1; p < pairs; p += n) out.push_back(p);
  return out;
}

}  // namespace latticefit
