// Tests of the animated GIF writer: what it writes is decoded again by giflib and compared with
// the frames, the palette, the delays and the loop it was given.
#include "Game/Round/GifWriter.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Frames owned by the test, handed to the writer as the Array of pointers it takes.
struct Frames {
    std::vector<std::unique_ptr<Surface>> owned;
    Array<Surface*> list;

    Surface* Add(u32 width, u32 height, const PIXELFORMAT& format = PixelFormatRGB24()) {
        owned.push_back(std::make_unique<Surface>(width, height, format, "gif_frame"));
        list.Add(owned.back().get());
        return owned.back().get();
    }
};

void SetPixel(Surface* s, u32 x, u32 y, u8 r, u8 g, u8 b) {
    u8* p = s->GetRow(y) + x * 3;
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

// Frame k of a test animation: a gradient that differs per frame, so a frame written twice or
// rows read at the wrong pitch show up in the decoded indices.
void Paint(Surface* s, u32 k) {
    for (u32 y = 0; y < s->GetHeight(); ++y)
        for (u32 x = 0; x < s->GetWidth(); ++x)
            SetPixel(s, x, y, static_cast<u8>(x * 29 + k * 64), static_cast<u8>(y * 37 + k * 8),
                     static_cast<u8>((x + y) * 23 + k * 85));
}

// The index the palette layout gives an RGB colour: top 3 bits of red, 3 of green, 2 of blue.
u8 ExpectedIndex(u8 r, u8 g, u8 b) {
    return static_cast<u8>((r >> 5) * 32 + (g >> 5) * 4 + (b >> 6));
}

struct ReadCursor {
    const u8* data;
    int size;
    int position;
};

int ReadFromCursor(GifFileType* gif, GifByteType* out, int length) {
    ReadCursor* c = static_cast<ReadCursor*>(gif->UserData);
    int n = length < c->size - c->position ? length : c->size - c->position;
    std::memcpy(out, c->data + c->position, static_cast<size_t>(n));
    c->position += n;
    return n;
}

// The decoded file, closed on every path.
struct Decoded {
    GifFileType* gif = nullptr;
    ~Decoded() {
        int error = 0;
        if (gif != nullptr)
            DGifCloseFile(gif, &error);
    }
};

// Decodes a whole GIF from memory; false (with a gtest failure) when giflib refuses it.
bool Decode(const u8* data, i32 size, ReadCursor& cursor, Decoded& out) {
    cursor = {data, size, 0};
    int error = 0;
    out.gif = DGifOpen(&cursor, ReadFromCursor, &error);
    if (out.gif == nullptr) {
        ADD_FAILURE() << "DGifOpen failed: " << error;
        return false;
    }
    if (DGifSlurp(out.gif) != GIF_OK) {
        ADD_FAILURE() << "DGifSlurp failed: " << out.gif->Error;
        return false;
    }
    return true;
}

const ExtensionBlock* FindExtension(const SavedImage& image, int function) {
    for (int i = 0; i < image.ExtensionBlockCount; ++i)
        if (image.ExtensionBlocks[i].Function == function)
            return &image.ExtensionBlocks[i];
    return nullptr;
}

std::vector<u8> Write(const Frames& frames, f32 delay, f32 lastDelay, i32& size) {
    std::vector<u8> buffer(static_cast<size_t>(AnimatedGifWorstCaseSize(
        frames.list[0]->GetWidth(), frames.list[0]->GetHeight(), frames.list.GetCount())));
    size = WriteAnimatedGif(frames.list, delay, lastDelay, buffer.data(), static_cast<u32>(buffer.size()));
    return buffer;
}

TEST(GifWriter, DecodesToTheFramesSizesDelaysAndLoop) {
    struct Case {
        u32 width, height, frames;
        f32 delay, lastDelay;
        u32 delayHundredths, lastHundredths;
    };
    const Case cases[] = {
        {256, 256, 60, 0.04f, 0.5f, 4, 50},  // the share: 60 frames, 4 then 50 hundredths
        {10, 3, 2, 0.04f, 3.0f, 4, 300},     // a width whose rows are padded in the surface
        {1, 1, 1, 0.5f, 0.25f, 0, 25},       // a single frame is the last one
        {33, 17, 3, 0.109f, 0.0f, 10, 0},    // hundredths are truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " x" << c.frames);
        Frames frames;
        for (u32 k = 0; k < c.frames; ++k)
            Paint(frames.Add(c.width, c.height), k);
        i32 size = 0;
        std::vector<u8> buffer = Write(frames, c.delay, c.lastDelay, size);
        ASSERT_GT(size, 0);
        EXPECT_EQ(0, std::memcmp(buffer.data(), "GIF89a", 6));
        EXPECT_EQ(0x3B, buffer[static_cast<size_t>(size) - 1]);

        ReadCursor cursor;
        Decoded decoded;
        ASSERT_TRUE(Decode(buffer.data(), size, cursor, decoded));
        EXPECT_EQ(size, cursor.position);  // nothing after the trailer
        GifFileType* gif = decoded.gif;
        EXPECT_EQ(static_cast<int>(c.width), gif->SWidth);
        EXPECT_EQ(static_cast<int>(c.height), gif->SHeight);
        EXPECT_EQ(0, gif->SBackGroundColor);
        ASSERT_NE(nullptr, gif->SColorMap);
        ASSERT_EQ(static_cast<int>(c.frames), gif->ImageCount);

        // The loop extension comes first: "NETSCAPE2.0" and {1, 0, 0}, loop for ever.
        const SavedImage& first = gif->SavedImages[0];
        ASSERT_GE(first.ExtensionBlockCount, 3);
        EXPECT_EQ(APPLICATION_EXT_FUNC_CODE, first.ExtensionBlocks[0].Function);
        ASSERT_EQ(11, first.ExtensionBlocks[0].ByteCount);
        EXPECT_EQ(0, std::memcmp(first.ExtensionBlocks[0].Bytes, "NETSCAPE2.0", 11));
        EXPECT_EQ(CONTINUE_EXT_FUNC_CODE, first.ExtensionBlocks[1].Function);
        ASSERT_EQ(3, first.ExtensionBlocks[1].ByteCount);
        EXPECT_EQ(std::vector<u8>({1, 0, 0}),
                  std::vector<u8>(first.ExtensionBlocks[1].Bytes, first.ExtensionBlocks[1].Bytes + 3));

        for (u32 k = 0; k < c.frames; ++k) {
            SCOPED_TRACE(testing::Message() << "frame " << k);
            const SavedImage& image = gif->SavedImages[k];
            EXPECT_EQ(0, image.ImageDesc.Left);
            EXPECT_EQ(0, image.ImageDesc.Top);
            EXPECT_EQ(static_cast<int>(c.width), image.ImageDesc.Width);
            EXPECT_EQ(static_cast<int>(c.height), image.ImageDesc.Height);
            EXPECT_FALSE(image.ImageDesc.Interlace);
            EXPECT_EQ(nullptr, image.ImageDesc.ColorMap);

            const ExtensionBlock* gce = FindExtension(image, GRAPHICS_EXT_FUNC_CODE);
            ASSERT_NE(nullptr, gce);
            ASSERT_EQ(4, gce->ByteCount);
            const u32 delay = k + 1 == c.frames ? c.lastHundredths : c.delayHundredths;
            EXPECT_EQ(0x04, gce->Bytes[0]);  // leave in place, no transparency
            EXPECT_EQ(delay & 0xFF, gce->Bytes[1]);
            EXPECT_EQ(delay >> 8, gce->Bytes[2]);
            EXPECT_EQ(0xFF, gce->Bytes[3]);

            bool pixelsMatch = true;
            for (u32 y = 0; y < c.height && pixelsMatch; ++y)
                for (u32 x = 0; x < c.width && pixelsMatch; ++x) {
                    const u8* p = frames.list[static_cast<i32>(k)]->GetRow(y) + x * 3;
                    const u8 got = image.RasterBits[y * c.width + x];
                    pixelsMatch = got == ExpectedIndex(p[0], p[1], p[2]);
                    EXPECT_TRUE(pixelsMatch) << "pixel " << x << "," << y << " index " << int(got);
                }
        }
    }
}

TEST(GifWriter, PaletteIsTheThreeThreeTwoCubeAndPixelsMapIntoIt) {
    struct Pixel {
        u8 r, g, b;
        u8 index;
        u8 paletteR, paletteG, paletteB;
    };
    const Pixel pixels[] = {
        {255, 255, 255, 255, 254, 254, 255},  // the brightest red and green are 254
        {0, 0, 0, 0, 0, 0, 0},
        {0x20, 0x20, 0x40, 37, 36, 36, 85},
        {0x1F, 0x1F, 0x3F, 0, 0, 0, 0},  // bits below the kept ones are dropped
        {0x60, 0, 0, 96, 109, 0, 0},
        {0, 0xA0, 0, 20, 0, 182, 0},
        {0, 0, 0xC0, 3, 0, 0, 255},
        {0x80, 0xC0, 0x80, 0x80 + 24 + 2, 145, 218, 170},
    };
    const i32 count = static_cast<i32>(sizeof(pixels) / sizeof(pixels[0]));
    Frames frames;
    Surface* s = frames.Add(static_cast<u32>(count), 1);
    for (i32 i = 0; i < count; ++i)
        SetPixel(s, static_cast<u32>(i), 0, pixels[i].r, pixels[i].g, pixels[i].b);
    i32 size = 0;
    std::vector<u8> buffer = Write(frames, 0.04f, 0.5f, size);
    ASSERT_GT(size, 0);
    ReadCursor cursor;
    Decoded decoded;
    ASSERT_TRUE(Decode(buffer.data(), size, cursor, decoded));
    const ColorMapObject* map = decoded.gif->SColorMap;
    ASSERT_EQ(256, map->ColorCount);
    for (i32 i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message() << "pixel " << i);
        const u8 index = decoded.gif->SavedImages[0].RasterBits[i];
        EXPECT_EQ(pixels[i].index, index);
        EXPECT_EQ(pixels[i].paletteR, map->Colors[index].Red);
        EXPECT_EQ(pixels[i].paletteG, map->Colors[index].Green);
        EXPECT_EQ(pixels[i].paletteB, map->Colors[index].Blue);
    }
    // The eight red and green steps and the four blue steps, along the cube's edges.
    const u8 steps8[8] = {0, 36, 72, 109, 145, 182, 218, 254};
    const u8 steps4[4] = {0, 85, 170, 255};
    for (i32 v = 0; v < 8; ++v) {
        EXPECT_EQ(steps8[v], map->Colors[v * 32].Red);
        EXPECT_EQ(steps8[v], map->Colors[v * 4].Green);
    }
    for (i32 v = 0; v < 4; ++v)
        EXPECT_EQ(steps4[v], map->Colors[v].Blue);
}

TEST(GifWriter, BufferTooSmallGivesNoGifAndNeverWritesPastCapacity) {
    Frames frames;
    for (u32 k = 0; k < 3; ++k)
        Paint(frames.Add(40, 30), k);
    i32 full = 0;
    std::vector<u8> reference = Write(frames, 0.04f, 0.5f, full);
    ASSERT_GT(full, 100);

    const u32 capacities[] = {0, 1, 12, 800, static_cast<u32>(full) / 2, static_cast<u32>(full) - 1};
    for (u32 capacity : capacities) {
        SCOPED_TRACE(testing::Message() << "capacity " << capacity);
        std::vector<u8> buffer(static_cast<size_t>(full) + 64, 0xAB);
        EXPECT_EQ(0, WriteAnimatedGif(frames.list, 0.04f, 0.5f, buffer.data(), capacity));
        // What fitted is the start of the real file; nothing beyond the capacity was touched.
        EXPECT_EQ(0, std::memcmp(buffer.data(), reference.data(), capacity));
        for (size_t i = capacity; i < buffer.size(); ++i)
            ASSERT_EQ(0xAB, buffer[i]) << "byte " << i;
    }
    std::vector<u8> exact(static_cast<size_t>(full));
    EXPECT_EQ(full, WriteAnimatedGif(frames.list, 0.04f, 0.5f, exact.data(), static_cast<u32>(full)));
}

TEST(GifWriter, RefusesFramesItCannotEncode) {
    u8 buffer[4096];
    {
        Frames none;
        EXPECT_EQ(0, WriteAnimatedGif(none.list, 0.04f, 0.5f, buffer, sizeof(buffer)));
    }
    struct Case {
        const char* what;
        u32 secondWidth, secondHeight;
        bool fourBytes;
        bool nullSecond;
    };
    const Case cases[] = {
        {"narrower second frame", 7, 8, false, false},
        {"taller second frame", 8, 9, false, false},
        {"four bytes per pixel", 8, 8, true, false},
        {"missing frame", 8, 8, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frames frames;
        Paint(frames.Add(8, 8), 0);
        if (c.nullSecond)
            frames.list.Add(nullptr);
        else
            frames.Add(c.secondWidth, c.secondHeight, c.fourBytes ? PixelFormatARGB32() : PixelFormatRGB24());
        EXPECT_EQ(0, WriteAnimatedGif(frames.list, 0.04f, 0.5f, buffer, sizeof(buffer)));
    }
    Frames empty;
    empty.Add(0, 0);
    EXPECT_EQ(0, WriteAnimatedGif(empty.list, 0.04f, 0.5f, buffer, sizeof(buffer)));
}

TEST(GifWriter, WorstCaseBufferHoldsNoiseThatOverflowsSixtyFourKilobytesAFrame) {
    // Noise hardly compresses: the 64 KiB a frame that looks like plenty is not, the worst-case
    // size is.
    std::mt19937 random(1234);
    Frames frames;
    for (u32 k = 0; k < 3; ++k) {
        Surface* s = frames.Add(256, 256);
        for (u32 y = 0; y < 256; ++y)
            for (u32 x = 0; x < 256; ++x)
                SetPixel(s, x, y, static_cast<u8>(random()), static_cast<u8>(random()),
                         static_cast<u8>(random()));
    }
    i32 size = 0;
    std::vector<u8> buffer = Write(frames, 0.04f, 0.5f, size);
    ASSERT_GT(size, 0);
    EXPECT_GT(size, 3 * 65536);
    EXPECT_LE(static_cast<u64>(size), AnimatedGifWorstCaseSize(256, 256, 3));
    ReadCursor cursor;
    Decoded decoded;
    ASSERT_TRUE(Decode(buffer.data(), size, cursor, decoded));
    EXPECT_EQ(3, decoded.gif->ImageCount);
}

}  // namespace

// The share encodes each frame as soon as it is drawn, reusing one surface: the file must be the
// one the whole run gives, also when the growing output is resized many times (noise).
TEST(GifWriter, FrameByFrameIntoAGrowingArrayGivesTheSameBytes) {
    struct Case {
        const char* what;
        u32 side, frames;
        bool noise;
    };
    const Case cases[] = {{"gradient, 60 frames", 64, 60, false}, {"noise, 4 frames", 256, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(99);
        Frames frames;
        for (u32 k = 0; k < c.frames; ++k) {
            Surface* s = frames.Add(c.side, c.side);
            Paint(s, k);
            for (u32 y = 0; c.noise && y < c.side; ++y)
                for (u32 x = 0; x < c.side; ++x)
                    SetPixel(s, x, y, static_cast<u8>(random()), static_cast<u8>(random()),
                             static_cast<u8>(random()));
        }
        i32 full = 0;
        std::vector<u8> reference = Write(frames, 0.04f, 0.5f, full);
        ASSERT_GT(full, 0);

        Array<u8> out;
        out.SetCount(5);  // emptied first
        Surface reused(c.side, c.side, PixelFormatRGB24(), "gif_frame");
        AnimatedGifEncoder encoder(c.side, c.side, out);
        for (u32 k = 0; k < c.frames; ++k) {
            for (u32 y = 0; y < c.side; ++y)
                std::memcpy(reused.GetRow(y), frames.list[static_cast<i32>(k)]->GetRow(y), c.side * 3);
            ASSERT_TRUE(encoder.AddFrame(&reused, k + 1 == c.frames ? 0.5f : 0.04f));
        }
        ASSERT_EQ(full, encoder.Finish());
        ASSERT_EQ(full, out.GetCount());
        EXPECT_EQ(0, std::memcmp(out.GetData(), reference.data(), static_cast<size_t>(full)));
    }
}

TEST(GifWriter, GrowingEncoderRefusesAfterABadFrameAndEndsEmpty) {
    Frames frames;
    Paint(frames.Add(8, 8), 0);
    frames.Add(7, 8);
    Paint(frames.Add(8, 8), 2);
    Array<u8> out;
    AnimatedGifEncoder encoder(8, 8, out);
    EXPECT_TRUE(encoder.AddFrame(frames.list[0], 0.04f));
    EXPECT_FALSE(encoder.AddFrame(frames.list[1], 0.04f));
    EXPECT_FALSE(encoder.AddFrame(frames.list[2], 0.04f));  // a file with a gap is no use
    EXPECT_EQ(0, encoder.Finish());
    EXPECT_EQ(0, out.GetCount());

    Array<u8> none;
    AnimatedGifEncoder nothingAdded(8, 8, none);
    EXPECT_EQ(0, nothingAdded.Finish());
    EXPECT_EQ(0, none.GetCount());
}
