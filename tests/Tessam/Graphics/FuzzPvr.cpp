// Any bytes as a PVR texture container, through the header and size checks the loader runs
// before it hands level data to GL, and the storage it then makes of it for the device. The first
// byte picks the device: its lowest bit set, one that takes only power-of-two sides (the picture
// padded to them, every level made again from the padded base); the rest is the file. What the
// checks accept must lie inside the input: every mip level's bytes are read here, so one past the
// end is caught.
#include "../../FuzzSupport.h"
#include "Tessam/Graphics/OpenGL/PVRTexture.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The largest side Mesa's drivers take.
constexpr i32 kMaxSide = 16384;

void CheckPadded(const u8* data, const PVRHeaderInfo& info, const PVRStorage& storage) {
    FuzzCheck(!info.etc1);
    FuzzCheck(storage.width == std::bit_ceil(info.width) && storage.height == std::bit_ceil(info.height));
    const u32 bytes = info.pixels == PVRPixels::RGBA8888 ? 4 : 2;
    u32 w = storage.width, h = storage.height;
    for (const PVRLevel& level : storage.padded) {
        FuzzCheck(level.width == w && level.height == h);
        FuzzCheck(level.pixels.size() == size_t(w) * h * bytes);
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    // The whole chain down to 1 x 1 where the file has mip levels, the padded base alone where not.
    const PVRLevel& last = storage.padded.back();
    FuzzCheck(info.mipCount > 1 ? last.width == 1 && last.height == 1 : storage.padded.size() == 1);
    // The picture stands in the padded base's top-left corner as it is.
    const PVRLevel& base = storage.padded.front();
    for (u32 y = 0; y < info.height; ++y)
        FuzzCheck(memcmp(base.pixels.data() + size_t(y) * storage.width * bytes,
                         data + info.dataOffset + size_t(y) * info.width * bytes,
                         size_t(info.width) * bytes) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
    if (inputSize < 1 || inputSize > (1u << 24))
        return 0;
    const bool takesAnySize = (input[0] & 1) == 0;
    const u8* data = input + 1;
    const size_t size = inputSize - 1;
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

    PVRStorage storage;
    error.Clear();
    r = PVRStorageOn(data, info, takesAnySize, kMaxSide, &storage, &error);
    if (r != PVR_LOADED) {
        FuzzCheck(r == PVR_REFUSED && error.GetLength() > 0);
        return 0;
    }
    FuzzCheck(storage.width <= u32(kMaxSide) && storage.height <= u32(kMaxSide));
    if (storage.padded.empty())
        FuzzCheck(storage.width == info.width && storage.height == info.height);
    else
        CheckPadded(data, info, storage);
    return 0;
}
