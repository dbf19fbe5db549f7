// Writes a pair of large supercells for the benchmarks: graphene (layer A,
// SUPERCELL_A.vasp) on 2H-MoS2 (layer B, SUPERCELL_B.vasp), n x n in-plane
// repetitions of the textbook cells (a = 2.46 and 3.16 Angstrom), Direct
// coordinates with 16 decimals as structure tools commonly write them.
// The repetitions keep the ratio 9 : 7 of a near-commensurate pair.
//
// Usage: gen_pair ATOMS DIR   (about ATOMS atoms in each supercell)
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Cell {
  const char* title;
  double a;
  double c;
  std::vector<const char*> species;
  std::vector<std::vector<std::array<double, 3>>> basis;  // per species
};

void num(std::string& out, double v, int width) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 16);
  std::size_t len = static_cast<std::size_t>(r.ptr - buf);
  if (len < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - len, ' ');
  out.append(buf, len);
}

bool write_cell(const std::string& path, const Cell& cell, long n) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::string out;
  out.reserve(1 << 22);
  out += cell.title;
  out += ' ';
  out += std::to_string(n) + "x" + std::to_string(n) + " supercell\n   1.0\n";
  double na = cell.a * static_cast<double>(n);
  const double lat[3][3] = {{na, 0, 0}, {-na / 2, na * std::sqrt(3.0) / 2, 0}, {0, 0, cell.c}};
  for (const auto& row : lat) {
    for (double v : row) num(out, v, 22);
    out += '\n';
  }
  for (const char* s : cell.species) {
    out += "   ";
    out += s;
  }
  out += '\n';
  for (const auto& b : cell.basis) out += "   " + std::to_string(static_cast<long>(b.size()) * n * n);
  out += "\nDirect\n";
  const double inv = 1.0 / static_cast<double>(n);
  for (const auto& b : cell.basis)
    for (long i = 0; i < n; ++i)
      for (long j = 0; j < n; ++j)
        for (const auto& p : b) {
          num(out, (static_cast<double>(i) + p[0]) * inv, 20);
          num(out, (static_cast<double>(j) + p[1]) * inv, 20);
          num(out, p[2], 20);
          out += '\n';
          if (out.size() > (1 << 22) - 256) {
            std::fwrite(out.data(), 1, out.size(), f);
            out.clear();
          }
        }
  std::fwrite(out.data(), 1, out.size(), f);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_pair ATOMS DIR\n");
    return 2;
  }
  double atoms = std::atof(argv[1]);
  std::string dir = argv[2];
  // Graphene has 2 atoms per cell: n_A = 9k, n_B = 7k with 2 (9k)^2 ~ ATOMS.
  long k = std::lround(std::sqrt(atoms / 2.0) / 9.0);
  if (k < 1) k = 1;
  Cell graphene{"Graphene", 2.46, 20.0, {"C"}, {{{0, 0, 0.5}, {1.0 / 3, 2.0 / 3, 0.5}}}};
  Cell mos2{"MoS2 2H", 3.16, 20.0, {"Mo", "S"},
            {{{0, 0, 0.5}}, {{1.0 / 3, 2.0 / 3, 0.57825}, {1.0 / 3, 2.0 / 3, 0.42175}}}};
  if (!write_cell(dir + "/SUPERCELL_A.vasp", graphene, 9 * k) ||
      !write_cell(dir + "/SUPERCELL_B.vasp", mos2, 7 * k)) {
    std::perror("gen_pair");
    return 1;
  }
  std::printf("%ld %ld\n", 2 * 81 * k * k, 3 * 49 * k * k);
  return 0;
}
