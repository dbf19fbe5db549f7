// Conversion of one list-directed value to a numeric target (number_read.cpp),
// shared by the statement reader and by tests that check the number grammar:
// number_prefix, to_double and to_integer are on the face (textio.h).
#pragma once

#include "textio.h"  // number_prefix, to_double, to_integer
