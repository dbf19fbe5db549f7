// POSCAR structure files: the records the programs read, one entry per
// record, and the records plystak writes.
#pragma once

#include <cstdint>      // int32_t
#include <span>         // name and count lists
#include <string>       // names
#include <string_view>  // names
#include <vector>       // tables

#include "lattice.h"        // Vec3, LatticeMatrix
#include "table_memory.h"  // long tables

namespace poscar {

using lattice::LatticeMatrix;  // records 3 to 5, vectors as rows
using lattice::Vec3;

// A table of position rows.
// Rows added by resize are left unset (the reader fills them), so a long
// table is first touched by the threads that convert its records.
using Table = std::vector<Vec3, table_memory::Unset<Vec3>>;

// The suite's record of a cell, as every program keeps one read from a
// POSCAR file: positions are fractional, whatever coordinate mode the file
// used. What goes into name and species is the reader's rule: the stacking
// reader (supercell_input.h) keeps the title record cut or padded to 8
// characters and names of 2 characters, the cell reader (cell_file.h) the
// title's first word and the element symbols.
struct Cell {
  std::string name;
  double scale = 1.0;  // as written: > 0 a factor, < 0 a target volume
  LatticeMatrix L;     // records 3 to 5, as written
  std::vector<std::string> species;
  std::vector<std::int32_t> counts;  // one per species
  Table frac;  // species by species, as in the file: the counts' sum of rows
};

// sqrt((x*x + y*y) + z*z) * scale, in that order.
double scaled_length(const Vec3& v, double scale);

// Record 1: the first list-directed text value, cut or padded to width.
std::string read_title(int unit, std::size_t width);

// Record 2: the first value, a double.
double read_scale(int unit);

// Records 3 to 5 and the position records: three doubles, one statement.
Vec3 read_triple(int unit);

// n position records into pos (n rows, or none when n <= 0), one statement
// each, as n read_triple calls give them; on many cores at once. Returns 3;
// or, for a statement that leaves a coordinate without a value (a null
// value, or a slash before the third), how many values it gave (0 to 2):
// the reading stops right after it, and pos holds the rows before it only.
std::size_t read_positions(int unit, Table& pos, std::int32_t n);

// Written records, each one formatted statement. Lattice, position and
// scale values use F16.12; one whose text would leave no blank before it
// gets a field one wider than its text.
void write_title(int unit, std::string_view name_a, std::string_view name_b);
void write_scale(int unit);                 // the single 1 in F12.8
void write_vector(int unit, const Vec3& v);  // a lattice or position record
void write_real(int unit, double v);         // one value, such as a scale record
void write_vector(int unit, float x, float y, double z);
void write_vectors(int unit, std::span<const Vec3> rows);  // one write_vector each, on many cores
void write_species(int unit, std::span<const std::string> names);  // 5(A4,2X) up to five, else one record
void write_counts(int unit, std::span<const std::int32_t> counts);  // 5(I4,2X) likewise, wider past I4
void write_mode(int unit);                  // "Direct" in A8

}  // namespace poscar
