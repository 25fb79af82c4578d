// Our reader of PVR version 3 texture containers: uncompressed RGBA8888, the
// 16-bit RGBA4444, RGBA5551 and RGB565 (each pixel a little-endian 16-bit word,
// the first channel in the highest bits, as GL's packed types), and ETC1 (with
// their mip levels). PVRTC and everything else is refused with a clear error
// (Mesa has no PVRTC).
#pragma once

#include "Tessam/CString.h"
#include "Tessam/Types.h"

#include <vector>

enum PVRResult {
    PVR_NOT_PVR = 0,  // no version 3 magic: some other file format
    PVR_LOADED = 1,
    PVR_REFUSED = 2,  // a PVR container we cannot or will not load; see the error
};

enum class PVRPixels { RGBA8888, ETC1, RGBA4444, RGBA5551, RGB565 };

struct PVRHeaderInfo {
    u32 width;
    u32 height;
    u32 mipCount;
    bool etc1;  // the same as pixels == ETC1
    PVRPixels pixels;
    u32 dataOffset;  // first byte of level 0
};

// The 64-bit pixel format words of the uncompressed formats, as the header stores them.
u64 PVRFormatWord(PVRPixels pixels);

// One level of a texture's storage: its sides and its pixels, rows packed, in the file's kind.
struct PVRLevel {
    u32 width = 0, height = 0;
    std::vector<u8> pixels;
};

// The storage of a PVR of an uncompressed kind (parsed into `info`) padded to storedWidth x
// storedHeight (see PadPicture): that padded base, and where the file has mip levels, every level
// below it down to 1 x 1, each the mean of 2 x 2 texels of the one above. Level n is so the padded
// base at its scale, storedWidth >> n by storedHeight >> n, its picture covering the share of it
// that the texture matrix maps to; the file's own smaller levels (the picture's sides halved,
// rounded down) would not, and would leave the chain short of its last levels.
std::vector<PVRLevel> PVRPaddedLevels(const u8* data, const PVRHeaderInfo& info, u32 storedWidth,
                                      u32 storedHeight);

// Reads and checks the header and every level's size against `size`.
PVRResult PVRTextureParse(const u8* data, i32 size, PVRHeaderInfo* info, CString<char>* error);

// How a PVR (parsed into `info`) is stored on a device that takes sides of maxSide at most, and any
// size or (takesAnySize false) only powers of two: the storage's sides, the picture's padded to
// powers of two on the second where they are not, and for a padded one its levels
// (PVRPaddedLevels). A texture the device cannot take is refused with an error that names the
// graphics driver. Asks nothing of GL: the loader tells it the device's answers.
struct PVRStorage {
    u32 width = 0, height = 0;
    std::vector<PVRLevel> padded;  // empty: the file's own levels, as they are
};
PVRResult PVRStorageOn(const u8* data, const PVRHeaderInfo& info, bool takesAnySize, i32 maxSide,
                       PVRStorage* storage, CString<char>* error);

// Creates a GL texture on the calling thread's context (bound on its active
// unit, the previous binding restored). On PVR_LOADED *name, *width, *height are set, and the
// storage's sides (the picture's padded to powers of two on a device that takes only those,
// see TextureSide) in *storedWidth, *storedHeight when given. A texture the device cannot take
// is refused with an error that names the graphics driver.
PVRResult PVRTextureLoadFromPointer(const u8* data, i32 size, u32* name, u32* width, u32* height,
                                    CString<char>* error, u32* storedWidth = nullptr,
                                    u32* storedHeight = nullptr);
