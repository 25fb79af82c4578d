// Small value functions: digit grouping, colour blending and HSV conversion, and the key/value
// pairs of analytics events. Colours are 0xAARRGGBB.
#pragma once

#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"

// Decimal digits with separator between groups of three from the right and a leading "-" for
// negative values (INT_MIN included). A null separator groups nothing.
void FormatGroupedNumber(i32 value, CString<wchar_t>& out, const wchar_t* separator);

// Per channel (i32)(a * (1 - t) + b * t) & 0xFF, in single precision.
u32 LerpColor(u32 a, u32 b, f32 t);

// Opaque 0xFFRRGGBB from hue in degrees and saturation and value in 0..1. Hues of 360 and more
// wrap; a negative or non-finite hue gives 0; saturation and value are clamped to 0..1.
u32 HsvToArgb(f32 hueDegrees, f32 saturation, f32 value);

struct EventParam {
    CString<char> key;
    CString<char> value;
};

void AddEventParam(ArrayFixed<EventParam>& list, const char* key, const char* value);
