/*
 * Declares the command line as a table of options with their help, and turns the parsed arguments
 * into one Options value. options_of reads and range-checks the values one at a time, then has
 * batch_of settle whether the run is a pair, a batch or a merge, and last applies the checks that
 * depend on that mode, such as the number of cell files. Unacceptable input leaves through
 * BadArgument or refuse_value, and the code after each refusal relies on control not coming back.
 */
#include "options.h"

#include <algorithm>  // find
#include <optional>   // a size
#include <tuple>      // tie
#include <utility>    // pair
#include <vector>     // the values of --draw

#include "output_place.h"  // the two outputs compared as files
#include "textio.h"        // list_read::to_integer

namespace latticefit {

using program::BadArgument;
using program::Kind;
using program::refuse_value;

// The help before the options.
constexpr const char* kHelpHead = R"(Usage: latticefit [options] CELL_A CELL_B
       latticefit --batch LIST [limits, equivalence] [--csv FILE] [--json FILE]
       latticefit --merge SHARD.csv... [--csv FILE]
       latticefit --help

Finds every pair of supercells of the POSCAR cells CELL_A (upper layer) and
CELL_B (lower layer) that fit within the strain limit at some twist angle,
ranked by atom count, then strain, and writes TRAN_A<n> and TRAN_B<n> for
cellgrow --pair CELL_A TRAN_A<n> CELL_B TRAN_B<n>. With --batch, every pair of
the cells listed in LIST, the best matches of each as CSV rows.

Limits:
)";

namespace {

// A new row is refused with --merge until it is added to the kept list in batch_of, but is
// accepted with --batch until it is added to the list of refused names there. The defaults in the
// help are plain text: the values used come from the initial values in Options and Limits or from
// literals in options_of and batch_of, so both places must change together.
constexpr program::Option kOptions[] = {
    {"--max-area", Kind::Number, "S", {"both supercells at most S square Angstrom (default 400)"}},
    {.names = "--max-atoms", .kind = Kind::Integer, .value = "N", .help = {"both supercells together at most N atoms (default: none)"},
     .least = 1},
    {"--max-strain", Kind::Number, "E", {"largest principal strain of B fitted onto A (default 0.05)"}},
    {"--twist", Kind::Text, "LO:HI", {"twist angles from LO to HI degrees only (default: all)"}},
    {"--max-length", Kind::Number, "L", {"no supercell vector longer than L Angstrom (default: none)"}},
    {"--max-memory",
     Kind::Text,
     "SIZE",
     {"refuse limits whose matches take more than SIZE bytes", "(K, M, G, T: powers of 1024; default 2G)"}},
    {.names = "--show", .kind = Kind::Integer, .value = "N", .help = {"rows in the table (default 20, 0 = all)"},
     .least = 0,
     .heading = "Output:"},
    {.names = "--write", .kind = Kind::Integer, .value = "N", .help = {"matrix files for the first N matches (default 20, 0 = none)"},
     .least = 0},
    {"-o, --out", Kind::Text, "DIR", {"directory of the matrix files (default .)"}},
    {"--overwrite", Kind::Flag, {}, {"replace the matrix files of an earlier run in DIR"}},
    {"--csv", Kind::Text, "FILE", {"every match as CSV (\"-\": standard output)"}},
    {"--json", Kind::Text, "FILE", {"every match as JSON (\"-\": standard output)"}},
    {"--plot", Kind::Text, "FILE", {"every match as a marker of an SVG picture: atoms,", "mismatch and |twist|"}},
    {.names = "--draw", .kind = Kind::Texts, .value = "N FILE",
     .help = {"match N as an SVG picture of the stacked cell seen", "from above"}, .count = 2},
    {.names = "--multiples",
     .kind = Kind::Flag,
     .help = {"also list supercells that repeat a smaller match"},
     .heading = "Equivalence:"},
    {"--keep-mirrors", Kind::Flag, {}, {"list mirror images of the bilayer separately"}},
    {"--no-symmetry", Kind::Flag, {}, {"merge only identical correspondences"}},
    {"--symprec",
     Kind::Number,
     "D",
     {"judge symmetry within D Angstrom (default 0.01): an", "operation takes the lattice vectors within D of lattice",
      "vectors and each atom within D of an atom of its species"}},
    {"--zsl",
     Kind::Text,
     "LEN:ANG",
     {"also require pymatgen's ZSL test (ratios of the reduced", "vectors' lengths within 1 +- LEN, of their angles within",
      "1 +- ANG)"}},
    {.names = "--batch",
     .kind = Kind::Text,
     .value = "LIST",
     .help = {"every pair of the cells of LIST (one file a line, # a",
              "comment, paths relative to LIST's folder), the best",
              "matches of each pair as CSV rows; no matrix files"},
     .heading = "Many pairs:"},
    {"--pairs", Kind::Text, "FILE", {"only the pairs of FILE: lines 'I J' (positions in LIST", "from 1) or two names as LIST writes them"}},
    {"--self", Kind::Flag, {}, {"each cell with itself too"}},
    {.names = "--best", .kind = Kind::Integer, .value = "K", .help = {"the best K matches of each pair (default 3)"},
     .least = 1},
    {"--shard", Kind::Text, "I/N", {"only the I-th of N slices of the pairs (pairs p, from", "0, with p mod N = I - 1)"}},
    {"--merge", Kind::Flag, {}, {"join the shard CSVs named (every shard of one run) into", "the CSV of the whole run"}},
    {"--quiet", Kind::Flag, {}, {"no progress line on a terminal, no summary of a batch"}},
};

// The first line of a batch CSV described here is taken apart by fixed pieces of text in
// read_shard, so its wording and that code have to change together.
constexpr program::Table kTable{
    "latticefit", "latticefit 1.0", kHelpHead, kOptions,
    "\n"
    "The search uses each layer's lattice made exact for the operations found\n"
    "(the limits apply to it; the numbers printed are of the cells as read, as\n"
    "cellgrow builds them), and a cell whose atoms repeat after a translation\n"
    "that is not a lattice vector is searched as its primitive cell. The\n"
    "matrices are over each cell as given; one whose supercell is not a\n"
    "supercell of the cell given is written over the primitive cell instead,\n"
    "which is written as POSCAR_primitive_A or POSCAR_primitive_B beside the\n"
    "matrix files, and the table (and the CSV's cell_a and cell_b columns)\n"
    "names the cell each row's matrices are over.\n"
    "\n"
    "A batch's CSV starts with a line '# latticefit batch: shard I/N of P pairs,\n"
    "run ID', then the header, then for each pair of the list in order its rows:\n"
    "pair (its position in the list of every pair, from 1), cell_a and cell_b (as\n"
    "LIST names them), rank, every column of the CSV of one pair, and over_a and\n"
    "over_b ('cell', or 'primitive' when the row's matrices are over the primitive\n"
    "cell). A cell that cannot be read or a pair the limits refuse is reported on\n"
    "one line and its pairs skipped: the batch goes on and exits 1.\n"
    "\n"
    "Exit status: 0 done (also when nothing matched), 1 a problem with an input or\n"
    "output file, 2 bad arguments, 128 + N when stopped by signal N (SIGINT,\n"
    "SIGTERM, SIGHUP), after removing its temporary files.\n",
    21,
};

}  // namespace

const program::Table& option_table() { return kTable; }

namespace {

// "LO:HI" as two numbers.
std::pair<double, double> pair_of(const std::string& option, const std::string& text) {
  // Splits at the first colon, so -5:10 gives -5 and 10, and a second colon stays in the text of
  // the second number. The order and range of the two are left to the caller, because --twist and
  // --zsl have different rules.
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) program::refuse_value(option, "two numbers as LO:HI", text);
  return {program::number_value(option, text.substr(0, colon)), program::number_value(option, text.substr(colon + 1))};
}

// Refuses every option given but those of `kept`, which go with `mode`.
void refuse_others(const program::Arguments& given, std::initializer_list<std::string_view> kept, const char* mode) {
  // Goes through the whole option table instead of a list of its own, so options added later are
  // covered too. Names are compared in their long form, which is how kept must spell them.
  for (const program::Option& row : option_table().options) {
    const std::string_view name = program::long_name(row);
    if (given.has(name) && std::find(kept.begin(), kept.end(), name) == kept.end())
      throw BadArgument(std::string(name) + " does not go with " + mode);
  }
}

// "I/N" with 1 <= I <= N.
std::pair<std::size_t, std::size_t> shard_of(const std::string& text) {
  const std::size_t slash = text.find('/');
  const auto whole = [&](std::string_view part, std::int32_t least) {
    std::int32_t v = 0;
    // Digits only: a sign or a blank is refused even where to_integer would take it. The message
    // quotes the whole text, not just the half that failed.
    if (!textio::list_read::to_integer(part, v) || v < least || part.find_first_not_of("0123456789") != std::string_view::npos)
      refuse_value("--shard", "I/N with whole numbers 1 <= I <= N", text);
    return static_cast<std::size_t>(v);
  };
  // Must come before the split: with no slash, slash + 1 wraps to 0 and both halves would be the
  // whole text, so that a plain 3 would pass as 3/3.
  if (slash == std::string::npos) refuse_value("--shard", "I/N with whole numbers 1 <= I <= N", text);
  const std::size_t i = whole(std::string_view(text).substr(0, slash), 1), n = whole(std::string_view(text).substr(slash + 1), 1);
  if (i > n) refuse_value("--shard", "I/N with whole numbers 1 <= I <= N", text);
  return {i, n};
}

// Settles the mode and refuses options that do not fit it. --merge is looked at first, then the
// absence of --batch, so the rest of the function deals with a batch alone.
Batch batch_of(const program::Arguments& given) {
  Batch b;
  if (given.has("--merge")) {
    if (given.has("--batch")) throw BadArgument("--merge does not go with --batch");
    refuse_others(given, {"--merge", "--csv", "--quiet"}, "--merge");
    // run_merge takes the first shard without testing that there is one, so an empty list has to
    // stop here.
    if (given.files.empty()) throw BadArgument("--merge expects the shard files of a run");
    b.mode = Mode::merge;
    b.merged = given.files;
    return b;
  }
  if (!given.has("--batch")) {
    // Without --batch these would have no effect, so they are refused instead of being ignored.
    for (const char* name : {"--pairs", "--self", "--best", "--shard"})
      if (given.has(name)) throw BadArgument(std::string(name) + " goes only with --batch");
    return b;
  }
  for (const char* name : {"--show", "--write", "--out", "--overwrite", "--plot", "--draw"})
    if (given.has(name)) throw BadArgument(std::string(name) + " does not go with --batch");
  b.mode = Mode::batch;
  b.list = given.text("--batch");
  if (b.list.empty()) refuse_value("--batch", "a file name", b.list);
  b.pairs = given.text("--pairs");
  // An empty name is refused only when the option was given, as the empty text otherwise just
  // means that it was not.
  if (given.has("--pairs") && b.pairs.empty()) refuse_value("--pairs", "a file name", b.pairs);
  b.self = given.has("--self");
  // The list of pairs can itself name a cell with itself, so the two options would be two answers
  // to one question.
  if (b.self && given.has("--pairs")) throw BadArgument("--self does not go with --pairs (FILE names every pair)");
  b.best = static_cast<std::size_t>(given.integer("--best", 3));
  if (given.has("--shard")) std::tie(b.shard, b.shards) = shard_of(given.text("--shard"));
  return b;
}

}  // namespace

// The values are judged before the mode is, so a bad --max-area is reported first even when
// --merge would refuse the option anyway.
Options options_of(const program::Arguments& given) {
  Options o;
  Limits& lim = o.limits;
  // The present value of the field serves as the default, so the initial values in Limits decide
  // what an option left out means.
  lim.max_area = given.number("--max-area", lim.max_area);
  // Written as a negated comparison so that a NaN, for which every comparison is false, is refused
  // as well. The other range tests on real numbers below have the same form for the same reason.
  if (!(lim.max_area > 0.0)) refuse_value("--max-area", "a number above 0", given.text("--max-area"));
  lim.max_atoms = given.integer("--max-atoms", lim.max_atoms);
  lim.max_strain = given.number("--max-strain", lim.max_strain);
  if (!(lim.max_strain >= 0.0 && lim.max_strain < 1.0))
    refuse_value("--max-strain", "a number from 0 up to (not including) 1", given.text("--max-strain"));
  if (given.has("--twist")) {
    const auto [lo, hi] = pair_of("--twist", given.text("--twist"));
    // LO may equal HI, so 30:30 is accepted. A window across 180 degrees such as 170:-170 is
    // refused, since LO would be above HI.
    if (!(lo >= -180.0 && lo <= hi && hi <= 180.0))
      refuse_value("--twist", "LO:HI with -180 <= LO <= HI <= 180", given.text("--twist"));
    lim.twist_window = true, lim.twist_lo = lo, lim.twist_hi = hi;
  }
  lim.max_length = given.number("--max-length", lim.max_length);
  // Judged only when given, so that the default standing for no limit need not pass the test.
  if (given.has("--max-length") && !(lim.max_length > 0.0))
    refuse_value("--max-length", "a number above 0", given.text("--max-length"));
  if (given.has("--max-memory")) {
    // The text is kept beside the number because memory_refusal quotes the bound as the user wrote
    // it.
    o.max_memory_text = given.text("--max-memory");
    const std::optional<double> bytes = size_bytes(o.max_memory_text);
    if (!bytes) refuse_value("--max-memory", "a size such as 2G or 500M", o.max_memory_text);
    lim.max_memory = *bytes;
  }
  // The casts to an unsigned type rely on the least value of 0 in these options' table rows: a
  // negative number would turn into a huge count.
  o.show = static_cast<std::size_t>(given.integer("--show", 20));
  o.write = static_cast<std::size_t>(given.integer("--write", 20));
  o.out = given.text("--out", ".");
  if (o.out.empty()) refuse_value("--out", "a directory", o.out);
  o.overwrite = given.has("--overwrite");
  o.csv = given.text("--csv");
  // An empty name must not get through, because run_merge reads an empty csv as standard output.
  if (given.has("--csv") && o.csv.empty()) refuse_value("--csv", "a file name", o.csv);
  o.json = given.text("--json");
  if (given.has("--json") && o.json.empty()) refuse_value("--json", "a file name", o.json);
  o.plot = given.text("--plot");
  // Unlike --csv and --json, a picture cannot go to standard output, so "-" is refused along with
  // the empty name.
  if (given.has("--plot") && (o.plot.empty() || o.plot == "-")) refuse_value("--plot", "a file name", o.plot);
  if (given.has("--draw")) {
    // The option takes two values as text, the match number and then the file. The number is
    // therefore converted here, with 1 as its least value.
    const std::vector<std::string>& draw = given.last("--draw");
    o.draw = static_cast<std::size_t>(program::integer_value("--draw", draw[0], 1));
    o.draw_file = draw[1];
    if (o.draw_file.empty() || o.draw_file == "-") refuse_value("--draw", "a file name", o.draw_file);
  }
  o.rules.multiples = given.has("--multiples");
  o.rules.keep_mirrors = given.has("--keep-mirrors");
  // Stored the other way round from the option: symmetry is on unless --no-symmetry is given.
  o.symmetry = !given.has("--no-symmetry");
  o.symprec = given.number("--symprec", o.symprec);
  if (!(o.symprec > 0.0)) refuse_value("--symprec", "a number above 0", given.text("--symprec"));
  if (given.has("--zsl")) {
    const auto [len, ang] = pair_of("--zsl", given.text("--zsl"));
    // Zero is allowed for either tolerance, so 0:0 passes and asks for ratios of 1.
    if (!(len >= 0.0 && ang >= 0.0)) refuse_value("--zsl", "LEN:ANG with LEN >= 0 and ANG >= 0", given.text("--zsl"));
    o.zsl = true, o.zsl_tolerances = {len, ang};
  }
  o.quiet = given.has("--quiet");
  const auto& args = given.files;
  o.batch = batch_of(given);
  // A batch must have no files on the command line and a pair exactly two. A merge has had its own
  // count checked in batch_of.
  if (o.batch.mode == Mode::batch && !args.empty())
    throw BadArgument("--batch takes its cells from LIST, not from the command line ('" + args.front() + "')");
  if (o.batch.mode == Mode::pair && args.size() != 2)
    throw BadArgument("expected CELL_A CELL_B, got " + std::to_string(args.size()) + " argument(s)");
  // Runs before the return for a merge, so the names of shard files are covered too.
  for (const auto& a : args)
    if (a.empty()) throw BadArgument("an empty file name");
  // The comparisons below have nothing to do for a merge: of the output options, batch_of lets
  // only --csv through with it.
  if (o.batch.mode == Mode::merge) return o;
  // "-" is left out because it names no file. Both options set to "-" is the separate case tested
  // next.
  if (!o.csv.empty() && !o.json.empty() && o.csv != "-" && o.json != "-" && output_place::same_file(o.csv, o.json))
    throw BadArgument("--csv and --json name the same file");
  if (o.csv == "-" && o.json == "-") throw BadArgument("--csv and --json cannot both go to standard output");
  // The pictures go to files of their own.
  for (const auto& [option, file] : {std::pair{"--plot", o.plot}, std::pair{"--draw", o.draw_file}})
    for (const auto& [other, path] : {std::pair{"--csv", o.csv}, std::pair{"--json", o.json}, std::pair{"--plot", o.plot}})
      if (!file.empty() && !path.empty() && path != "-" && option != other && output_place::same_file(file, path))
        throw BadArgument(std::string(option) + " and " + other + " name the same file");
  // Only a pair has two arguments to index. In a batch the list is empty at this point and the
  // cells come from LIST.
  if (o.batch.mode == Mode::pair) o.cell_a = args[0], o.cell_b = args[1];
  return o;
}

}  // namespace latticefit
