// Numbers in byte buffers. Little-endian: every file format the engine reads or writes (packs,
// fonts, textures, images, sound banks, WAV media) stores its fields this way; big-endian: the
// pictures from outside (PNG, JPEG) that the platform screens.
// Header only, so the platform layer below the engine can use it as it uses Types.h.
#pragma once

#include "Tessam/Types.h"

#include <cstring>

inline u16 ReadLE16(const u8* p) {
    return static_cast<u16>(p[0] | (p[1] << 8));
}

inline u32 ReadLE32(const u8* p) {
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

inline u16 ReadBE16(const u8* p) {
    return static_cast<u16>((p[0] << 8) | p[1]);
}

inline u32 ReadBE32(const u8* p) {
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}

inline f32 ReadLEF32(const u8* p) {
    u32 bits = ReadLE32(p);
    f32 value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

inline void WriteLE32(u8* p, u32 v) {
    for (i32 b = 0; b < 4; ++b)
        p[b] = static_cast<u8>(v >> (8 * b));
}
