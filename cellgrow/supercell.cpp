#include "supercell.h"

#include <algorithm>      // sort
#include <array>          // integer triples
#include <cmath>          // floor
#include <stdexcept>      // logic_error
#include <unordered_set>  // the group of residues

#include "slices.h"  // images and written rows on many cores
#include "textio.h"  // the title record

namespace cellgrow {
namespace {

using I3 = std::array<std::int64_t, 3>;

struct I3Hash {
  std::size_t operator()(const I3& a) const {
    std::size_t h = 1469598103934665603ull;
    for (auto v : a) h = (h ^ static_cast<std::size_t>(v)) * 1099511628211ull;
    return h;
  }
};

std::int64_t mod(std::int64_t a, std::int64_t n) {
  std::int64_t r = a % n;
  return r < 0 ? r + n : r;
}

}  // namespace

double wrap_written(double s) {
  if (!(s > 0.0)) return 0.0;
  if (s >= 1.0 - 0.5e-12) return 0.0;
  return s;
}

poscar::Table images(std::span<const poscar::Vec3> frac, const Matrix& m) {
  // With x = r·L = s·(M·L), s = r·M^-1 = r·adj(M)/det(M). Write D = |det M|
  // and A = ±adj(M) with the sign of det M, so s = r·A / D.
  const std::int64_t det = determinant(m);
  if (det == 0) throw std::logic_error("images: singular matrix");
  const std::int64_t D = det < 0 ? -det : det;
  const std::int64_t sign = det < 0 ? -1 : 1;
  const auto& a = m.m;
  auto e = [&](int i, int j) { return static_cast<std::int64_t>(a[i][j]); };
  std::int64_t A[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // adj(M)[i][j] is the cofactor of M[j][i].
      int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      A[i][j] = sign * (e(r0, c0) * e(r1, c1) - e(r0, c1) * e(r1, c0));
    }

  // An image r + n has D·s = r·A + n·A. The vectors n·A modulo D form a
  // group of exactly D residues, one per image inside the supercell (n·A is
  // a multiple of D in every component exactly when n is a supercell
  // lattice vector). Generate it from the rows of A.
  std::vector<I3> group{I3{0, 0, 0}};
  std::unordered_set<I3, I3Hash> seen{group[0]};
  for (std::size_t k = 0; k < group.size(); ++k)
    for (int g = 0; g < 3; ++g) {
      I3 next{mod(group[k][0] + A[g][0], D), mod(group[k][1] + A[g][1], D), mod(group[k][2] + A[g][2], D)};
      if (seen.insert(next).second) group.push_back(next);
    }
  if (static_cast<std::int64_t>(group.size()) != D) throw std::logic_error("images: residue group of wrong size");

  // The images of position i are rows i * D .. i * D + D - 1, each
  // position's on one thread.
  poscar::Table out(frac.size() * static_cast<std::size_t>(D));
  textio::for_slices(frac.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
    std::vector<I3> keys(group.size());
    for (std::size_t i = begin; i < end; ++i) {
      const poscar::Vec3& r = frac[i];
      auto at = out.begin() + static_cast<std::ptrdiff_t>(i * static_cast<std::size_t>(D));
      // r·A = q + phi with q integer and phi in [0, 1), computed once per
      // position so every image of it uses the same split.
      std::int64_t q[3];
      double phi[3];
      for (int j = 0; j < 3; ++j) {
        double w = (r[0] * static_cast<double>(A[0][j]) + r[1] * static_cast<double>(A[1][j])) +
                   r[2] * static_cast<double>(A[2][j]);
        double f = std::floor(w);
        q[j] = static_cast<std::int64_t>(f);
        phi[j] = w - f;
        if (phi[j] >= 1.0) {  // w just below an integer, rounded up in w - f
          phi[j] = 0.0;
          ++q[j];
        }
      }
      for (std::size_t k = 0; k < group.size(); ++k)
        for (int j = 0; j < 3; ++j) keys[k][j] = mod(q[j] + group[k][j], D);
      std::sort(keys.begin(), keys.end());
      for (const auto& key : keys) {
        poscar::Vec3& s = *at++;
        for (int j = 0; j < 3; ++j) s[j] = (static_cast<double>(key[j]) + phi[j]) / static_cast<double>(D);
      }
    }
  });
  return out;
}

bool keeps_vector3(const Matrix& m) {
  const auto& a = m.m;
  return a[2][0] == 0 && a[2][1] == 0 && a[2][2] == 1 && a[0][2] == 0 && a[1][2] == 0;
}

double supercell_scale(double scale, const Matrix& m) {
  if (scale > 0.0) return scale;
  return scale * static_cast<double>(cell_count(m));
}

Supercell build(const Cell& cell, const Matrix& m, bool keep_orientation) {
  Supercell s;
  s.title = (cell.name.empty() ? std::string("cell") : cell.name) + " supercell";
  for (const auto& row : m.m) {
    s.title += " (";
    for (int c = 0; c < 3; ++c) s.title += (c ? " " : "") + std::to_string(row[c]);
    s.title += ")";
  }
  s.scale = supercell_scale(cell.scale, m);
  s.L = multiply(m, cell.L);
  if (!keep_orientation) s.L = lattice::standard_orientation(s.L);
  s.species = cell.species;
  std::int64_t D = cell_count(m);
  for (auto c : cell.counts) s.counts.push_back(static_cast<std::int32_t>(c * D));
  s.frac = images(cell.frac, m);
  s.vector3_kept = keeps_vector3(m);
  if (s.vector3_kept) {
    // The images of each position come together, D of them.
    textio::for_slices(s.frac.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) s.frac[i][2] = cell.frac[i / static_cast<std::size_t>(D)][2];
    });
  }
  return s;
}

void write_supercell(int unit, const Supercell& s) {
  static const textio::Format text("(A)");
  textio::write_formatted(unit, text, {s.title});
  poscar::write_real(unit, s.scale);
  for (const auto& v : s.L.v) poscar::write_vector(unit, v);
  poscar::write_species(unit, s.species);
  poscar::write_counts(unit, s.counts);
  poscar::write_mode(unit);
  poscar::write_vectors(unit, written_rows(s));
}

poscar::Table written_rows(const Supercell& s) {
  poscar::Table rows(s.frac.size());
  textio::for_slices(rows.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const poscar::Vec3& p = s.frac[i];
      rows[i] = {wrap_written(p[0]), wrap_written(p[1]), s.vector3_kept ? p[2] : wrap_written(p[2])};
    }
  });
  return rows;
}

}  // namespace cellgrow
