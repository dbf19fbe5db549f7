#include "options.h"

#include <cmath>        // isfinite
#include <string_view>  // arguments
#include <vector>       // positional arguments

#include "textio.h"  // the number grammar

namespace shiftscan {

const char* const kUsage =
    "Usage: shiftscan [options] SUPERCELL_A SUPERCELL_B --vacuum V --distance D\n"
    "\n"
    "Stacks SUPERCELL_A on SUPERCELL_B exactly as plystak does, once for every\n"
    "in-plane shift of B on a grid, and writes one POSCAR per shift.\n"
    "\n"
    "  --vacuum V            vacuum height (plystak's first answer)\n"
    "  --distance D          interlayer distance (plystak's second answer)\n"
    "  --grid N[xM]          points along the two edges of the shift cell\n"
    "                        (default 6x6, at most 100 each)\n"
    "  --over CELL           registry: the cell of distinct registries (the\n"
    "                        default with --tran); supercell: B's whole supercell\n"
    "  --tran TRAN_A TRAN_B  the matrices of the pair, to find the registry cell;\n"
    "                        without them the scan covers the supercell\n"
    "  -o, --out DIR         DIR/shift_<i>_<j>/POSCAR and DIR/shifts.csv\n"
    "                        (default shifts); DIR must not exist yet\n"
    "  --force               replace DIR when it holds an earlier scan\n"
    "  --images FILE         also every shift as one frame of a multi-frame\n"
    "                        file in the XDATCAR layout\n"
    "  -h, --help            print this help and exit\n"
    "  --version             print the version and exit\n"
    "\n";

namespace {

double number(std::string_view option, std::string_view text) {
  double v = 0.0;
  if (!textio::list_read::to_double(text, v) || !std::isfinite(v))
    throw BadArguments{std::string(option) + " needs a number, got '" + std::string(text) + "'"};
  return v;
}

int edge(std::string_view text) {
  std::int32_t v = 0;
  if (!textio::list_read::to_integer(text, v) || v < 1 || v > kGridMax)
    throw BadArguments{"--grid needs N or NxM with whole numbers from 1 to " + std::to_string(kGridMax) + ", got '" +
                       std::string(text) + "'"};
  return v;
}

}  // namespace

Options parse_options(int argc, char** argv) {
  Options o;
  std::vector<std::string> args;
  bool have_vacuum = false, have_distance = false, options_done = false;
  int i = 1;
  // The value after option argv[i]; i moves past it.
  auto value = [&](std::string_view option) -> std::string {
    if (i + 1 >= argc) throw BadArguments{std::string(option) + " needs a value"};
    return argv[++i];
  };
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (options_done || a.size() < 2 || a[0] != '-') {
      if (a.empty()) throw BadArguments{"an empty file name"};
      args.push_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "-h" || a == "--help") {
      Options h;
      h.help = true;
      return h;
    } else if (a == "--version") {
      Options v;
      v.version = true;
      return v;
    } else if (a == "--vacuum") {
      o.vacuum = number(a, value(a));
      have_vacuum = true;
    } else if (a == "--distance") {
      o.distance = number(a, value(a));
      have_distance = true;
    } else if (a == "--grid") {
      std::string g = value(a);
      std::size_t x = g.find_first_of("xX");
      o.n = edge(g.substr(0, x));
      o.m = x == std::string::npos ? o.n : edge(g.substr(x + 1));
    } else if (a == "--over") {
      std::string c = value(a);
      if (c == "registry") o.over = Options::Over::Registry;
      else if (c == "supercell") o.over = Options::Over::Supercell;
      else throw BadArguments{"--over takes registry or supercell, got '" + c + "'"};
      o.over_given = true;
    } else if (a == "--tran") {
      if (i + 2 >= argc) throw BadArguments{"--tran needs two files, TRAN_A TRAN_B"};
      o.tran_a = value(a);
      o.tran_b = value(a);
      if (o.tran_a.empty() || o.tran_b.empty()) throw BadArguments{"an empty file name"};
    } else if (a == "-o" || a == "--out") {
      o.out = value(a);
      if (o.out.empty()) throw BadArguments{"an empty directory name"};
    } else if (a == "--images") {
      o.images = value(a);
      if (o.images.empty()) throw BadArguments{"an empty file name"};
    } else if (a == "--force") {
      o.force = true;
    } else {
      throw BadArguments{"unknown option " + a};
    }
  }
  if (args.size() != 2)
    throw BadArguments{"expected SUPERCELL_A SUPERCELL_B, got " + std::to_string(args.size()) + " argument(s)"};
  o.supercell_a = args[0];
  o.supercell_b = args[1];
  if (!have_vacuum) throw BadArguments{"--vacuum V is required"};
  if (!have_distance) throw BadArguments{"--distance D is required"};
  if (o.vacuum < 0.0 || o.distance < 0.0)
    throw BadArguments{std::string(o.vacuum < 0.0 ? "--vacuum" : "--distance") +
                       " must not be negative: the layers would overlap"};
  if (o.over_given && o.over == Options::Over::Registry && o.tran_a.empty())
    throw BadArguments{"--over registry needs the matrices of the pair: --tran TRAN_A TRAN_B"};
  if (o.tran_a.empty()) o.over = Options::Over::Supercell;
  return o;
}

}  // namespace shiftscan
