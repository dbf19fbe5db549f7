// Rendering of one output field: value in, characters appended, no I/O and
// no state. Every decimal is the correctly rounded exact binary value.
#pragma once

#include <cstdint>      // int32_t, int64_t
#include <string>       // the record being built
#include <string_view>  // text items

#include "textio.h"  // fixed_length

namespace textio::edit {

// The 12-character list-directed integer field (I12).
void list_integer(std::string& out, std::int32_t v);

// The 24-character list-directed double field (G24.15E3 with scale 1).
void list_double(std::string& out, double v);

// Iw: right-justified, w asterisks when it does not fit.
void int_w(std::string& out, std::int64_t v, int w);

// Fw.d: d decimals, right-justified, w asterisks when it does not fit;
// Infinity / Inf / NaN by the field's width.
void fixed(std::string& out, double v, int w, int d);

// Fw.d into out[0, w) for 1 <= w <= 32 when the value is finite and of
// modest magnitude (the common case), the same text as fixed; false, with
// nothing written, otherwise. out must have room for 32 characters: those
// after the field may be overwritten.
bool fixed_field(char* out, double v, int w, int d);

// fixed_length, the width a Fw.d text needs, and shortest, the round-trip
// text of a double, are on the face (textio.h).

// Aw: blanks then the text when shorter than w, its leftmost w otherwise.
void text_w(std::string& out, std::string_view s, int w);

}  // namespace textio::edit
