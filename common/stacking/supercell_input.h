// Reading one supercell file to stack, with or without its console report:
// name, lengths, the species found, the counts, then the positions.
#pragma once

#include <cstdint>      // int32_t
#include <string>       // records 6 and 7
#include <string_view>  // file name

#include "poscar.h"

namespace stacking {

// The number of numeric fields (maximal runs of digits and points) in a text.
std::int32_t num_elements(std::string_view text);

// What read_structure gives: the layer (its name the title record cut or
// padded to 8 characters, its species names of 2), the lengths of its
// vectors 1 and 2 times the scale record as the report prints them, and
// records 6 and 7 as read, each cut or padded to 255 characters.
struct SupercellRead {
  poscar::Cell cell;
  double len1 = 0.0, len2 = 0.0;
  std::string species_record, counts_record;
};

// Reads a structure on its channel, printing its report when `report` is
// set. A selective-dynamics record before the mode record is skipped. A
// layer that cannot be stacked (no counts, no atoms, a negative count, a
// scale of 0) is refused in one line "PROGRAM: FILE: ..."; a position record
// that leaves a coordinate without a value (a null value, a slash before the
// third) in one line "PROGRAM: FILE, line N: ..." in cellgrow's words, as
// soon as it is read. Cartesian positions are turned into fractional ones
// of its own lattice. A failure of the text layer given to the caller names
// the line of the file (Failure::line), the names and counts records too.
SupercellRead read_structure(int unit, std::string_view file, std::string_view program = "plystak",
                             bool report = true);

}  // namespace stacking
