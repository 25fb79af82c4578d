// PVR v3: a 52-byte header (version, flags, 64-bit pixel format, colour space,
// channel type, height, width, depth, surfaces, faces, mip levels, metadata
// size), the metadata, then each mip level's data, largest first.
#include "Tessam/Graphics/OpenGL/PVRTexture.h"

#include "Tessam/ByteOrder.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Platform/GL/GLTable.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Compared with the first four bytes read little-endian. A mismatch means the data is not PVR at
// all, not that it is a bad PVR.
const u32 kMagic = 0x03525650;
// Covers every header field read, the last being the metadata size at offset 48.
const u32 kHeaderSize = 52;
// The whole 64-bit format word. Its high half is zero, unlike the per-channel words below.
const u64 kFormatETC1 = 6;
// Channel names ('r','g','b','a') in the low word, their bits in the high word.
const u64 kFormatRGBA8888 = (static_cast<u64>(0x08080808) << 32) | 0x61626772u;
// As with RGBA8888, ChannelBits reads the high word's bytes from lowest to highest as the widths
// of r, g, b and a: 4, 4, 4, 4.
const u64 kFormatRGBA4444 = (static_cast<u64>(0x04040404) << 32) | 0x61626772u;
// Widths r 5, g 5, b 5, a 1, which fill exactly 16 bits.
const u64 kFormatRGBA5551 = (static_cast<u64>(0x01050505) << 32) | 0x61626772u;
// The fourth name and width are both zero, so Unpack yields alpha 0 and Pack writes no alpha bits.
const u64 kFormatRGB565 = (static_cast<u64>(0x00050605) << 32) | 0x00626772u;

// Links the loader's enum, the header's format word, the bytes per pixel and the GL upload format
// and type.
struct PixelsKind {
    PVRPixels pixels;
    u64 word;
    u32 bytes;  // per pixel; 0 for ETC1's blocks
    GLenum format, type;
};

// RGBA8888 comes first because KindOf falls back to entry 0. ETC1's zero format and type are never
// used, since its levels go up through CompressedTexImage2D.
const PixelsKind kKinds[] = {
    {PVRPixels::RGBA8888, kFormatRGBA8888, 4, GL_RGBA, GL_UNSIGNED_BYTE},
    {PVRPixels::ETC1, kFormatETC1, 0, 0, 0},
    {PVRPixels::RGBA4444, kFormatRGBA4444, 2, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {PVRPixels::RGBA5551, kFormatRGBA5551, 2, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {PVRPixels::RGB565, kFormatRGB565, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
};

// An exact 64-bit match is required. nullptr makes PVRTextureParse refuse the file.
const PixelsKind* FindKind(u64 word) {
    for (const PixelsKind& k : kKinds)
        if (k.word == word)
            return &k;
    return nullptr;
}

// An unknown enum value gets RGBA8888's entry.
const PixelsKind& KindOf(PVRPixels pixels) {
    for (const PixelsKind& k : kKinds)
        if (k.pixels == pixels)
            return k;
    return kKinds[0];
}

// ETC1 stores 4x4 blocks of 8 bytes, rounded up, so a 10x6 level takes 3 * 2 * 8 = 48 bytes. A
// 16-bit format at 10x6 takes 120. u64 holds 65536 * 65536 * 4, which overflows 32 bits.
u64 LevelBytes(const PixelsKind& kind, u32 w, u32 h) {
    if (kind.bytes == 0)
        return static_cast<u64>((w + 3) / 4) * ((h + 3) / 4) * 8;
    return static_cast<u64>(w) * h * kind.bytes;
}

// A pixel's channels, the first first: bytes in memory order, or the fields of a little-endian
// 16-bit word from its highest bits down (their widths are in the format word's high half).
u32 ChannelBits(const PixelsKind& kind, int channel) {
    // For RGB565, channel 1 gives (word >> 40) & 0xFF = 6 bits of green.
    return static_cast<u32>(kind.word >> (32 + 8 * channel)) & 0xFF;
}

void Unpack(const PixelsKind& kind, const u8* p, u32 channels[4]) {
    // The 16-bit word is read low byte first, and shift counts down from its top bit. For
    // RGBA5551, r takes bits 15 to 11, g 10 to 6, b 5 to 1 and a bit 0.
    u32 word = kind.bytes == 2 ? u32(p[0]) | (u32(p[1]) << 8) : 0, shift = 16;
    for (int c = 0; c < 4; ++c) {
        const u32 bits = ChannelBits(kind, c);
        if (kind.bytes == 4) {
            channels[c] = p[c];
        } else {
            shift -= bits;
            // A zero-width channel keeps the same shift and gets the mask 0, so it reads as 0.
            channels[c] = (word >> shift) & ((1u << bits) - 1);
        }
    }
}

// This is Unpack reversed. Each channel must fit its width, and a mean of values that fit still
// fits.
void Pack(const PixelsKind& kind, const u32 channels[4], u8* p) {
    if (kind.bytes == 4) {
        for (int c = 0; c < 4; ++c)
            p[c] = static_cast<u8>(channels[c]);
        return;
    }
    u32 word = 0, shift = 16;
    for (int c = 0; c < 4; ++c) {
        shift -= ChannelBits(kind, c);
        word |= channels[c] << shift;
    }
    p[0] = static_cast<u8>(word);
    p[1] = static_cast<u8>(word >> 8);
}

// The level below: each texel the mean of the 2 x 2 (2 x 1 where a side is down to 1) above it.
PVRLevel HalveLevel(const PixelsKind& kind, const PVRLevel& above) {
    PVRLevel level;
    level.width = std::max(above.width / 2, 1u);
    level.height = std::max(above.height / 2, 1u);
    level.pixels.resize(static_cast<size_t>(level.width) * level.height * kind.bytes);
    const u32 nx = above.width > 1 ? 2 : 1, ny = above.height > 1 ? 2 : 1;
    for (u32 y = 0; y < level.height; ++y)
        for (u32 x = 0; x < level.width; ++x) {
            u32 sum[4] = {}, one[4];
            for (u32 dy = 0; dy < ny; ++dy)
                for (u32 dx = 0; dx < nx; ++dx) {
                    const size_t at =
                        (static_cast<size_t>(y * ny + dy) * above.width + x * nx + dx) * kind.bytes;
                    Unpack(kind, above.pixels.data() + at, one);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += one[c];
                }
            for (u32& c : sum)
                c = (c + nx * ny / 2) / (nx * ny);
            Pack(kind, sum, level.pixels.data() + (static_cast<size_t>(y) * level.width + x) * kind.bytes);
        }
    return level;
}

// The message is written only when the caller passed an error string. The result is always
// PVR_REFUSED.
PVRResult Refuse(CString<char>* error, const char* text) {
    if (error)
        *error = text;
    return PVR_REFUSED;
}

}  // namespace

u64 PVRFormatWord(PVRPixels pixels) {
    return KindOf(pixels).word;
}

// Only the file's top level is read. It is padded to the stored size, then smaller levels are made
// by halving it until 1x1, and only when the file has more than one mip. A 64x32 store gives 7
// levels whatever mipCount says, and the upload goes by levels.size().
std::vector<PVRLevel> PVRPaddedLevels(const u8* data, const PVRHeaderInfo& info, u32 storedWidth,
                                      u32 storedHeight) {
    const PixelsKind& kind = KindOf(info.pixels);
    std::vector<PVRLevel> levels(1);
    levels[0].width = storedWidth;
    levels[0].height = storedHeight;
    levels[0].pixels =
        PadPicture(data + info.dataOffset, info.width, info.height, kind.bytes, storedWidth, storedHeight);
    while (info.mipCount > 1 && (levels.back().width > 1 || levels.back().height > 1))
        levels.push_back(HalveLevel(kind, levels.back()));
    return levels;
}

PVRResult PVRTextureParse(const u8* data, i32 size, PVRHeaderInfo* info, CString<char>* error) {
    // The magic is checked before the header length, so short non-PVR data reports PVR_NOT_PVR
    // rather than a truncated header.
    if (!data || size < 4 || ReadLE32(data) != kMagic)
        return PVR_NOT_PVR;
    if (size < static_cast<i32>(kHeaderSize))
        return Refuse(error, "PVR: header is truncated");
    // The 64-bit format is read as two little-endian words, low word first.
    u64 format = u64(ReadLE32(data + 8)) | (u64(ReadLE32(data + 12)) << 32);
    u32 height = ReadLE32(data + 24);
    u32 width = ReadLE32(data + 28);
    u32 depth = ReadLE32(data + 32);
    u32 surfaces = ReadLE32(data + 36);
    u32 faces = ReadLE32(data + 40);
    u32 mips = ReadLE32(data + 44);
    u32 meta = ReadLE32(data + 48);
    // Format words 5 and below are rejected with the PVRTC message before the general lookup.
    if (format <= 5)
        return Refuse(error, "PVR: PVRTC textures are not supported on this platform; use RGBA8888 or ETC1");
    const PixelsKind* kind = FindKind(format);
    if (kind == nullptr)
        return Refuse(error,
                      "PVR: only RGBA8888, RGBA4444, RGBA5551, RGB565 and ETC1 textures are supported");
    if (width < 1 || height < 1 || width > 65536 || height > 65536)
        return Refuse(error, "PVR: texture size is not valid");
    if (depth > 1 || surfaces > 1 || faces > 1)
        return Refuse(error, "PVR: arrays, cube maps and volume textures are not supported");
    // A mip count of 0 is read as a single level.
    if (mips < 1)
        mips = 1;
    // A 65536 side allows at most 17 levels (65536 down to 1).
    if (mips > 17)
        return Refuse(error, "PVR: too many mip levels");
    // u64 keeps a metadata size near 2^32 from wrapping the offset.
    u64 offset = u64(kHeaderSize) + meta;
    u64 total = offset;
    // Every level's size is summed the same way the upload loop walks them. For an 8x8 RGBA8888
    // file with 4 mips that is 256 + 64 + 16 + 4 = 340 bytes after the offset, so a passing check
    // keeps every later read inside the data.
    for (u32 level = 0; level < mips; ++level) {
        u32 w = width >> level, h = height >> level;
        total += LevelBytes(*kind, w ? w : 1, h ? h : 1);
    }
    if (total > static_cast<u64>(size))
        return Refuse(error, "PVR: texture data is truncated");
    // info may be null, which only validates the file.
    if (info) {
        info->width = width;
        info->height = height;
        info->mipCount = mips;
        info->etc1 = kind->pixels == PVRPixels::ETC1;
        info->pixels = kind->pixels;
        // The offset fits in 32 bits because it does not exceed total, which is at most the i32
        // size.
        info->dataOffset = static_cast<u32>(offset);
    }
    return PVR_LOADED;
}

// An empty padded on return means upload the file's levels as they are. A non-empty one holds the
// levels to upload instead.
PVRResult PVRStorageOn(const u8* data, const PVRHeaderInfo& info, bool takesAnySize, i32 maxSide,
                       PVRStorage* storage, CString<char>* error) {
    // On a device that takes only power-of-two sides the picture is padded to them.
    const u32 sw = static_cast<u32>(TextureSide(static_cast<i32>(info.width), takesAnySize));
    const u32 sh = static_cast<u32>(TextureSide(static_cast<i32>(info.height), takesAnySize));
    const bool pad = sw != info.width || sh != info.height;
    // Compared as i64, so the check holds for any maxSide.
    if (static_cast<i64>(sw) > maxSide || static_cast<i64>(sh) > maxSide) {
        if (error)
            error->Format("PVR: %s textures of %ux%u pixels (it takes %d a side at most%s)",
                          ResourceLoader::kDriverLacks, info.width, info.height, maxSide,
                          pad ? ", in powers of two" : "");
        return PVR_REFUSED;
    }
    // Padding works on single pixels through Unpack, which ETC1's blocks do not have, so an ETC1
    // texture that would need padding is refused.
    if (pad && info.etc1) {
        if (error)
            error->Format("PVR: %s ETC1 textures of %ux%u pixels (it takes only powers of two)",
                          ResourceLoader::kDriverLacks, info.width, info.height);
        return PVR_REFUSED;
    }
    storage->width = sw;
    storage->height = sh;
    // Cleared so a reused PVRStorage does not keep an earlier texture's levels.
    storage->padded.clear();
    if (pad)
        storage->padded = PVRPaddedLevels(data, info, sw, sh);
    return PVR_LOADED;
}

PVRResult PVRTextureLoadFromPointer(const u8* data, i32 size, u32* name, u32* width, u32* height,
                                    CString<char>* error, u32* storedWidth, u32* storedHeight) {
    PVRHeaderInfo info;
    PVRResult r = PVRTextureParse(data, size, &info, error);
    if (r != PVR_LOADED)
        return r;
    GLint maxSize = 0;
    gGL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    PVRStorage storage;
    r = PVRStorageOn(data, info, TextureGL::TakesAnySize(), maxSize, &storage, error);
    if (r != PVR_LOADED)
        return r;
    const u32 sw = storage.width, sh = storage.height;

    // Errors left over from earlier calls are cleared, so the GetError below reports only this
    // upload.
    GLTable_ClearErrors();
    GLint previous = 0;
    // The previous 2D binding is restored after the upload, so the caller's bound texture is
    // unchanged on success and on failure.
    gGL.GetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint tex = 0;
    gGL.GenTextures(1, &tex);
    if (!tex)
        return Refuse(error, "PVR: no texture name");
    gGL.BindTexture(GL_TEXTURE_2D, tex);
    // Rows are tightly packed. A 3-pixel RGB565 row is 6 bytes, which is not 4-byte aligned.
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const PixelsKind& kind = KindOf(info.pixels);
    if (!storage.padded.empty()) {
        const std::vector<PVRLevel>& levels = storage.padded;
        for (size_t level = 0; level < levels.size(); ++level)
            gGL.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(kind.format),
                           GLsizei(levels[level].width), GLsizei(levels[level].height), 0, kind.format,
                           kind.type, levels[level].pixels.data());
    } else {
        // p advances by LevelBytes in the same order as the parse sum, so it stays within the
        // checked total.
        const u8* p = data + info.dataOffset;
        for (u32 level = 0; level < info.mipCount; ++level) {
            const u32 w = std::max(info.width >> level, 1u), h = std::max(info.height >> level, 1u);
            const u64 bytes = LevelBytes(kind, w, h);
            if (info.etc1)
                gGL.CompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_ETC1_RGB8_OES,
                                         GLsizei(w), GLsizei(h), 0, static_cast<GLsizei>(bytes), p);
            else
                gGL.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(kind.format),
                               GLsizei(w), GLsizei(h), 0, kind.format, kind.type, p);
            p += bytes;
        }
    }
    // Padded uploads also go by info.mipCount here, matching PVRPaddedLevels, which builds lower
    // levels only when it exceeds 1.
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      info.mipCount > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Errors are read once, after every upload call. On failure the texture is deleted and the
    // errors cleared.
    GLenum err = gGL.GetError();
    gGL.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    if (err != GL_NO_ERROR) {
        gGL.DeleteTextures(1, &tex);
        GLTable_ClearErrors();
        if (error)
            error->Format("PVR: %s what a texture of %ux%u pixels needs (GL error 0x%04x)",
                          ResourceLoader::kDriverLacks, info.width, info.height, static_cast<unsigned>(err));
        return PVR_REFUSED;
    }
    *name = tex;
    *width = info.width;
    *height = info.height;
    // The stored sizes are optional outputs. They differ from width and height only when the
    // picture was padded.
    if (storedWidth)
        *storedWidth = sw;
    if (storedHeight)
        *storedHeight = sh;
    return PVR_LOADED;
}
