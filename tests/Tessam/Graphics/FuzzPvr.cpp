// Any bytes as a PVR texture container, through the header and size checks the loader runs
// before it hands level data to GL. What they accept must lie inside the input: every mip
// level's bytes are read here, so one past the end is caught.
#include "../../FuzzSupport.h"
#include "Tessam/Graphics/OpenGL/PVRTexture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24))
        return 0;
    PVRHeaderInfo info;
    CString<char> error;
    PVRResult r = PVRTextureParse(data, static_cast<i32>(size), &info, &error);
    if (r == PVR_REFUSED)
        FuzzCheck(error.GetLength() > 0);
    if (r != PVR_LOADED)
        return 0;
    FuzzCheck(info.width >= 1 && info.height >= 1 && info.width <= 65536 && info.height <= 65536);
    FuzzCheck(info.mipCount >= 1 && info.mipCount <= 17);
    FuzzCheck(info.etc1 == (info.pixels == PVRPixels::ETC1));
    u64 at = info.dataOffset;
    volatile u8 sum = 0;
    for (u32 level = 0; level < info.mipCount; ++level) {
        u64 w = info.width >> level, h = info.height >> level;
        w = w ? w : 1;
        h = h ? h : 1;
        const u64 pixelBytes = info.pixels == PVRPixels::RGBA8888 ? 4 : 2;  // the rest are 16-bit words
        u64 bytes = info.etc1 ? ((w + 3) / 4) * ((h + 3) / 4) * 8 : w * h * pixelBytes;
        FuzzCheck(at + bytes <= size);
        sum = sum + data[at] + data[at + bytes - 1];
        at += bytes;
    }
    return 0;
}
