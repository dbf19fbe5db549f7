#include "strain_report.h"

#include <cmath>  // fabs, fmax

#include "console.h"  // to_stderr
#include "lattice.h"  // angle_degrees, length, scaled
#include "textio.h"   // formatted records

namespace cellgrow {
namespace {

// Strain above which a pair is most likely a convention mistake.
constexpr double kStrainWarn = 0.10;

double in_plane_angle(const poscar::LatticeMatrix& L) { return lattice::angle_degrees(L.v[0], L.v[1]); }

}  // namespace

void report_strain(const Supercell& SA, double fa, const Supercell& SB, double fb) {
  using textio::kConsoleOut;
  static const textio::Format head("(A5,A19,A19,A16,A16)"), row("(I5,F19.9,F19.9,F14.4,A,F14.4,A)"),
      angle("(A,F12.6,A,F12.6,A)");
  textio::write_formatted(kConsoleOut, head, {"axis", "A length / Ang", "B length / Ang", "strain of A", "strain of B"});
  double worst = 0.0;
  for (int k = 0; k < 2; ++k) {
    poscar::Vec3 a = lattice::scaled(SA.L.v[k], fa), b = lattice::scaled(SB.L.v[k], fb);
    poscar::Vec3 mean{(a[0] + b[0]) * 0.5, (a[1] + b[1]) * 0.5, (a[2] + b[2]) * 0.5};
    double la = lattice::length(a), lb = lattice::length(b), lm = lattice::length(mean);
    double sa = lm / la - 1.0, sb = lm / lb - 1.0;
    worst = std::fmax(worst, std::fmax(std::fabs(sa), std::fabs(sb)));
    textio::write_formatted(kConsoleOut, row, {k + 1, la, lb, sa * 100.0, " %", sb * 100.0, " %"});
  }
  textio::write_formatted(kConsoleOut, angle,
                          {"angle between vectors 1 and 2: A", in_plane_angle(SA.L), " degrees, B", in_plane_angle(SB.L),
                           " degrees"});
  if (worst > kStrainWarn)
    to_stderr("cellgrow: warning: a layer is strained by more than 10 % on the way to the mean cell; "
              "a hexagonal cell written with 60 degrees between vectors 1 and 2 does this (the matrices "
              "of cellfit assume 120 degrees)");
}

}  // namespace cellgrow
