// The channels of shiftscan's files, as failure reports show them. The
// inputs keep the numbers of the seed programs.
#pragma once

#include "channels.h"  // kFirstInput, kSecondInput, kMatrixA, kMatrixB

namespace shiftscan {

inline constexpr int kUnitA = channels::kFirstInput;       // SUPERCELL_A
inline constexpr int kUnitB = channels::kSecondInput;      // SUPERCELL_B
inline constexpr int kUnitTranA = channels::kMatrixA;      // TRAN_A
inline constexpr int kUnitTranB = channels::kMatrixB;      // TRAN_B
inline constexpr int kUnitImage = 21;                      // the current shift_<i>_<j>/POSCAR
inline constexpr int kUnitTable = 22;                      // shifts.csv
inline constexpr int kUnitFrames = 23;                     // the multi-frame file

}  // namespace shiftscan
