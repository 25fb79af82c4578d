// Pictures stored raw (implementation).
#include "RawPicture.h"

#include "Tessam/ByteOrder.h"

#include <SOIL/SOIL.h>

#include <cstring>

namespace RawPicture {
namespace {
constexpr u32 kMagic = 0x03525650;
// Channel names 'r','g','b','a' in the low word, the bits of each in the high word.
constexpr u32 kChannels = 0x61626772u;
constexpr u32 kBits8888 = 0x08080808u;
constexpr u32 kBits4444 = 0x04040404u;
constexpr u32 kChannels565 = 0x00626772u;  // 'r','g','b' and no alpha
constexpr u32 kBits565 = 0x00050605u;
// The 4 x 4 ordered dither: pixel (x, y) rounds up once its remainder passes (2 b + 1) / 32.
constexpr u8 kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Pictures with transparency kept at 16 bits, by the end of their stored name (every skin's
// skater sheet and the stadium's end in "skater.png"); any other stays at 8 bits.
struct SixteenBits {
    const char* nameEnd;
    Pixels pixels;
};
constexpr SixteenBits kSixteenBits[] = {
    {"skater.png", Pixels::RGBA4444},
    {"\\people.png", Pixels::RGBA4444},
    {"\\friend_skin_icons.png", Pixels::RGBA4444},
    {"\\tutorial_hand.png", Pixels::RGBA4444},
    {"\\skins.png", Pixels::RGBA4444Dithered},
};

bool EndsWith(const std::string& s, const char* end) {
    const size_t n = std::strlen(end);
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

Pixels TransparentPixelsFor(const std::string& storedName) {
    for (const SixteenBits& p : kSixteenBits)
        if (EndsWith(storedName, p.nameEnd))
            return p.pixels;
    return Pixels::RGBA8888;
}

u32 BytesPerPixel(Pixels pixels) {
    return pixels == Pixels::RGBA8888 ? 4 : 2;
}

// 0..255 to 0..top (15, 31 or 63), dithered by the pixel's place.
u32 Dither(u8 v, u32 top, u32 b) {
    return (static_cast<u32>(v) * top * 32 + (2 * b + 1) * 255) / (255 * 32);
}

// 0..top back to 0..255, rounded to the nearest.
u8 Widen(u32 v, u32 top) {
    return static_cast<u8>((v * 255 + top / 2) / top);
}

// 0..255 to 0..15, rounded to the nearest.
u32 Four(u8 v) {
    return (static_cast<u32>(v) * 15 + 127) / 255;
}
}  // namespace

bool IsPicture(const std::string& storedName, const std::vector<u8>& data) {
    static const u8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return storedName.size() > 4 && storedName.compare(storedName.size() - 4, 4, ".png") == 0 &&
           data.size() >= sizeof kSignature && std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

Pixels PixelsFor(const std::string& storedName, const u8* rgba, u32 width, u32 height) {
    if (storedName.find("\\fonts\\") != std::string::npos)
        return Pixels::RGBA4444;
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i)
        if (rgba[i * 4 + 3] != 255)
            return TransparentPixelsFor(storedName);
    return Pixels::RGB565;
}

std::vector<u8> Container(const u8* rgba, u32 width, u32 height, Pixels pixels) {
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<u8> out(kHeaderSize + count * BytesPerPixel(pixels), 0);
    u8* h = out.data();
    WriteLE32(h + 0, kMagic);
    WriteLE32(h + 4, 0);  // flags
    WriteLE32(h + 8, pixels == Pixels::RGB565 ? kChannels565 : kChannels);
    WriteLE32(h + 12, pixels == Pixels::RGBA8888 ? kBits8888
                      : pixels == Pixels::RGB565 ? kBits565
                                                 : kBits4444);
    WriteLE32(h + 16, 0);  // linear colour space
    WriteLE32(h + 20, 0);  // unsigned normalised
    WriteLE32(h + 24, height);
    WriteLE32(h + 28, width);
    WriteLE32(h + 32, 1);  // depth
    WriteLE32(h + 36, 1);  // surfaces
    WriteLE32(h + 40, 1);  // faces
    WriteLE32(h + 44, 1);  // levels
    WriteLE32(h + 48, 0);  // no metadata
    u8* out8 = h + kHeaderSize;
    if (pixels == Pixels::RGBA8888) {
        if (count > 0)
            std::memcpy(out8, rgba, count * 4);
        return out;
    }
    for (size_t i = 0; i < count; ++i, rgba += 4, out8 += 2) {
        u32 word = 0;
        const u32 b = kBayer[(i / width) & 3][(i % width) & 3];
        if (pixels == Pixels::RGB565) {
            word = (Dither(rgba[0], 31, b) << 11) | (Dither(rgba[1], 63, b) << 5) | Dither(rgba[2], 31, b);
        } else if (pixels == Pixels::RGBA4444Dithered) {
            // Alpha is rounded: a dithered edge would fray.
            word = (Dither(rgba[0], 15, b) << 12) | (Dither(rgba[1], 15, b) << 8) |
                   (Dither(rgba[2], 15, b) << 4) | Four(rgba[3]);
        } else {
            word = (Four(rgba[0]) << 12) | (Four(rgba[1]) << 8) | (Four(rgba[2]) << 4) | Four(rgba[3]);
        }
        out8[0] = static_cast<u8>(word);
        out8[1] = static_cast<u8>(word >> 8);
    }
    return out;
}

bool FromPng(const std::string& storedName, const std::vector<u8>& png, std::vector<u8>& raw,
             std::string& error) {
    int w = 0, h = 0, channels = 0;
    u8* rgba = png.empty() ? nullptr
                           : SOIL_load_image_from_memory(png.data(), static_cast<int>(png.size()), &w, &h,
                                                         &channels, SOIL_LOAD_RGBA);
    if (rgba == nullptr || w < 1 || h < 1) {
        if (rgba)
            SOIL_free_image_data(rgba);
        error = "not a picture that decodes";
        return false;
    }
    const Pixels pixels = PixelsFor(storedName, rgba, static_cast<u32>(w), static_cast<u32>(h));
    raw = Container(rgba, static_cast<u32>(w), static_cast<u32>(h), pixels);
    SOIL_free_image_data(rgba);
    return true;
}

bool Read(const std::vector<u8>& raw, u32* width, u32* height, std::vector<u8>* rgba) {
    if (raw.size() < kHeaderSize)
        return false;
    const u8* h = raw.data();
    const u32 channels = ReadLE32(h + 8), bits = ReadLE32(h + 12);
    const bool rgba8888 = channels == kChannels && bits == kBits8888;
    const bool rgba4444 = channels == kChannels && bits == kBits4444;
    const bool rgb565 = channels == kChannels565 && bits == kBits565;
    if (ReadLE32(h) != kMagic || !(rgba8888 || rgba4444 || rgb565) || ReadLE32(h + 44) != 1 ||
        ReadLE32(h + 48) != 0)
        return false;
    const Pixels pixels = rgba8888 ? Pixels::RGBA8888 : rgb565 ? Pixels::RGB565 : Pixels::RGBA4444;
    const u32 w = ReadLE32(h + 28), hh = ReadLE32(h + 24);
    // The pixel count is checked against the bytes by division: the header's sizes are data,
    // and count * bytes per pixel can wrap around (2^31 x 2^31 x 4 is 0).
    const u64 count = u64(w) * hh;
    const size_t bytes = raw.size() - kHeaderSize;
    if (w < 1 || hh < 1 || bytes % BytesPerPixel(pixels) != 0 || count != bytes / BytesPerPixel(pixels))
        return false;
    *width = w;
    *height = hh;
    const u8* in = h + kHeaderSize;
    if (pixels == Pixels::RGBA8888) {
        rgba->assign(in, in + count * 4);
        return true;
    }
    rgba->resize(count * 4);
    for (size_t i = 0; i < count; ++i, in += 2) {
        const u32 word = in[0] | (static_cast<u32>(in[1]) << 8);
        u8* out = rgba->data() + i * 4;
        if (pixels == Pixels::RGB565) {
            out[0] = Widen(word >> 11, 31);
            out[1] = Widen((word >> 5) & 63, 63);
            out[2] = Widen(word & 31, 31);
            out[3] = 255;
            continue;
        }
        for (int c = 0; c < 4; ++c)
            out[c] = static_cast<u8>(((word >> (12 - 4 * c)) & 15) * 17);
    }
    return true;
}
}  // namespace RawPicture
