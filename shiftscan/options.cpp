/*
 * Declares the command line as a table and turns the parsed arguments into Options. Values and
 * their defaults are taken in first; the rules that tie several options together come after,
 * because they rely on those defaults being settled. An empty string in a file option means that
 * it was not asked for, so an empty name given outright is refused. Paths are compared through the
 * file system, so links and relative names count as the places they lead to.
 */
#include "options.h"

#include <filesystem>   // where --images lies
#include <string_view>  // the grid's edges
#include <utility>      // pair

#include "output_place.h"     // outputs compared as files
#include "program/console.h"  // kExitStatusTail
#include "textio.h"   // the number grammar

namespace shiftscan {

using program::BadArgument;
using program::Kind;

// The help before the options.
constexpr const char* kHelpHead = R"(Usage: shiftscan [options] SUPERCELL_A SUPERCELL_B --vacuum V --distance D

Stacks SUPERCELL_A on SUPERCELL_B exactly as plystak does, once for every
in-plane shift of B on a grid, and writes one POSCAR per shift.

)";

namespace {

// The option names and the words of --over are looked up again as literals in options_of, so a
// change here needs the same change there. The default of --out stands in both places too.
constexpr program::Option kOptions[] = {
    {"--vacuum", Kind::Number, "V", {"vacuum height (plystak's first answer)"}},
    {"--distance", Kind::Number, "D", {"interlayer distance (plystak's second answer)"}},
    {"--grid", Kind::Text, "N[xM]", {"points along the two edges of the shift cell", "(default 6x6, at most 100 each)"}},
    {.names = "--over",
     .kind = Kind::Word,
     .value = "CELL",
     .help = {"registry: the cell of distinct registries (the",
              "default with --tran); supercell: B's whole supercell"},
     .words = {"registry", "supercell"}},
    {.names = "--tran",
     .kind = Kind::Texts,
     .value = "TRAN_A TRAN_B",
     .help = {"the matrices of the pair, to find the registry cell;", "without them the scan covers the supercell"},
     .count = 2},
    {"-o, --out", Kind::Text, "DIR", {"DIR/shift_<i>_<j>/POSCAR and DIR/shifts.csv", "(default shifts); DIR must not exist yet"}},
    {"--force", Kind::Flag, {}, {"replace DIR when it holds an earlier scan"}},
    {"--images", Kind::Text, "FILE", {"also every shift as one frame of a multi-frame", "file in the XDATCAR layout"}},
    {"--plot", Kind::Text, "FILE", {"also the registry map, an SVG picture: the cell", "scanned, one tile per image coloured by its",
                                    "closest A-B distance and labelled with its registry"}},
};

constexpr program::Table kTable{"shiftscan", "shiftscan 1.0", kHelpHead, kOptions, console::kExitStatusTail, 24};

}  // namespace

const program::Table& option_table() { return kTable; }

namespace {

// Whether the file lies in the directory dir or below it (or is dir), the
// symlinks of the parts that exist followed.
bool within(const std::string& file, const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path d = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  // A path that cannot be resolved counts as lying outside.
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(fs::absolute(file, ec), ec);
  if (ec) return false;
  auto di = d.begin(), fi = f.begin();
  // Comparing whole path parts keeps /w/shifts2/map.svg out of /w/shifts, which a comparison of
  // leading characters would not. If the file's path ends first, as /w does, di stops short of the
  // end and the answer is false.
  for (; di != d.end() && fi != f.end(); ++di, ++fi)
    if (*di != *fi) return false;
  return di == d.end();
}

int edge(std::string_view text) {
  std::int32_t v = 0;
  // The range is tested only on a value that was read as an integer.
  if (!textio::list_read::to_integer(text, v) || v < 1 || v > kGridMax)
    program::refuse_value("--grid", "N or NxM with whole numbers from 1 to " + std::to_string(kGridMax), text);
  return v;
}

}  // namespace

Options options_of(const program::Arguments& given) {
  Options o;
  for (const auto& a : given.files)
    if (a.empty()) throw BadArgument("an empty file name");
  // The 0.0 only fills in for a missing option until the checks below demand both.
  o.vacuum = given.number("--vacuum", 0.0);
  o.distance = given.number("--distance", 0.0);
  if (given.has("--grid")) {
    const std::string g = given.text("--grid");
    const std::size_t x = g.find_first_of("xX");
    // For "4x3" the x is at 1, giving n = 4 and m = 3. For "5" there is no x, so substr takes the
    // whole text and m repeats n. Only the first x splits: "4x3x2" passes "3x2" to edge.
    o.n = edge(std::string_view(g).substr(0, x));
    o.m = x == std::string::npos ? o.n : edge(std::string_view(g).substr(x + 1));
  }
  // The word registry leaves over at its initial value, so this flag is what tells an explicit
  // choice from none.
  o.over_given = given.has("--over");
  if (given.text("--over") == "supercell") o.over = Options::Over::Supercell;
  if (given.has("--tran")) {
    o.tran_a = given.last("--tran")[0];
    o.tran_b = given.last("--tran")[1];
    // An empty tran_a later means that no matrices were given.
    if (o.tran_a.empty() || o.tran_b.empty()) program::refuse_value("--tran", "two file names", "");
  }
  o.out = given.text("--out", "shifts");
  if (given.has("--out") && o.out.empty()) program::refuse_value("--out", "a directory", o.out);
  o.images = given.text("--images");
  if (given.has("--images") && o.images.empty()) program::refuse_value("--images", "a file name", o.images);
  o.plot = given.text("--plot");
  if (given.has("--plot") && (o.plot.empty() || o.plot == "-")) program::refuse_value("--plot", "a file name", o.plot);
  o.force = given.has("--force");
  // The count must be settled before the two names are taken by index.
  if (given.files.size() != 2)
    throw BadArgument("expected SUPERCELL_A SUPERCELL_B, got " + std::to_string(given.files.size()) + " argument(s)");
  o.supercell_a = given.files[0];
  o.supercell_b = given.files[1];
  if (!given.has("--vacuum")) throw BadArgument("--vacuum V is required");
  if (!given.has("--distance")) throw BadArgument("--distance D is required");
  // Zero is accepted for both.
  for (const char* option : {"--vacuum", "--distance"})
    if (given.number(option, 0.0) < 0.0)
      program::refuse_value(option, "a number >= 0 (the layers would overlap)", given.text(option));
  // This must come before the fallback to the supercell, which would otherwise silently override
  // an explicit --over registry.
  if (o.over_given && o.over == Options::Over::Registry && o.tran_a.empty())
    throw BadArgument("--over registry needs the matrices of the pair: --tran TRAN_A TRAN_B");
  if (o.tran_a.empty()) o.over = Options::Over::Supercell;
  // With the default directory, --plot shifts/map.svg is refused.
  for (const auto& [option, file] : {std::pair{"--images", o.images}, std::pair{"--plot", o.plot}})
    if (!file.empty() && within(file, o.out))
      throw BadArgument(std::string(option) + " " + file + " lies in the scan directory " + o.out +
                        ", which is built anew and put in place whole; name a file outside it");
  if (!o.images.empty() && !o.plot.empty() && output_place::same_file(o.plot, o.images))
    throw BadArgument("--plot and --images name the same file");
  return o;
}

}  // namespace shiftscan
