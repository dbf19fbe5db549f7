#include "strain.h"

#include <array>  // the rotation's vector
#include <cmath>  // atan2, sin, cos, fmod, sqrt

#include "stacking.h"  // mean_cell: the stacked cell, as plystak makes it

namespace latticefit {
namespace {

constexpr double kDegree = 180.0 / 3.14159265358979323846;

// The rows of a 2-D basis as a lattice (vector 3 along z).
lattice::LatticeMatrix as_lattice(const Mat2& m) {
  lattice::LatticeMatrix L;
  L.v[0] = {m.a, m.b, 0.0};
  L.v[1] = {m.c, m.d, 0.0};
  L.v[2] = {0.0, 0.0, 1.0};
  return L;
}

Mat2 in_plane(const lattice::LatticeMatrix& L) { return {L.v[0][0], L.v[0][1], L.v[1][0], L.v[1][1]}; }

}  // namespace

lattice::Deformation2 deformation(const Mat2& U, const Mat2& V) {
  return lattice::plane_deformation({V.a, V.b}, {V.c, V.d}, {U.a, U.b}, {U.c, U.d});
}

double mismatch(const lattice::Strain2& s) { return s.e1 > -s.e2 ? s.e1 : -s.e2; }

double wrap_deg(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r > 180.0) r -= 360.0;
  if (r <= -180.0) r += 360.0;
  return r;
}

double angle_deg(Vec2 v) { return wrap_deg(std::atan2(v.y, v.x) * kDegree); }

double angle_between_deg(const Mat2& m) { return std::atan2(cross(row1(m), row2(m)), dot(row1(m), row2(m))) * kDegree; }

double twist_deg(const lattice::Deformation2& F) { return wrap_deg(lattice::strain(F).rotation_degrees); }

double twist_cosine(const lattice::Deformation2& F) {
  const std::array<double, 2> t = lattice::rotation_vector(F);
  return t[0] / std::sqrt(t[0] * t[0] + t[1] * t[1]);
}

Biot biot_strain(const lattice::Deformation2& D, Vec2 u1) {
  const double f11 = D.f[0][0], f12 = D.f[0][1], f21 = D.f[1][0], f22 = D.f[1][1];
  // Left stretch V = F R^T, R the rotation of the polar decomposition.
  const double t = std::atan2(f21 - f12, f11 + f22), c = std::cos(t), s = std::sin(t);
  const double v11 = f11 * c - f12 * s, v12 = f11 * s + f12 * c, v22 = f21 * s + f22 * c;
  // Into axes along u1: Q^T (V - I) Q, Q the rotation by the angle of u1.
  const double n = norm(u1), qc = u1.x / n, qs = u1.y / n;
  const double e11 = v11 - 1.0, e22 = v22 - 1.0, e12 = v12;
  return {qc * qc * e11 + 2.0 * qc * qs * e12 + qs * qs * e22, qs * qs * e11 - 2.0 * qc * qs * e12 + qc * qc * e22,
          (qc * qc - qs * qs) * e12 + qc * qs * (e22 - e11)};
}

StackedCell stacked_cell(const Mat2& U, const Mat2& V) {
  const lattice::LatticeMatrix su = lattice::standard_orientation(as_lattice(U));
  const lattice::LatticeMatrix sv = lattice::standard_orientation(as_lattice(V));
  const lattice::LatticeMatrix mean = stacking::mean_cell(su, sv);  // the cell plystak writes
  StackedCell out;
  out.mean = in_plane(mean);
  out.layer_a = lattice::strain(lattice::deformation(su, mean));
  out.layer_b = lattice::strain(lattice::deformation(sv, mean));
  // The rotation of G_X: that of F_X after the turn by minus the angle of
  // the supercell's vector 1.
  const double turn_a = out.layer_a.rotation_degrees - angle_deg(row1(U));
  const double turn_b = out.layer_b.rotation_degrees - angle_deg(row1(V));
  out.twist_deg = wrap_deg(turn_b - turn_a);
  return out;
}

}  // namespace latticefit
