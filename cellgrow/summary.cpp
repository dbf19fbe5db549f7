/*
 * Builds the one-line report of a supercell, adding up its counts for the atom total.
 */
#include "summary.h"

namespace cellgrow {

std::string summary(const std::string& out, const Supercell& s, std::int64_t cells) {
  std::int64_t atoms = 0;
  for (auto c : s.counts) atoms += c;
  std::string text = out + ": " + s.title + ", " + std::to_string(cells) + " cell(s), " + std::to_string(atoms) + " atoms (";
  // Runs over species, so counts needs an entry for each.
  for (std::size_t i = 0; i < s.species.size(); ++i)
    text += (i ? ", " : "") + s.species[i] + " " + std::to_string(s.counts[i]);
  return text + ")";
}

}  // namespace cellgrow
