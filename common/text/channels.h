// Every channel number the programs use, in one table, as failure reports
// show them. A channel opened again with another file closes the earlier
// one. The numbers of cellfit, orthofit and plystak come first; each of our
// programs keeps its own (cellgrow reads its matrices on 18 and 20, beside
// the cells).
#pragma once

namespace channels {

// cellfit, orthofit, plystak.
inline constexpr int kFirstInput = 17;   // cell A, or SUPERCELL_A.vasp
inline constexpr int kSecondInput = 18;  // cell B, or SUPERCELL_B.vasp
inline constexpr int kMatrixA = 19;      // the current TRAN_A<n>
inline constexpr int kMatrixB = 20;      // the current TRAN_B<n>
inline constexpr int kStructureOut = 20; // POSCAR, written by plystak

// cellgrow.
namespace cellgrow {
inline constexpr int kCellA = 17;    // CELL, or CELL_A
inline constexpr int kMatrixA = 18;  // TRAN, or TRAN_A
inline constexpr int kCellB = 19;    // CELL_B
inline constexpr int kMatrixB = 20;  // TRAN_B
inline constexpr int kOutputA = 21;  // OUT, or SUPERCELL_A.vasp
inline constexpr int kOutputB = 22;  // SUPERCELL_B.vasp
}  // namespace cellgrow

// latticefit.
namespace latticefit {
inline constexpr int kCellA = kFirstInput;
inline constexpr int kCellB = kSecondInput;
inline constexpr int kTranA = kMatrixA;
inline constexpr int kTranB = kMatrixB;
inline constexpr int kCsv = 21;        // --csv FILE
inline constexpr int kJson = 22;       // --json FILE
inline constexpr int kPrimitive = 23;  // the current primitive cell's POSCAR
inline constexpr int kPlot = 24;       // --plot FILE
inline constexpr int kDraw = 25;       // --draw N FILE
inline constexpr int kList = 26;       // --batch LIST
inline constexpr int kPairs = 27;      // --pairs FILE
inline constexpr int kShard = 28;      // the current shard of --merge
}  // namespace latticefit

// shiftscan.
namespace shiftscan {
inline constexpr int kLayerA = kFirstInput;   // SUPERCELL_A
inline constexpr int kLayerB = kSecondInput;  // SUPERCELL_B
inline constexpr int kTranA = kMatrixA;       // TRAN_A
inline constexpr int kTranB = kMatrixB;       // TRAN_B
inline constexpr int kImage = 21;             // the current shift_<i>_<j>/POSCAR
inline constexpr int kTable = 22;             // shifts.csv
inline constexpr int kFrames = 23;            // the multi-frame file
}  // namespace shiftscan

}  // namespace channels
