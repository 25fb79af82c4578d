// Tests of CPU images: pixel formats, sizes and conversions.
#include "Tessam/Graphics/Surface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PixelFormat, ShiftsFollowTheMasks) {
    PIXELFORMAT argb = PixelFormatARGB32();
    EXPECT_EQ(argb.m_formatId, 2u);
    EXPECT_EQ(argb.m_bytesPerPixel, 4u);
    EXPECT_EQ(argb.m_shift_a, 24u);
    EXPECT_EQ(argb.m_shift_r, 16u);
    EXPECT_EQ(argb.m_shift_g, 8u);
    EXPECT_EQ(argb.m_shift_b, 0u);
    PIXELFORMAT rgb = PixelFormatRGB24();
    EXPECT_EQ(rgb.m_shift_a, 32u);
    EXPECT_EQ(rgb.m_mask_a, 0u);
    PIXELFORMAT abgr = PixelFormatABGR32();
    EXPECT_EQ(abgr.m_shift_r, 0u);
    EXPECT_EQ(abgr.m_shift_b, 16u);
    PIXELFORMAT none;
    EXPECT_EQ(none.m_formatId, 0u);
    EXPECT_EQ(none.m_shift_r, 32u);
    EXPECT_EQ(PIXELFORMAT(9, 2, 0xF800, 0x07E0, 0x001F, 0).m_shift_g, 5u);
}

// Each case's pitch is the width rounded up to a multiple of four pixels, times the bytes per
// pixel. For example, width 5 in ARGB becomes 8 × 4 = 32, width 5 in RGB24 becomes 8 × 3 = 24, and
// width 0 gives 0.
TEST(Surface, PitchAndBlockSize) {
    struct Case {
        u32 width, height;
        PIXELFORMAT format;
        u32 pitch;
    } cases[] = {
        {1, 3, PixelFormatARGB32(), 16}, {5, 2, PixelFormatARGB32(), 32}, {8, 2, PixelFormatARGB32(), 32},
        {5, 2, PixelFormatRGB24(), 24},  {4, 1, PixelFormatRGB24(), 12},  {0, 4, PixelFormatARGB32(), 0},
    };
    for (const Case& c : cases) {
        Surface s(c.width, c.height, c.format, "s");
        EXPECT_EQ(s.GetPitch(), c.pitch) << c.width;
        EXPECT_EQ(s.GetWidth(), c.width);
        EXPECT_EQ(s.GetHeight(), c.height);
        u8* p = s.Lock();
        EXPECT_TRUE(s.IsLocked());
        if (c.pitch) {
            ASSERT_NE(p, nullptr);
            std::memset(p, 0xAB, static_cast<size_t>(c.pitch) * c.height);  // the whole block is ours (ASan)
            // Row y starts y pitches after the locked pointer, so padding bytes belong to the row
            // before.
            EXPECT_EQ(s.GetRow(c.height - 1), p + (c.height - 1) * c.pitch);
        }
        s.Unlock();
        EXPECT_FALSE(s.IsLocked());
    }
}

// A named surface with no size has no block, so Lock returns null; the Unlock that follows must
// still be harmless.
TEST(Surface, NamedEmptyCreateResizeAndSetFormat) {
    Surface s("photo");
    EXPECT_STREQ(s.GetName(), "photo");
    EXPECT_EQ(s.GetWidth(), 0u);
    EXPECT_EQ(s.GetPitch(), 0u);
    EXPECT_EQ(s.GetPixelFormat().m_formatId, 0u);
    EXPECT_EQ(s.Lock(), nullptr);
    s.Unlock();

    Surface one(1, 1, PixelFormatARGB32(), "one");
    one.Resize(64, 32);
    // Width 64 is already a multiple of four pixels, so the pitch is 64 × 4 = 256.
    EXPECT_EQ(one.GetPitch(), 256u);
    EXPECT_EQ(one.GetPixelFormat().m_formatId, 2u);
    std::memset(one.Lock(), 1, 256 * 32);
    one.Unlock();
    // Changing the format keeps the width and recomputes the pitch from the new pixel size: 64 × 3
    // = 192.
    one.SetFormat(PixelFormatRGB24());
    EXPECT_EQ(one.GetWidth(), 64u);
    EXPECT_EQ(one.GetPitch(), 192u);
    one.Create(3, 3, PixelFormatABGR32());
    // Create replaces size and format together: width 3 rounds up to 4 pixels of 4 bytes, giving a
    // pitch of 16.
    EXPECT_EQ(one.GetPitch(), 16u);
    EXPECT_EQ(one.GetPixelFormat().m_formatId, 23u);

    // A size whose block cannot exist leaves an empty surface, not a wrapped one.
    one.Resize(0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_EQ(one.GetWidth(), 0u);
    EXPECT_EQ(one.GetHeight(), 0u);
    EXPECT_EQ(one.GetRow(0), nullptr);
    one.Resize(2, 2);
    // After the refused size, the surface can be sized again as usual: width 2 rounds to 4 pixels
    // × 4 bytes = 16.
    EXPECT_EQ(one.GetPitch(), 16u);
}

TEST(Surface, CopyPixelsCopiesWholeRowsThatFit) {
    Surface s(3, 4, PixelFormatARGB32(), "s");  // pitch 16, rows of 12 bytes
    u8* p = s.Lock();
    // Every byte, including the 4 padding bytes per row, holds its own offset, so a copied byte
    // shows which row and column it came from.
    for (u32 y = 0; y < 4; ++y)
        for (u32 i = 0; i < 16; ++i)
            p[y * 16 + i] = static_cast<u8>(y * 16 + i);
    s.Unlock();

    struct Case {
        i32 bufferSize;
        u32 rows;
    } cases[] = {{11, 0}, {12, 1}, {30, 2}, {48, 4}, {1000, 4}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) {
        std::vector<u8> out(1000, 0xEE);
        s.CopyPixels(0, c.bufferSize, out.data());
        for (u32 y = 0; y < 4; ++y)
            for (u32 i = 0; i < 12; ++i) {
                const u8 want = y < c.rows ? static_cast<u8>(y * 16 + i) : 0xEE;
                ASSERT_EQ(out[y * 12 + i], want) << c.bufferSize << " row " << y;
            }
        // CopyPixels must leave the surface unlocked after it returns.
        EXPECT_FALSE(s.IsLocked());
    }
    s.CopyPixels(0, 100, nullptr);  // nothing to copy into

    // A 3-byte surface copies rows of its own width, never past a row's bytes.
    Surface rgb(5, 2, PixelFormatRGB24(), "rgb");
    std::memset(rgb.Lock(), 7, 24 * 2);
    rgb.Unlock();
    std::vector<u8> out(100, 0);
    rgb.CopyPixels(0, 100, out.data());
    // Rows of 5 × 3 = 15 bytes, with the 24-byte pitch's padding dropped, fill exactly bytes 0 to
    // 29 for the two rows.
    EXPECT_EQ(out[29], 7);
    EXPECT_EQ(out[30], 0);
}

}  // namespace
