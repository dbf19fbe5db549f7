/*
 * Measures how far the in-plane cell of each layer is deformed on the way to the stacked cell, and
 * prints the result. Supercells are first brought to lengths by in_lengths, so that cells with
 * different scale records can be compared and take_in_plane can copy vectors from one to the
 * other. report_strain prints lengths, angles and principal strains, then asks strain_warning for
 * a text, which is empty within the limit and otherwise ends with the cause read from the two
 * in-plane angles.
 */
#include "strain_report.h"

#include <cmath>   // fabs
#include <string>  // the warning line

#include "program/console.h"   // to_stderr
#include "misfit.h"    // beyond_misfit_limit: the 10 % plystak warns of too
#include "stacking.h"  // in_lengths: a lattice in lengths
#include "textio.h"    // formatted records, decimals_text

namespace cellgrow {
namespace {

using console::to_stderr;

// Angles that count as equal, or as the 60 and 120 degrees of the two
// hexagonal conventions, in degrees.
constexpr double kAngleSlack = 1.0;

double in_plane_angle(const lattice::LatticeMatrix& L) { return lattice::angle_degrees(L.v[0], L.v[1]); }

std::string percent(double e) {
  std::string t = textio::decimals_text(e * 100.0, 2);
  // Gains carry an explicit plus, so 0.1234 gives "+12.34 %".
  return (t.front() == '-' ? t : "+" + t) + " %";
}

bool near(double angle, double to) { return std::fabs(angle - to) <= kAngleSlack; }

// What the two cells show as the cause of a large strain.
std::string cause(double angle_a, double angle_b) {
  // Equal angles are tested first, with the slack inclusive: 119.5 and 120.3 differ by 0.8 and
  // count as equal, while 59.2 and 120.5 go on to the hexagonal test.
  if (near(angle_a, angle_b))
    return "the cells have the same angle but not the same lengths: the matrices come from different runs of "
           "the matcher, or are given in swapped order";
  if ((near(angle_a, 60.0) && near(angle_b, 120.0)) || (near(angle_a, 120.0) && near(angle_b, 60.0)))
    return "one cell is a hexagonal cell written with 60 degrees between vectors 1 and 2 (the matrices of cellfit "
           "assume 120 degrees; cellgrow with the matrix 1 0 0 / -1 1 0 / 0 0 1 turns it into one)";
  return "the angles between vectors 1 and 2 differ (A " + textio::decimals_text(angle_a, 2) + ", B " +
         textio::decimals_text(angle_b, 2) + " degrees): cells of different shapes";
}

}  // namespace

lattice::LatticeMatrix in_lengths(const Supercell& s) {
  return stacking::in_lengths(s.L, lattice::length_factor(s.scale, s.L));
}

void take_in_plane(Supercell& strained, const lattice::LatticeMatrix& kept) {
  // Must come before the scale is overwritten, because the conversion depends on both the old
  // scale and the old lattice. Vector 3 is then in lengths too and keeps its size under the scale
  // 1.
  lattice::LatticeMatrix L = in_lengths(strained);
  L.v[0] = kept.v[0];
  L.v[1] = kept.v[1];
  strained.L = L;
  strained.scale = 1.0;
}

void report_strain(const lattice::LatticeMatrix& LA, const lattice::LatticeMatrix& LB,
                   const lattice::LatticeMatrix& target) {
  using textio::kConsoleOut;
  static const textio::Format head("(A5,A19,A19,A16,A16)"), row("(I5,F19.9,F19.9,F14.4,A,F14.4,A)"),
      angle("(A,F12.6,A,F12.6,A)"), principal("(A,F10.4,A,F10.4,A,F12.6,A)");
  textio::write_formatted(kConsoleOut, head, {"axis", "A length / Ang", "B length / Ang", "strain of A", "strain of B"});
  for (int k = 0; k < 2; ++k) {
    double la = lattice::length(LA.v[k]), lb = lattice::length(LB.v[k]), lm = lattice::length(target.v[k]);
    // Relative to the layer's own length: with la 4.0, lb 4.2 and lm 4.1, A is stretched by 2.5 %
    // and B shortened by about 2.4 %.
    double sa = lm / la - 1.0, sb = lm / lb - 1.0;
    textio::write_formatted(kConsoleOut, row, {k + 1, la, lb, sa * 100.0, " %", sb * 100.0, " %"});
  }
  const double angle_a = in_plane_angle(LA), angle_b = in_plane_angle(LB), angle_t = in_plane_angle(target);
  textio::write_formatted(kConsoleOut, angle,
                          {"angle between vectors 1 and 2: A", angle_a, " degrees, B", angle_b, " degrees"});

  // Rotation is not strain: the singular values of each layer's 2-D map.
  const lattice::Strain2 ea = lattice::strain(lattice::deformation(LA, target));
  const lattice::Strain2 eb = lattice::strain(lattice::deformation(LB, target));
  // The shear is target angle minus own angle, so a positive value means that the angle between
  // vectors 1 and 2 opens.
  textio::write_formatted(kConsoleOut, principal,
                          {"principal strains of A:", ea.e1 * 100.0, " %", ea.e2 * 100.0, " %, shear", angle_t - angle_a,
                           " degrees"});
  textio::write_formatted(kConsoleOut, principal,
                          {"principal strains of B:", eb.e1 * 100.0, " %", eb.e2 * 100.0, " %, shear", angle_t - angle_b,
                           " degrees"});

  if (const std::string warning = strain_warning(LA, LB, target); !warning.empty()) to_stderr("cellgrow: warning: " + warning);
}

std::string strain_warning(const lattice::LatticeMatrix& LA, const lattice::LatticeMatrix& LB,
                           const lattice::LatticeMatrix& target) {
  const lattice::Strain2 ea = lattice::strain(lattice::deformation(LA, target));
  const lattice::Strain2 eb = lattice::strain(lattice::deformation(LB, target));
  // One layer beyond the limit is enough for a warning; the loop below then names just the layers
  // that exceed it.
  if (!misfit::beyond_misfit_limit(ea) && !misfit::beyond_misfit_limit(eb)) return {};
  std::string layers;
  for (const auto& [name, e] : {std::pair{"A", ea}, std::pair{"B", eb}}) {
    if (!misfit::beyond_misfit_limit(e)) continue;
    // An empty text marks the first layer named, which gets the full wording; a second one is
    // joined as ", layer B by ...".
    layers += std::string(layers.empty() ? "layer " : ", layer ") + name + (layers.empty() ? " is strained by " : " by ") +
              percent(e.e1) + " and " + percent(e.e2);
  }
  return layers + " (principal strains, more than 10 %) on the way to the stacked cell; " +
         cause(in_plane_angle(LA), in_plane_angle(LB));
}

}  // namespace cellgrow
