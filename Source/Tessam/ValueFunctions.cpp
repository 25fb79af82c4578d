// Small value functions (implementation).
#include "Tessam/ValueFunctions.h"

#include <cmath>

// Builds the text in a local string and then assigns it, so whatever out held before is replaced,
// not appended to.
void FormatGroupedNumber(i32 value, CString<wchar_t>& out, const wchar_t* separator) {
    // In 64 bits: -INT_MIN does not fit an i32.
    i64 v = value;
    bool negative = v < 0;
    // The magnitude is taken in 64 bits, so -2147483648 becomes 2147483648 without overflow.
    u64 magnitude = static_cast<u64>(negative ? -v : v);
    wchar_t digits[16];
    i32 count = 0;
    // Digits are collected least significant first, so digits[0] is the ones digit. The do-while
    // makes 0 give "0", and no i32 has more than 10 digits, which fits the 16 slots.
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);

    CString<wchar_t> text;
    if (negative)
        text.AppendChar(L'-');
    for (i32 i = count - 1; i >= 0; --i) {
        text.AppendChar(digits[i]);
        // A separator follows the digit at index i when i is a multiple of 3 above 0. For 1234567
        // with L",", indexes 6 and 3 get one each: "1,234,567".
        if (i > 0 && i % 3 == 0 && separator)
            text.Append(separator);
    }
    out = text;
}

static u32 LerpChannel(u32 a, u32 b, i32 shift, f32 t) {
    f32 ca = static_cast<f32>((a >> shift) & 0xFF);
    f32 cb = static_cast<f32>((b >> shift) & 0xFF);
    // The blend is truncated toward zero and masked to 8 bits before it is shifted back into
    // place. For example, channels 0x00 and 0xFF at t = 0.5 give 127.5, which becomes 127.
    return (static_cast<u32>(static_cast<i32>(ca * (1.0f - t) + cb * t)) & 0xFF) << shift;
}

u32 LerpColor(u32 a, u32 b, f32 t) {
    // Alpha (shift 24) is blended like the three colour channels.
    return LerpChannel(a, b, 24, t) | LerpChannel(a, b, 16, t) | LerpChannel(a, b, 8, t) |
           LerpChannel(a, b, 0, t);
}

static u32 Channel(f32 v) {
    i32 c = static_cast<i32>(v);
    // Truncates, then clamps to 0..255, so a rounding error slightly past 255 or below 0 cannot
    // spill into a neighbouring channel.
    return static_cast<u32>(c < 0 ? 0 : (c > 255 ? 255 : c));
}

u32 HsvToArgb(f32 hueDegrees, f32 saturation, f32 value) {
    if (!std::isfinite(hueDegrees) || hueDegrees < 0.0f)
        return 0;
    // Written as !(x > 0) so that NaN is also set to 0.
    if (!(saturation > 0.0f))
        saturation = 0.0f;
    if (saturation > 1.0f)
        saturation = 1.0f;
    if (!(value > 0.0f))
        value = 0.0f;
    if (value > 1.0f)
        value = 1.0f;
    if (hueDegrees >= 360.0f)
        hueDegrees = std::fmod(hueDegrees, 360.0f);

    f32 h = hueDegrees / 60.0f;
    i32 i = static_cast<i32>(h);
    f32 f = h - static_cast<f32>(i);
    // After the wrap the hue is below 360, so i is 0..5. The % 6 keeps the sector in range even if
    // the division rounds up to 6. Example: hue 90, s = 1, v = 1 gives h 1.5, sector 1, f 0.5, r =
    // q = 127, g = 255, b = 0, so 0xFF7FFF00.
    i32 sector = i % 6;
    f32 V = value * 255.0f;
    u32 p = Channel(V * (1.0f - saturation));
    u32 q = Channel(V * (1.0f - f * saturation));
    u32 t = Channel(V * (1.0f - (1.0f - f) * saturation));
    u32 v = Channel(V);
    u32 r, g, b;
    switch (sector) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
    }
    // Alpha is always 0xFF.
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void AddEventParam(ArrayFixed<EventParam>& list, const char* key, const char* value) {
    EventParam param;
    param.key = key;
    param.value = value;
    list.Add(param);
}
