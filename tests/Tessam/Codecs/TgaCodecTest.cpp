// Tests of the TGA codec: pixels against hand-made files, truncations, lying sizes.
#include "Tessam/CodecPool.h"
#include "Tessam/CodecTGA.h"

#include "CodecTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Each call looks the codec up through the pool singleton, so every test below hands its files to
// whatever codec object that lookup returns.
ICodec& Tga() {
    return *CodecPool::Instance()->Find("Image", "TGA");
}

// Describes a hand-made TGA file. The defaults give an uncompressed true-colour image (type 2) at
// 32 bits with descriptor 0x28, no id and no colour map, so each case sets only the fields it
// varies.
struct HandTga {
    u8 imageType = 2;
    u8 bitsPerPixel = 32;
    u8 descriptor = 0x28;
    std::string id;
    u8 colourMapType = 0;
    u16 colourMapLength = 0;
    u8 colourMapBits = 0;
    u16 width = 0, height = 0;
    std::vector<u32> stored;  // 0xAARRGGBB in stored order
};

// Writes the 18-byte header in field order: id length, map type, image type, first map entry, map
// length, map entry bits, x and y origin, width, height, bits per pixel and descriptor. The id,
// the map bytes and the pixels follow.
std::vector<u8> BuildTga(const HandTga& t) {
    std::vector<u8> f;
    f.push_back(static_cast<u8>(t.id.size()));
    f.push_back(t.colourMapType);
    f.push_back(t.imageType);
    PutU16(f, 0);
    PutU16(f, t.colourMapLength);
    f.push_back(t.colourMapBits);
    PutU16(f, 0);
    PutU16(f, 0);
    PutU16(f, t.width);
    PutU16(f, t.height);
    f.push_back(t.bitsPerPixel);
    f.push_back(t.descriptor);
    f.insert(f.end(), t.id.begin(), t.id.end());
    // Map entries round up to whole bytes, so 3 entries of 15 bits take 3 * 2 = 6 bytes. The
    // filler 0xEE bytes would show up as wrong pixels if the decoder failed to skip them.
    const size_t mapBytes = t.colourMapType ? t.colourMapLength * ((t.colourMapBits + 7) / 8) : 0;
    for (size_t i = 0; i < mapBytes; ++i)
        f.push_back(0xEE);
    // Each value goes out low byte first, so 0xAARRGGBB is stored as BB GG RR AA. This is four
    // bytes per pixel whatever bitsPerPixel claims.
    for (u32 p : t.stored)
        for (int b = 0; b < 4; ++b)
            f.push_back(static_cast<u8>(p >> (8 * b)));
    return f;
}

// Pixel (x, y) of the picture as it should appear, top-left origin.
u32 Picture(u32 x, u32 y) {
    // Alpha is 0x80, red is x, green is y and blue is (x * 7 + y) & 0xFF, so (2, 1) gives
    // 0x8002010F. x and y must stay below 256, or they spill into the next byte.
    return 0x80000000u | (x << 16) | (y << 8) | ((x * 7 + y) & 0xFF);
}

// Bit 0x20 of the descriptor puts the top row first and bit 0x10 stores rows right to left. The
// 0x00 case shows that the alpha bits play no part in the order.
TEST(TgaCodec, StoredOrderByDescriptor) {
    const u32 w = 5, h = 3;
    struct Case {
        u8 descriptor;
        bool topFirst, rightToLeft;
    } cases[] = {{0x08, false, false},
                 {0x28, true, false},
                 {0x18, false, true},
                 {0x38, true, true},
                 {0x00, false, false}};
    for (const Case& c : cases) {
        HandTga t;
        t.descriptor = c.descriptor;
        t.width = w;
        t.height = h;
        for (u32 r = 0; r < h; ++r) {
            // Bottom-up files store picture rows h-1 down to 0, so with h = 3 the stored rows are
            // 2, 1, 0.
            const u32 y = c.topFirst ? r : h - 1 - r;
            for (u32 i = 0; i < w; ++i)
                t.stored.push_back(Picture(c.rightToLeft ? w - 1 - i : i, y));
        }
        DecodedImage img = RunCodec(Tga(), BuildTga(t));
        ASSERT_TRUE(img.ok) << int(c.descriptor);
        ASSERT_EQ(img.width, w);
        ASSERT_EQ(img.height, h);
        ASSERT_EQ(img.bpp, 4u);
        // The 12-byte output header plus four bytes per pixel gives 12 + 5 * 3 * 4 = 72.
        ASSERT_EQ(img.bytes.size(), 12u + w * h * 4);
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x)
                EXPECT_EQ(img.At(x, y), Picture(x, y)) << int(c.descriptor) << " " << x << "," << y;
    }
}

TEST(TgaCodec, SkipsTheIdAndColourMap) {
    // A 15-bit map still takes two bytes per entry. Reading pixel (1, 1), the last one, checks
    // that the total skip was exact.
    for (u8 bits : {8, 15, 16, 24, 32}) {
        HandTga t;
        t.id = "an image id";
        t.colourMapType = 1;
        t.colourMapLength = 3;
        t.colourMapBits = bits;
        t.width = 2;
        t.height = 2;
        t.stored = {Picture(0, 0), Picture(1, 0), Picture(0, 1), Picture(1, 1)};
        DecodedImage img = RunCodec(Tga(), BuildTga(t));
        ASSERT_TRUE(img.ok) << int(bits);
        ASSERT_EQ(img.pixels.size(), 4u);
        EXPECT_EQ(img.At(1, 1), Picture(1, 1));
        EXPECT_EQ(img.At(0, 0), Picture(0, 0));
    }
}

TEST(TgaCodec, OtherKindsAndLyingFilesGiveNoOutput) {
    HandTga base;
    base.width = 4;
    base.height = 4;
    base.stored.assign(16, 0xFF102030);

    std::vector<std::pair<const char*, std::vector<u8>>> cases;
    HandTga t24 = base;
    // The header claims 24 bits while the pixels are still written four bytes each. Only 32-bit
    // type 2 data is accepted.
    t24.bitsPerPixel = 24;
    cases.push_back({"24-bit", BuildTga(t24)});
    HandTga rle = base;
    rle.imageType = 10;
    cases.push_back({"run-length encoded", BuildTga(rle)});
    HandTga mapped = base;
    mapped.imageType = 1;
    cases.push_back({"colour-mapped", BuildTga(mapped)});
    std::vector<u8> cut = BuildTga(base);
    // The file ends one byte into the last pixel.
    cut.resize(cut.size() - 1);
    cases.push_back({"one byte short", cut});
    HandTga huge = base;
    huge.width = huge.height = 65535;  // 16 GiB of pixels claimed by a 100-byte file
    cases.push_back({"size lies", BuildTga(huge)});
    HandTga bigMap = base;
    bigMap.colourMapType = 1;
    bigMap.colourMapLength = 60000;
    bigMap.colourMapBits = 32;
    std::vector<u8> bigMapFile = BuildTga(bigMap);
    bigMapFile.resize(18 + 1000);  // the map claims more than the file holds
    cases.push_back({"colour map past the end", bigMapFile});
    std::vector<u8> headerOnly = BuildTga(base);
    // This is one byte short of the 18-byte header.
    headerOnly.resize(17);
    cases.push_back({"header cut off", headerOnly});
    cases.push_back({"empty", {}});

    for (auto& c : cases) {
        DecodedImage img = RunCodec(Tga(), c.second);
        EXPECT_FALSE(img.ok) << c.first;
        EXPECT_TRUE(img.bytes.empty()) << c.first;
    }

    // Every truncation of a good file is refused cleanly.
    const std::vector<u8> good = BuildTga(base);
    // Every prefix, from 0 bytes up to one short of 18 + 64 bytes, must fail with no output.
    for (size_t n = 0; n < good.size(); ++n) {
        DecodedImage img =
            RunCodec(Tga(), std::vector<u8>(good.begin(), good.begin() + static_cast<long>(n)));
        EXPECT_FALSE(img.ok) << n;
        EXPECT_TRUE(img.bytes.empty()) << n;
    }
    // The whole file decodes, so each refusal above comes from the cut and not from the content.
    EXPECT_TRUE(RunCodec(Tga(), good).ok);
}

// Zero pixels still succeed, and the output holds only the 12-byte header with the claimed height.
TEST(TgaCodec, EmptyImageAndReuseOfTheWorkSurface) {
    HandTga empty;
    empty.width = 0;
    empty.height = 9;
    DecodedImage img = RunCodec(Tga(), BuildTga(empty));
    EXPECT_TRUE(img.ok);
    EXPECT_EQ(img.bytes.size(), 12u);
    EXPECT_EQ(img.height, 9u);

    // A big image then a small one: the small one is not polluted by the big one's rows.
    HandTga big;
    big.width = 64;
    big.height = 64;
    big.stored.assign(64 * 64, 0xFFFFFFFF);
    ASSERT_TRUE(RunCodec(Tga(), BuildTga(big)).ok);
    HandTga small;
    small.width = 3;
    small.height = 2;
    // Values 0 to 5 have zero alpha, so any 0xFFFFFFFF left over from the big image would differ.
    for (u32 i = 0; i < 6; ++i)
        small.stored.push_back(i);
    DecodedImage s = RunCodec(Tga(), BuildTga(small));
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.pixels.size(), 6u);
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(s.pixels[i], i);
}

}  // namespace
