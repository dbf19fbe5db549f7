#include "lattice.h"

#include <cmath>  // sqrt, atan2, fabs, cbrt, isfinite, ilogb, scalbn

namespace lattice {
namespace {

// The first character that is neither a blank nor a tab, or 0.
char first_word_letter(std::string_view record) {
  std::size_t b = record.find_first_not_of(" \t");
  return b == std::string_view::npos ? '\0' : record[b];
}

}  // namespace

double dot(const Vec3& a, const Vec3& b) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double length(const Vec3& v) { return std::sqrt(dot(v, v)); }

bool hexagonal_shape(double len1, double len2, double angle) {
  return std::fabs(len2 / len1 - 1.0) <= 0.001 && std::fabs(angle - 120.0) <= 0.1;
}

bool rectangular_shape(double angle) { return std::fabs(angle - 90.0) <= 0.1; }

Vec3 scaled(const Vec3& v, double f) { return {v[0] * f, v[1] * f, v[2] * f}; }

double angle_degrees(const Vec3& a, const Vec3& b) {
  return std::atan2(length(cross(a, b)), dot(a, b)) * kDegreesPerRadian;
}

double determinant(const LatticeMatrix& L) { return dot(L.v[0], cross(L.v[1], L.v[2])); }

int handedness(const LatticeMatrix& L) {
  LatticeMatrix n;
  for (int i = 0; i < 3; ++i) {
    double big = 0.0;
    for (double x : L.v[i]) {
      if (!std::isfinite(x)) return 0;
      big = std::fmax(big, std::fabs(x));
    }
    if (big == 0.0) return 0;
    const int e = std::ilogb(big);
    for (int j = 0; j < 3; ++j) n.v[i][j] = std::scalbn(L.v[i][j], -e);
  }
  const double d = determinant(n);
  return d > 0.0 ? 1 : d < 0.0 ? -1 : 0;
}

LatticeMatrix inverse(const LatticeMatrix& L) {
  const auto& a = L.v;
  double det = determinant(L);
  LatticeMatrix r;
  // Column j of the inverse is the cross product of the two rows other
  // than j, over the determinant.
  for (int j = 0; j < 3; ++j) {
    Vec3 c = cross(a[(j + 1) % 3], a[(j + 2) % 3]);
    for (int i = 0; i < 3; ++i) r.v[i][j] = c[i] / det;
  }
  return r;
}

double length_factor(double scale, const LatticeMatrix& L) {
  if (scale > 0.0) return scale;
  return std::cbrt(-scale / std::fabs(determinant(L)));
}

Vec3 to_fractional(const Vec3& x, const LatticeMatrix& inv) {
  Vec3 f;
  for (int j = 0; j < 3; ++j) f[j] = x[0] * inv.v[0][j] + x[1] * inv.v[1][j] + x[2] * inv.v[2][j];
  return f;
}

bool is_cartesian(std::string_view mode_record) {
  char c = first_word_letter(mode_record);
  return c == 'C' || c == 'c' || c == 'K' || c == 'k';
}

bool is_selective(std::string_view record) {
  char c = first_word_letter(record);
  return c == 'S' || c == 's';
}

Deformation2 deformation(const LatticeMatrix& from, const LatticeMatrix& to) {
  return plane_deformation({from.v[0][0], from.v[0][1]}, {from.v[1][0], from.v[1][1]}, {to.v[0][0], to.v[0][1]},
                           {to.v[1][0], to.v[1][1]});
}

Strain2 principal_strains(const Deformation2& F) {
  // F = [[a, b], [c, d]] is the sum of a rotation-scaling [[E, -H], [H, E]]
  // and a mirror-scaling [[P, G], [G, -P]]; its singular values are
  // |(E, H)| + |(P, G)| and the difference of the two.
  double a = F.f[0][0], b = F.f[0][1], c = F.f[1][0], d = F.f[1][1];
  double E = (a + d) * 0.5, P = (a - d) * 0.5, G = (c + b) * 0.5, H = (c - b) * 0.5;
  double q = std::sqrt(E * E + H * H), r = std::sqrt(P * P + G * G);
  Strain2 s;
  s.e1 = (q + r) - 1.0;
  s.e2 = std::fabs(q - r) - 1.0;
  s.proper = a * d - b * c > 0.0;
  return s;
}

Strain2 strain(const Deformation2& F) {
  Strain2 s = principal_strains(F);
  const std::array<double, 2> t = rotation_vector(F);
  s.rotation_degrees = std::atan2(t[1], t[0]) * kDegreesPerRadian;
  return s;
}

LatticeMatrix standard_orientation(const LatticeMatrix& L) {
  const auto &s1 = L.v[0], &s2 = L.v[1], &s3 = L.v[2];
  double a = length(s1);
  Vec3 c12 = cross(s1, s2);
  double n12 = length(c12);
  Vec3 e1{s1[0] / a, s1[1] / a, s1[2] / a};
  Vec3 e3{c12[0] / n12, c12[1] / n12, c12[2] / n12};
  Vec3 e2 = cross(e3, e1);
  LatticeMatrix r;
  r.v[0] = {a, 0.0, 0.0};
  r.v[1] = {dot(s2, s1) / a, n12 / a, 0.0};
  r.v[2] = {dot(s3, e1), dot(s3, e2), dot(s3, e3)};
  return r;
}

}  // namespace lattice
