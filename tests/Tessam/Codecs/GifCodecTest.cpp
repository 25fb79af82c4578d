// Tests of the GIF codec: pixels against giflib-written files, truncations, lying sizes.
#include "Tessam/CodecGIF.h"
#include "Tessam/CodecPool.h"

#include "CodecTestUtil.h"

#include <gtest/gtest.h>

#include <random>

namespace {

GifCodec& Gif() {
    return *static_cast<GifCodec*>(CodecPool::Instance()->Find("Image", "gif"));
}

std::vector<u32> RandomTable(size_t n, u32 seed) {
    std::mt19937 rng(seed);
    std::vector<u32> t(n);
    for (u32& c : t)
        c = rng() & 0xFFFFFF;
    return t;
}

// Noise with runs, so LZW both finds strings and fills its table.
std::vector<u8> RandomIndices(size_t n, u32 colours, u32 seed) {
    std::mt19937 rng(seed);
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (i > 0 && rng() % 3 == 0) ? v[i - 1] : static_cast<u8>(rng() % colours);
    return v;
}

void ExpectPixels(const DecodedImage& img, u32 w, u32 h, const std::vector<u8>& indices,
                  const std::vector<u32>& table) {
    ASSERT_TRUE(img.ok);
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    ASSERT_EQ(img.bpp, 4u);
    ASSERT_EQ(img.bytes.size(), 12 + static_cast<size_t>(w) * h * 4);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
            ASSERT_EQ(img.At(x, y), 0xFF000000u | table[indices[y * w + x]]) << x << "," << y;
}

TEST(GifCodec, MatchesImagesWrittenWithGiflib) {
    struct Case {
        u32 w, h, colours;
        bool interlaced;
        bool extensions;
    } cases[] = {
        {1, 1, 2, false, false},   {7, 3, 4, false, true},       {97, 61, 256, false, false},
        {97, 61, 16, true, false}, {640, 480, 256, false, true}, {300, 200, 2, true, true},
    };
    u32 seed = 1;
    for (const Case& c : cases) {
        const std::vector<u32> table = RandomTable(c.colours, seed);
        GiflibImage image;
        image.w = c.w;
        image.h = c.h;
        image.interlaced = c.interlaced;
        image.indices = RandomIndices(static_cast<size_t>(c.w) * c.h, c.colours, seed++);
        const std::vector<u8> file = WriteWithGiflib(c.w, c.h, table, {image}, c.extensions);
        ASSERT_FALSE(file.empty());
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " interlaced " << c.interlaced);
        ExpectPixels(RunCodec(Gif(), file), c.w, c.h, image.indices, table);

        // giflib's own reader agrees on the indices.
        GiflibReader reader{&file, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, GiflibRead, &error);
        ASSERT_NE(gif, nullptr);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK);
        EXPECT_EQ(0, std::memcmp(gif->SavedImages[0].RasterBits, image.indices.data(), image.indices.size()));
        DGifCloseFile(gif, &error);
    }
}

TEST(GifCodec, LocalTableFirstImageOnlyAndOffsets) {
    const std::vector<u32> global = RandomTable(4, 7);
    const std::vector<u32> local = RandomTable(4, 8);
    GiflibImage first;
    first.w = 20;
    first.h = 10;
    first.localTable = local;
    first.indices = RandomIndices(200, 4, 9);
    GiflibImage second;  // later images are ignored
    second.w = 20;
    second.h = 10;
    second.indices.assign(200, 3);
    second.localTable = global;  // giflib leaks the first local map when the next image has none
    ExpectPixels(RunCodec(Gif(), WriteWithGiflib(20, 10, global, {first, second})), 20, 10, first.indices,
                 local);

    // An image smaller than the screen lands at its offset; the rest of the screen is clear.
    GiflibImage inner;
    inner.left = 3;
    inner.top = 2;
    inner.w = 4;
    inner.h = 3;
    inner.indices = RandomIndices(12, 4, 10);
    DecodedImage img = RunCodec(Gif(), WriteWithGiflib(10, 6, global, {inner}));
    ASSERT_TRUE(img.ok);
    ASSERT_EQ(img.width, 10u);
    ASSERT_EQ(img.height, 6u);
    ASSERT_EQ(img.pixels.size(), 60u);
    for (u32 y = 0; y < 6; ++y) {
        for (u32 x = 0; x < 10; ++x) {
            bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
            u32 want = inside ? 0xFF000000u | global[inner.indices[(y - 2) * 4 + (x - 3)]] : 0u;
            EXPECT_EQ(img.At(x, y), want) << x << "," << y;
        }
    }
}

TEST(GifCodec, HandWrittenFiles) {
    // No colour table at all: index i is the grey (i, i, i).
    HandGif grey;
    grey.screenW = grey.w = 4;
    grey.screenH = grey.h = 2;
    grey.minCodeSize = 8;
    grey.storedIndices = {0, 1, 127, 255, 200, 3, 4, 5};
    std::vector<u32> ramp(256);
    for (u32 i = 0; i < 256; ++i)
        ramp[i] = (i << 16) | (i << 8) | i;
    ExpectPixels(RunCodec(Gif(), BuildGif(grey)), 4, 2, grey.storedIndices, ramp);

    // Interlaced, 11 rows: stored in pass order 0 8 | 4 | 2 6 10 | 1 3 5 7 9.
    HandGif inter;
    inter.screenW = inter.w = 1;
    inter.screenH = inter.h = 11;
    inter.globalTable = RandomTable(16, 3);
    inter.minCodeSize = 4;
    inter.interlaced = true;
    const u8 storedRows[11] = {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9};
    std::vector<u8> topDown(11);
    for (u8 r = 0; r < 11; ++r) {
        inter.storedIndices.push_back(storedRows[r]);  // each row's index is its row number
        topDown[storedRows[r]] = storedRows[r];
    }
    ExpectPixels(RunCodec(Gif(), BuildGif(inter)), 1, 11, topDown, inter.globalTable);

    // Extensions of every kind, stray bytes and tiny sub-blocks before the image.
    HandGif ext;
    ext.screenW = ext.w = 3;
    ext.screenH = ext.h = 1;
    ext.globalTable = RandomTable(4, 5);
    ext.storedIndices = {3, 2, 1};
    ext.extensions = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00,  // graphic control
                      0x21, 0xFE, 0x02, 'h',  'i',  0x01, '!',  0x00,  // comment in two blocks
                      0x21, 0xFF, 0x0B, 'N',  'E',  'T',  'S',  'C',  'A',  'P',
                      'E',  '2',  '.',  '0',  0x03, 0x01, 0x00, 0x00, 0x00,  // application
                      0x00, 0x99};                                           // stray bytes
    ext.subBlock = 1;
    ExpectPixels(RunCodec(Gif(), BuildGif(ext)), 3, 1, ext.storedIndices, ext.globalTable);

    // The trailer right after the header: only the 12-byte header.
    std::vector<u8> trailer = {'G', 'I', 'F', '8', '9', 'a', 5, 0, 7, 0, 0, 0, 0, 0x3B};
    DecodedImage t = RunCodec(Gif(), trailer);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.bytes.size(), 12u);
    EXPECT_EQ(t.width, 5u);
    EXPECT_EQ(t.height, 7u);
    EXPECT_EQ(t.bpp, 4u);
}

TEST(GifCodec, EveryTruncationIsCleanAndOnlyCompleteImagesDecode) {
    GiflibImage image;
    image.w = 33;
    image.h = 17;
    image.interlaced = true;
    image.indices = RandomIndices(33 * 17, 8, 21);
    const std::vector<u8> file = WriteWithGiflib(33, 17, RandomTable(8, 22), {image}, true);
    const DecodedImage full = RunCodec(Gif(), file);
    ASSERT_TRUE(full.ok);
    int complete = 0;
    for (size_t n = 0; n < file.size(); ++n) {
        std::vector<u8> cut(file.begin(), file.begin() + static_cast<long>(n));
        DecodedImage img = RunCodec(Gif(), cut);
        if (img.ok) {
            EXPECT_EQ(img.bytes, full.bytes) << "cut at " << n;
            ++complete;
        } else {
            EXPECT_TRUE(img.bytes.empty()) << "cut at " << n;
        }
    }
    // Losing the trailer and the data terminator costs no pixels; losing half the file does.
    EXPECT_GE(complete, 2);
    EXPECT_FALSE(
        RunCodec(Gif(), std::vector<u8>(file.begin(), file.begin() + static_cast<long>(file.size() / 2))).ok);
}

TEST(GifCodec, LyingOrDamagedFilesGiveNoOutput) {
    auto header = [](u32 w, u32 h, u8 flags) {
        std::vector<u8> f = {'G', 'I', 'F', '8', '9', 'a'};
        PutU16(f, w);
        PutU16(f, h);
        f.push_back(flags);
        f.push_back(0);
        f.push_back(0);
        return f;
    };
    struct Case {
        const char* what;
        std::vector<u8> file;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"short header", {'G', 'I', 'F', '8', '9', 'a', 1, 0}});
    cases.push_back({"global table past the end", header(2, 2, 0x87)});  // claims 256 entries
    {
        std::vector<u8> f = header(2, 2, 0);
        f.insert(f.end(), {0x21, 0xFE, 0x40, 'x'});  // sub-block longer than the file
        cases.push_back({"extension sub-block past the end", f});
    }
    {
        std::vector<u8> f = header(2, 2, 0);
        f.insert(f.end(), {0x2C, 0, 0, 0, 0, 2, 0});  // descriptor cut off
        cases.push_back({"descriptor cut off", f});
    }
    {
        std::vector<u8> f = header(4, 4, 0);
        f.insert(f.end(), {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0x87});  // local table of 256 entries, missing
        cases.push_back({"local table past the end", f});
    }
    {
        HandGif g;
        g.screenW = g.w = 60000;  // the screen and image claim far more than the data holds
        g.screenH = g.h = 1000;
        g.globalTable = RandomTable(4, 1);
        g.storedIndices = {1, 2, 3};
        cases.push_back({"image larger than its data", BuildGif(g)});
    }
    {
        HandGif g;
        g.screenW = g.screenH = 65535;  // over the engine's image size limit
        g.w = g.h = 1;
        g.storedIndices = {1};
        cases.push_back({"screen over the limit", BuildGif(g)});
    }
    for (int codeSize : {0, 9, 12, 255}) {
        HandGif g;
        g.screenW = g.w = 2;
        g.screenH = g.h = 1;
        g.minCodeSize = 2;
        g.storedIndices = {1, 1};
        std::vector<u8> f = BuildGif(g);
        f[13 + 10] = static_cast<u8>(codeSize);  // the LZW code size byte after the descriptor
        cases.push_back({"bad LZW code size", f});
    }
    {
        // A code beyond the table: min size 2, clear (4), then code 7 with nothing defined.
        std::vector<u8> f = header(1, 1, 0);
        f.insert(f.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x02});
        BitWriter w;
        w.Put(4, 3);
        w.Put(7, 3);
        PutSubBlocks(f, w.Bytes());
        f.push_back(0x3B);
        cases.push_back({"code not in the table", f});
    }
    for (const Case& c : cases) {
        DecodedImage img = RunCodec(Gif(), c.file);
        EXPECT_FALSE(img.ok) << c.what;
        EXPECT_TRUE(img.bytes.empty()) << c.what;
    }
}

TEST(GifLzw, CodesAndTableRules) {
    Array<u8> out;
    // "abab...": a string code defined by the code that uses it (the KwKwK case).
    BitWriter w;
    w.Put(4, 3);  // clear
    w.Put(1, 3);  // 1
    w.Put(6, 3);  // 6 = 1,1 (not in the table yet)
    w.Put(7, 3);  // 7 = 1,1,1 (again)
    w.Put(5, 3);  // end
    ASSERT_EQ(GifCodec::DecodeLzw(w.Bytes().data(), static_cast<u32>(w.Bytes().size()), 2, out, 100), 6);
    for (i32 i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], 1);

    // Output beyond the pixel count is dropped; data that stops early yields what it had.
    EXPECT_EQ(GifCodec::DecodeLzw(w.Bytes().data(), static_cast<u32>(w.Bytes().size()), 2, out, 4), 4);
    EXPECT_EQ(GifCodec::DecodeLzw(w.Bytes().data(), 1, 2, out, 100), 1);
    EXPECT_EQ(GifCodec::DecodeLzw(nullptr, 0, 2, out, 100), 0);
    EXPECT_EQ(GifCodec::DecodeLzw(w.Bytes().data(), static_cast<u32>(w.Bytes().size()), 0, out, 100), -1);

    // A code two past the next free one is refused.
    BitWriter bad;
    bad.Put(4, 3);
    bad.Put(1, 3);
    bad.Put(7, 3);
    EXPECT_EQ(GifCodec::DecodeLzw(bad.Bytes().data(), static_cast<u32>(bad.Bytes().size()), 2, out, 100), -1);

    // A full table is kept (no clear code): later codes still decode at 12 bits.
    BitWriter full;
    full.Put(256, 9);
    u32 next = 258;
    int width = 9;
    full.Put(0, width);
    size_t expected = 1;
    for (int i = 0; i < 4000; ++i) {  // 3838 entries fill the table, the rest find it full
        full.Put(1, width);
        ++expected;
        if (next < 4096)
            ++next;
        if (next >= (1u << width) && width < 12)
            ++width;
    }
    full.Put(257, width);
    i32 n = GifCodec::DecodeLzw(full.Bytes().data(), static_cast<u32>(full.Bytes().size()), 8, out, 1u << 20);
    EXPECT_EQ(n, static_cast<i32>(expected));
}

}  // namespace
