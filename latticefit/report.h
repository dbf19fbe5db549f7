// What latticefit shows and writes: the table on standard output, every
// match as CSV or JSON, and the matrix files in the four-record layout
// cellgrow reads.
#pragma once

#include <string>  // names
#include <string_view>  // records
#include <vector>  // rows

#include "layer.h"     // Layer
#include "matches.h"   // Match
#include "search.h"    // Limits
#include "symmetry.h"  // LayerSymmetry
#include "tranfile.h"  // Side

namespace latticefit {

struct Inputs {
  const Layer& a;
  const Layer& b;
  const LayerSymmetry& sym_a;
  const LayerSymmetry& sym_b;
  const Limits& limits;
  MergeRules rules;
  bool symmetry = true;  // merged by the layers' symmetry
  double symprec = 0.01;  // the distance symmetry was judged within, Angstrom
};

// The value a match's number is shown as (in the table, CSV and JSON): a
// value within 4 units in the last place of a decimal of 12 significant
// digits becomes that decimal's double; with zero_scale 1 (a strain, a
// difference from 1), within 4 units of 1's last place of zero it is 0;
// zero is never negative.
double shown(double v, double zero_scale = 0.0);

// The name of a side's matrix file of row n (1-based), empty past `written`.
std::string matrix_file(tranfile::Side side, std::size_t n, std::size_t written);

// The blocks of both cells and the limits.
void print_inputs(const Inputs& in);

// The count of matches and the first `show` rows (0: all), with the names
// of the matrix files written for the first `written` (and of the
// primitive cell a row's matrices are over).
void print_matches(const Inputs& in, const std::vector<Match>& matches, std::size_t show, std::size_t written);

// The nearest misses the table shows.
inline constexpr std::size_t kMissesShown = 3;

// Nothing matched: that, and the first kMissesShown nearest misses found
// with a looser strain limit.
void print_misses(const Inputs& in, const std::vector<Match>& misses);

// One field of a match's row: the CSV column's name and its text (numbers
// as the shortest decimal that reads back as the value shown).
struct Field {
  const char* name;
  std::string text;
  bool is_text = false;  // quoted in JSON
};

// The fields of row n (1-based) in the order of the CSV columns, those of the
// cell a row's matrices are over included when a cell was reduced.
std::vector<Field> row_fields(const Inputs& in, const Match& m, std::size_t n, std::size_t written);

// Every match as CSV records on a connected channel; when a cell was
// reduced to its primitive cell, two more columns name the cell each row's
// matrices are over.
void write_csv(int unit, const Inputs& in, const std::vector<Match>& matches, std::size_t written);

// One record of text on a connected channel.
void write_record(int unit, std::string_view text);

// The CSV header of the columns every record has (those that name the cell
// a row's matrices are over left out), and one match's record of them:
// the pieces of write_csv's lines.
std::string csv_columns();
std::string csv_record(const Match& m, std::size_t n, std::size_t written);

// A text as a CSV field: quoted when it holds a comma, a quote or a line end.
std::string csv_text(const std::string& t);

// A text as a JSON string.
std::string json_string(const std::string& s);

// The same columns as the members of a JSON object ("n": 1, ...), as
// write_json writes each match.
std::string json_members(const Match& m, std::size_t n, std::size_t written);

// The inputs and every match as one JSON document on a connected channel.
void write_json(int unit, const Inputs& in, const std::vector<Match>& matches, std::size_t written);

}  // namespace latticefit
