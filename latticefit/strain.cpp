#include "strain.h"

#include <cmath>  // hypot, atan2, sin, cos, fmod

namespace latticefit {
namespace {

constexpr double kDegree = 180.0 / 3.14159265358979323846;

// F for rows X = rows Y times F in the row convention: Y^-1 X.
Deformation row_map(const Mat2& Y, const Mat2& X) {
  const double dy = Y.a * Y.d - Y.b * Y.c;
  // Y^-1 = (d -b; -c a) / det
  const double i11 = Y.d / dy, i12 = -Y.b / dy, i21 = -Y.c / dy, i22 = Y.a / dy;
  return {i11 * X.a + i12 * X.c, i11 * X.b + i12 * X.d, i21 * X.a + i22 * X.c, i21 * X.b + i22 * X.d};
}

}  // namespace

Deformation deformation(const Mat2& U, const Mat2& V) {
  // Columns: F [v1 v2] = [u1 u2], F = Uc Vc^-1.
  const double dv = V.a * V.d - V.c * V.b;  // det [v1 v2] (columns)
  const double i11 = V.d / dv, i12 = -V.c / dv, i21 = -V.b / dv, i22 = V.a / dv;
  return {U.a * i11 + U.c * i21, U.a * i12 + U.c * i22, U.b * i11 + U.d * i21, U.b * i12 + U.d * i22};
}

Principal singular_values(const Deformation& F) {
  const double p = std::hypot(F.f11 + F.f22, F.f21 - F.f12), q = std::hypot(F.f11 - F.f22, F.f12 + F.f21);
  return {(p + q) * 0.5, (p - q) * 0.5};
}

double mismatch(const Principal& p) {
  const double up = p.s1 - 1.0, down = 1.0 - p.s2;
  return up > down ? up : down;
}

double wrap_deg(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r > 180.0) r -= 360.0;
  if (r <= -180.0) r += 360.0;
  return r;
}

double twist_deg(const Deformation& F) { return wrap_deg(std::atan2(F.f21 - F.f12, F.f11 + F.f22) * kDegree); }

double angle_deg(Vec2 v) { return wrap_deg(std::atan2(v.y, v.x) * kDegree); }

Biot biot_strain(const Deformation& F, Vec2 u1) {
  // Left stretch V = F R^T, R the rotation of the polar decomposition.
  const double t = std::atan2(F.f21 - F.f12, F.f11 + F.f22), c = std::cos(t), s = std::sin(t);
  const double v11 = F.f11 * c - F.f12 * s, v12 = F.f11 * s + F.f12 * c;
  const double v22 = F.f21 * s + F.f22 * c;
  // Into axes along u1: E' = Q^T (V - I) Q, Q the rotation by the angle of u1.
  const double n = norm(u1), qc = u1.x / n, qs = u1.y / n;
  const double e11 = v11 - 1.0, e22 = v22 - 1.0, e12 = v12;
  return {qc * qc * e11 + 2.0 * qc * qs * e12 + qs * qs * e22, qs * qs * e11 - 2.0 * qc * qs * e12 + qc * qc * e22,
          (qc * qc - qs * qs) * e12 + qc * qs * (e22 - e11)};
}

Mat2 standard_rows(const Mat2& U) {
  const Vec2 u1 = row1(U), u2 = row2(U);
  const double n = norm(u1);
  return {n, 0.0, dot(u1, u2) / n, cross(u1, u2) / n};
}

StackedCell stacked_cell(const Mat2& U, const Mat2& V, Vec2 cell1_over_a, Vec2 cell1_over_b) {
  const Mat2 su = standard_rows(U), sv = standard_rows(V);
  StackedCell out;
  out.mean = {(su.a + sv.a) * 0.5, (su.b + sv.b) * 0.5, (su.c + sv.c) * 0.5, (su.d + sv.d) * 0.5};
  out.layer_a = singular_values(row_map(su, out.mean));
  out.layer_b = singular_values(row_map(sv, out.mean));
  const Mat2& m = out.mean;
  const Vec2 a1{cell1_over_a.x * m.a + cell1_over_a.y * m.c, cell1_over_a.x * m.b + cell1_over_a.y * m.d};
  const Vec2 b1{cell1_over_b.x * m.a + cell1_over_b.y * m.c, cell1_over_b.x * m.b + cell1_over_b.y * m.d};
  out.twist_deg = wrap_deg(angle_deg(b1) - angle_deg(a1));
  return out;
}

}  // namespace latticefit
