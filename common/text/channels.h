// The channel numbers of the seed programs' files, as failure reports show
// them. A channel opened again with another file closes the earlier one.
#pragma once

namespace channels {

inline constexpr int kFirstInput = 17;   // cell A, or SUPERCELL_A.vasp
inline constexpr int kSecondInput = 18;  // cell B, or SUPERCELL_B.vasp
inline constexpr int kMatrixA = 19;      // the current TRAN_A<n>
inline constexpr int kMatrixB = 20;      // the current TRAN_B<n>
inline constexpr int kStructureOut = 20; // POSCAR, written by plystak

}  // namespace channels
