// Reading the inputs of our own programs: a POSCAR unit cell with species
// and counts records, and a matrix file as the matchers write it. Every
// record goes through the text layer; a malformed record is an InputError
// naming the file and the line.
#pragma once

#include <cstddef>      // size_t
#include <cstdint>      // int32_t
#include <stdexcept>    // runtime_error
#include <string>       // names, messages
#include <string_view>  // records
#include <vector>       // tables

#include "poscar.h"    // Cell, LatticeMatrix, Vec3
#include "tranfile.h"  // TransformationMatrix

namespace cell_file {

// A problem in an input file: the file as named on the command line, the
// line (0 when the whole file is concerned) and what is wrong.
class InputError : public std::runtime_error {
 public:
  InputError(const std::string& file, int line, const std::string& what);
  // The same with the place given as text, such as "lines 2 to 4".
  InputError(const std::string& file, const std::string& where, const std::string& what);
};

// The text of an InputError: "FILE, line N: WHAT", or "FILE: WHAT" for line 0.
std::string input_error_text(const std::string& file, int line, const std::string& what);

// What a record holds too few values for: "expected WHAT, found N value(s)".
std::string too_few_values(std::string_view what, std::size_t found);

// What the position record of atom `atom` (counted from 1) holds: "the
// three coordinates of atom N".
std::string atom_coordinates(std::size_t atom);

// A read of line `line` that the text layer could not complete with
// failure `message` (textio.h): "the file ends before WHAT" at the end of
// the file (what not empty), "cannot read: " and the message's text
// otherwise.
InputError read_failure(const std::string& file, std::size_t line, int message, std::string_view what);

// The largest size of a fractional coordinate the reader takes: anything
// farther out is a broken file, and the bound keeps the image arithmetic in
// 64 bits.
inline constexpr double kCoordMax = 1.0e6;

// The refusal of atom `atom` (counted from 1) at a position that lies far
// outside the cell (or is not finite), without the file: "the position of
// atom N lies far outside the cell"; empty when it is inside the bound.
std::string position_fault(const poscar::Vec3& p, std::size_t atom);

// The refusal of a species name that is not an element symbol (empty or
// longer than 4 characters, after the part from "_" or "/" is cut off),
// or empty.
std::string species_fault(std::string_view name);

// Reads the cell file `path` on channel `unit`: the name is the title
// record's first word (may be empty), the species the element symbols.
poscar::Cell read_cell(int unit, const std::string& path);

// Every record of the text file `path` on channel `unit`, trailing blanks
// and carriage returns removed, refused as a cell file is (missing, a
// directory, unreadable, a record longer than 4096 characters).
std::vector<std::string> read_records(int unit, const std::string& path);

// Reads the matrix file `path` on channel `unit`: the header record, then
// three rows of three integers.
tranfile::TransformationMatrix read_matrix(int unit, const std::string& path);

// What keeps lattice L (rows as written) with the scale record `scale` from
// being a cell, or empty: vectors in one plane (lattice::handedness 0), or
// lengths or a volume that overflow a double or underflow to 0, of the
// vectors as written or in Angstrom (the scale factor or volume applied).
std::string lattice_fault(double scale, const poscar::LatticeMatrix& L);

// The refusal of a left-handed cell (vector 3 below the plane of vectors 1
// and 2) in the lattice records of `path`, with the fix.
InputError left_handed(const std::string& path);

// Throws left_handed(path) when lattice::handedness(L) is negative.
void require_right_handed(const std::string& path, const poscar::LatticeMatrix& L);

// The words of a record, split at blanks, tabs, carriage returns and commas.
std::vector<std::string> words(std::string_view record);

}  // namespace cell_file
