// Writing the standard 24-byte vertex (position x, y, z; colour bytes red, green, blue,
// alpha; u, v) and the float-to-integer conversions its writers share.
#pragma once

#include "Tessam/Geometry.h"
#include "Tessam/Types.h"

#include <cstring>

// Truncation toward zero that stays defined beyond the i32 range and for NaN: font files and
// scripts can hold anything.
inline i32 TruncToInt(f32 v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<i32>(v);
}

// trunc(alpha x 255); alpha outside 0..1 (or NaN) would wrap in the byte conversion.
inline u32 AlphaByte(f32 alpha) {
    if (!(alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return static_cast<u32>(alpha * 255.0f);
}

// One vertex at `at`: rgb is 0xRRGGBB (higher bits ignored), alpha a byte.
inline void PutVertex(u8* at, const Vector<float, 3>& p, u32 rgb, u32 alpha, f32 u, f32 v) {
    const f32 position[3] = {p.x, p.y, p.z};
    std::memcpy(at, position, sizeof position);
    at[12] = static_cast<u8>(rgb >> 16);
    at[13] = static_cast<u8>(rgb >> 8);
    at[14] = static_cast<u8>(rgb);
    at[15] = static_cast<u8>(alpha);
    const f32 uv[2] = {u, v};
    std::memcpy(at + 16, uv, sizeof uv);
}
