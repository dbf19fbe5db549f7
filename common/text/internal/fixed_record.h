// The common position record written straight into a buffer: three F16.12
// fields of values whose text always leaves a blank before it. The general
// Fw.d edit (edit.h) gives the same text; this one knows its width and
// decimals in advance.
#pragma once

namespace textio::edit {

// The F16.12 width and decimals of the position and lattice records.
inline constexpr int kPositionWidth = 16;
inline constexpr int kPositionDecimals = 12;
// The length of one record of three such fields, line feed included.
inline constexpr int kPositionRecord = 3 * kPositionWidth + 1;

// True when v is finite and its F16.12 text leaves a blank before it
// (-9.9 < v < 99.9): the values the record writer below takes.
inline bool plain_position(double v) { return v > -9.9 && v < 99.9; }

// Writes F16.12 of x, y and z and a line feed into out[0, kPositionRecord)
// when all three are plain_position; false, with out untouched, otherwise.
bool position_record(char* out, double x, double y, double z);

}  // namespace textio::edit
