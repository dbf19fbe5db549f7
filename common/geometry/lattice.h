// Lattice geometry shared by the programs: vectors, 3x3 lattices held by
// rows, Cartesian and fractional positions, the coordinate-mode words of a
// structure file, the in-plane deformation between two cells and the
// standard orientation. Plain functions over values, no I/O.
#pragma once

#include <array>        // vectors, rows
#include <string_view>  // mode records

namespace lattice {

using Vec3 = std::array<double, 3>;

// Three lattice vectors as rows, exactly as a structure file holds them.
struct LatticeMatrix {
  std::array<Vec3, 3> v{};
};

// ((a0*b0 + a1*b1) + a2*b2), in that order.
double dot(const Vec3& a, const Vec3& b);

// a x b.
Vec3 cross(const Vec3& a, const Vec3& b);

// sqrt(dot(v, v)).
double length(const Vec3& v);

// The shape tests of the matchers' input cells, on the lengths of vectors 1
// and 2 and the angle between them: hexagonal when the lengths agree within
// 0.1 % and the angle is 120 degrees within 0.1; rectangular when the angle
// is 90 degrees within 0.1. A cell whose values are not numbers passes
// neither.
bool hexagonal_shape(double len1, double len2, double angle);
bool rectangular_shape(double angle);

// v times f, component by component.
Vec3 scaled(const Vec3& v, double f);

// Degrees in one radian.
inline constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// The unsigned angle between a and b in degrees, atan2(|a x b|, a . b):
// exact near 0 and 180 degrees, where an arc cosine loses its digits.
double angle_degrees(const Vec3& a, const Vec3& b);

// The determinant, expanded along vector 1: v1 . (v2 x v3).
double determinant(const LatticeMatrix& L);

// The sign of the determinant: +1 for a right-handed lattice, -1 for a
// left-handed one, 0 for vectors in one plane or not all finite. Each row
// is first scaled by a power of two that brings its largest component near
// 1, so lattices whose determinant overflows or underflows a double get
// their sign all the same; a positive scale factor or a volume in the scale
// record (a negative one) leaves it as it is.
int handedness(const LatticeMatrix& L);

// The factor that turns lattice L as written into lengths, from the scale
// record: the scale itself when positive; a negative scale is the cell
// volume, and the factor cbrt(-scale / |det L|) gives that volume.
double length_factor(double scale, const LatticeMatrix& L);

// The inverse: each entry a cofactor of L divided by the determinant.
// Positions as rows: x = f L, so f = x inverse(L).
LatticeMatrix inverse(const LatticeMatrix& L);

// Fractional coordinates x · inv, inv the inverse of the lattice; the scale
// factor applies to positions and lattice alike and cancels.
Vec3 to_fractional(const Vec3& x, const LatticeMatrix& inv);

// The coordinate-mode record: Cartesian when its first non-blank character
// (blanks and tabs skipped) is C, c, K or k; anything else is fractional.
bool is_cartesian(std::string_view mode_record);

// The optional record before the mode: selective dynamics when its first
// non-blank character is S or s.
bool is_selective(std::string_view record);

// The 2x2 map F of the xy plane with F l_k = m_k for k = 1, 2, where l_k
// and m_k are the x, y components of vector k of `from` and of `to`.
// Row-major: f[0] = {F11, F12}, f[1] = {F21, F22}.
struct Deformation2 {
  std::array<std::array<double, 2>, 2> f{};
};
Deformation2 deformation(const LatticeMatrix& from, const LatticeMatrix& to);

// The same from the x, y components alone: l1, l2 of `from`, m1, m2 of
// `to`. Inline: a search takes many.
using Plane2 = std::array<double, 2>;
inline Deformation2 plane_deformation(const Plane2& l1, const Plane2& l2, const Plane2& m1, const Plane2& m2) {
  // F = [m1 m2] [l1 l2]^-1 with the in-plane vectors as columns.
  const double det = l1[0] * l2[1] - l2[0] * l1[1];
  Deformation2 d;
  d.f[0] = {(m1[0] * l2[1] - m2[0] * l1[1]) / det, (m2[0] * l1[0] - m1[0] * l2[0]) / det};
  d.f[1] = {(m1[1] * l2[1] - m2[1] * l1[1]) / det, (m2[1] * l1[0] - m1[1] * l2[0]) / det};
  return d;
}

// What a deformation does: principal strains (singular values of F minus 1,
// largest first), the angle in degrees of the rotation in F's polar
// decomposition (counter-clockwise positive; for a mirrored F, of the
// rotation left after the mirror y -> -y applied first), and whether F
// keeps the handedness (det F > 0).
struct Strain2 {
  double e1 = 0.0, e2 = 0.0;
  double rotation_degrees = 0.0;
  bool proper = true;
};
Strain2 strain(const Deformation2& F);

// strain(F) without the rotation (rotation_degrees left 0): the principal
// strains and the handedness alone, for the many tests of a search.
Strain2 principal_strains(const Deformation2& F);

// The vector (x, y) whose angle atan2(y, x) is the rotation of strain(F):
// that of F's rotation-scaling part for a proper F, of its mirror-scaling
// part for a mirrored one. x over the vector's length is the rotation's
// cosine, without the arc tangent. (E, H) and (P, G), as strain names
// them; inline for the many of merging.
inline std::array<double, 2> rotation_vector(const Deformation2& F) {
  const double a = F.f[0][0], b = F.f[0][1], c = F.f[1][0], d = F.f[1][1];
  if (a * d - b * c > 0.0) return {(a + d) * 0.5, (c - b) * 0.5};
  return {(a - d) * 0.5, (c + b) * 0.5};
}

// The same vectors turned by a proper rotation so that vector 1 lies along
// +x and vector 2 in the xy plane with y > 0. Lengths, angles and
// fractional coordinates do not change.
LatticeMatrix standard_orientation(const LatticeMatrix& L);

}  // namespace lattice
