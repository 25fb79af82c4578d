// Number reading for the model text formats (Collada, OBJ). The result is exactly what the C
// library's wcstod and wcstol give for the same characters, but the usual token (plain ASCII
// digits, sign, point, exponent) is read without the wide-character C library: it is narrowed
// and handed to std::from_chars, which rounds correctly as wcstod does. Anything else (hex,
// other spaces, long or unusual tokens, out of range) goes to wcstod/wcstol themselves.
#pragma once

#include "Tessam/Types.h"

// The characters [begin, end) read as wcstod reads them when they end there. False when no
// number was read (out is then 0).
bool ReadModelDouble(const wchar_t* begin, const wchar_t* end, double& out);

// The same for wcstol in base 10 (long, saturated at its range as wcstol does).
bool ReadModelLong(const wchar_t* begin, const wchar_t* end, long& out);
