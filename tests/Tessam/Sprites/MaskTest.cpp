// Mask files, masks from an image's alpha, the four scan modes and the "mask" maker.
#include "Tessam/CodecPool.h"
#include "Tessam/Graphics/Sprites/Mask.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/Resources/ResourceParams.h"
#include "Tessam/Graphics/Surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Appends values to data in host byte order; each call returns *this, so calls chain.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& i32v(int32_t v) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        data.insert(data.end(), b, b + 4);
        return *this;
    }
    // The unsigned value goes in as the same 32 bits.
    Bytes& u32v(uint32_t v) { return i32v(static_cast<int32_t>(v)); }
    // Stores the float's bit pattern, not a converted integer.
    Bytes& f32v(float f) {
        int32_t v;
        std::memcpy(&v, &f, 4);
        return i32v(v);
    }
    Bytes& u8s(std::initializer_list<uint8_t> values) {
        data.insert(data.end(), values.begin(), values.end());
        return *this;
    }
};

// Layout: eight 4-byte fields, then the edge count, the edges, the alpha count and the alpha
// bytes. The edge count therefore sits at byte 32, and with two edges the alpha count sits at byte
// 36 + 8 = 44.
Bytes MaskFile(std::vector<uint32_t> edges, std::vector<uint8_t> alpha) {
    Bytes b;
    // ReadsEveryField reads 1 back as BoundsX, 4 as BoundsHeight, 5.5 and 6.5 as the half sizes,
    // 11 as Width and 7 as OpaqueCount.
    b.i32v(1).i32v(2).i32v(3).i32v(4).f32v(5.5f).f32v(6.5f).i32v(11).i32v(7);
    b.u32v(static_cast<uint32_t>(edges.size()));
    for (uint32_t e : edges)
        b.u32v(e);
    b.u32v(static_cast<uint32_t>(alpha.size()));
    b.data.insert(b.data.end(), alpha.begin(), alpha.end());
    return b;
}

// The path becomes the stream's file path, which is how MakeMask passes a file extension to the
// maker; empty data skips Write, and the stream is rewound.
std::unique_ptr<MemoryStream> StreamOf(const std::vector<uint8_t>& data, const char* path = "m.mask") {
    auto s = std::make_unique<MemoryStream>(FilePath(path), 64, 0, StreamModeReadWrite);
    if (!data.empty())
        s->Write(data.data(), static_cast<u32>(data.size()));
    s->SetPosition(0);
    return s;
}

// A w x h ARGB surface with the given alpha bytes, row by row.
std::unique_ptr<Surface> AlphaSurface(int w, int h, const std::vector<int>& alpha) {
    // An ARGB32 surface of w by h pixels.
    auto s = std::make_unique<Surface>(static_cast<u32>(w), static_cast<u32>(h), PixelFormatARGB32(), "s");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Alpha goes in the top byte of each 32-bit pixel, and the three lower bytes are the
            // same in every pixel.
            u32 word = (static_cast<u32>(alpha[static_cast<size_t>(y * w + x)]) << 24) | 0x00123456;
            std::memcpy(s->GetRow(static_cast<u32>(y)) + x * 4, &word, 4);
        }
    return s;
}

// Copies into a std::vector so that EXPECT_EQ can compare and print it.
std::vector<u32> ToVector(const Array<u32>& a) {
    return std::vector<u32>(a.begin(), a.end());
}

}  // namespace

TEST(MaskFile, ReadsEveryField) {
    MaskResource mask("m");
    auto s = StreamOf(MaskFile({10, 20}, {1, 2, 3}).data);
    ASSERT_TRUE(mask.Load(s.get()));
    EXPECT_EQ(mask.GetBoundsX(), 1);
    EXPECT_EQ(mask.GetBoundsHeight(), 4);
    EXPECT_FLOAT_EQ(mask.GetHalfWidth(), 5.5f);
    EXPECT_FLOAT_EQ(mask.GetHalfHeight(), 6.5f);
    EXPECT_EQ(mask.GetWidth(), 11);
    EXPECT_EQ(mask.GetOpaqueCount(), 7);
    EXPECT_EQ(ToVector(mask.GetEdges()), std::vector<u32>({10, 20}));
    ASSERT_EQ(mask.GetAlpha().GetCount(), 3);
    EXPECT_EQ(mask.GetAlpha()[2], 3);

    // Empty edge and alpha lists still load, and the header's opaque count is kept.
    MaskResource empty("e");
    auto e = StreamOf(MaskFile({}, {}).data);
    ASSERT_TRUE(empty.Load(e.get()));
    EXPECT_EQ(empty.GetEdges().GetCount(), 0);
    EXPECT_EQ(empty.GetAlpha().GetCount(), 0);
    EXPECT_EQ(empty.GetOpaqueCount(), 7);
}

// Each case breaks one count or cuts the data short; Load must return false and leave no alpha
// bytes behind.
TEST(MaskFile, CountsThatLieAreRefused) {
    std::vector<uint8_t> good = MaskFile({10, 20}, {1, 2, 3}).data;
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    {
        // The edge count at byte 32 claims far more edges than the stream holds.
        auto d = good;
        uint32_t huge = 0x40000000;
        std::memcpy(&d[32], &huge, 4);
        cases.push_back({"edge count huge", d});
    }
    {
        // With three edges, the alpha count at byte 44 is read as the third edge, and the next
        // count would come from the three alpha bytes, which are too short.
        auto d = good;
        uint32_t three = 3;
        std::memcpy(&d[32], &three, 4);
        cases.push_back({"edge count one too many", d});
    }
    {
        // Byte 44 is the alpha count when there are two edges.
        auto d = good;
        uint32_t huge = 0xFFFFFFFF;
        std::memcpy(&d[44], &huge, 4);
        cases.push_back({"alpha count huge", d});
    }
    // 20 bytes stop inside the 32-byte header.
    cases.push_back({"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
    cases.push_back({"cut in the alpha bytes", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"empty", {}});
    for (const Case& c : cases) {
        MaskResource mask("m");
        auto s = StreamOf(c.data);
        EXPECT_FALSE(mask.Load(s.get())) << c.what;
        EXPECT_EQ(mask.GetAlpha().GetCount(), 0) << c.what;
    }
    MaskResource mask("m");
    // A null stream is refused.
    EXPECT_FALSE(mask.Load(nullptr));
}

// On a 4x4 surface, alpha 200 sits at (1,1) and alpha 1 at (2,2); even alpha 1 counts, giving
// bounds (1,1) of size 2x2 and two opaque pixels.
TEST(MaskFromSurface, BoundsCountAndAlpha) {
    std::vector<int> alpha(16, 0);
    alpha[1 * 4 + 1] = 200;
    alpha[2 * 4 + 2] = 1;
    auto s = AlphaSurface(4, 4, alpha);
    MaskResource mask("m");
    mask.BuildFromSurface(s.get(), 0, 0, 4, 4);
    EXPECT_EQ(mask.GetBoundsX(), 1);
    EXPECT_EQ(mask.GetBoundsY(), 1);
    EXPECT_EQ(mask.GetBoundsWidth(), 2);
    EXPECT_EQ(mask.GetBoundsHeight(), 2);
    // Alpha index 5 is (1,1), since 1 * 4 + 1 = 5; the half height is 4 / 2.
    EXPECT_EQ(mask.GetOpaqueCount(), 2);
    ASSERT_EQ(mask.GetAlpha().GetCount(), 16);
    EXPECT_EQ(mask.GetAlpha()[5], 200);
    EXPECT_EQ(mask.GetWidth(), 4);
    EXPECT_FLOAT_EQ(mask.GetHalfHeight(), 2.0f);

    // A fully clear image gives bounds (-1,-1) of size 1x1 and an opaque count of 0.
    auto clear = AlphaSurface(3, 2, std::vector<int>(6, 0));
    mask.BuildFromSurface(clear.get(), 0, 0, 3, 2);
    EXPECT_EQ(mask.GetBoundsX(), -1);
    EXPECT_EQ(mask.GetBoundsY(), -1);
    EXPECT_EQ(mask.GetBoundsWidth(), 1);
    EXPECT_EQ(mask.GetBoundsHeight(), 1);
    EXPECT_EQ(mask.GetOpaqueCount(), 0);

    // A single column with alternating opaque and clear pixels yields no edges, but two opaque
    // pixels.
    auto thin = AlphaSurface(1, 4, {255, 0, 255, 0});
    mask.BuildFromSurface(thin.get(), 0, 0, 1, 4);
    EXPECT_EQ(mask.GetEdges().GetCount(), 0);
    EXPECT_EQ(mask.GetOpaqueCount(), 2);

    // A sub-region: coordinates are the region's own.
    mask.BuildFromSurface(s.get(), 1, 1, 3, 3);
    // The region starts at (1,1), so the pixel at (1,1) becomes the region's (0,0), the one at
    // (2,2) becomes (1,1), and the bounds are x 0 with width 2.
    EXPECT_EQ(mask.GetBoundsX(), 0);
    EXPECT_EQ(mask.GetBoundsWidth(), 2);
    EXPECT_EQ(mask.GetAlpha().GetCount(), 9);

    // A region outside the surface reads nothing.
    mask.BuildFromSurface(s.get(), 2, 2, 4, 4);
    // A region from (2,2) of size 4x4 reaches past the 4x4 surface, and nothing is read rather
    // than clipped.
    EXPECT_EQ(mask.GetAlpha().GetCount(), 0);
    EXPECT_EQ(mask.GetEdges().GetCount(), 0);
    // A null surface leaves width 0.
    mask.BuildFromSurface(nullptr, 0, 0, 4, 4);
    EXPECT_EQ(mask.GetWidth(), 0);
}

// Offsets are y * 4 + x in the surface's own layout. Modes 0 and 1 list opaque and clear pixels by
// threshold, 2 and 3 list edge pixels, and any other mode lists nothing.
TEST(ScanMaskPixels, FourModes) {
    // Width 3 and 2 surfaces have a pitch of 4 pixels: a row is 4 offsets.
    auto rising = AlphaSurface(3, 2, {0, 0, 255, 0, 0, 0});
    auto falling = AlphaSurface(3, 2, {255, 0, 0, 0, 0, 0});
    // Alpha 128, 255 and 127 on the single row: with threshold 128.9 the 128 pixel is still
    // counted opaque, and with 127.0 the 127 pixel is counted clear.
    auto levels = AlphaSurface(4, 1, {0, 128, 255, 127});
    auto blank = AlphaSurface(2, 2, {0, 0, 0, 0});
    auto column = AlphaSurface(1, 3, {0, 255, 0});
    // In the falling case both recorded offsets are 5, so duplicates are kept; in mode 3 each of
    // the pixels 0, 1, 4 and 5 lists p, p + 1 and p + 4.
    struct Case {
        const char* what;
        Surface* surface;
        int mode;
        float threshold;
        std::vector<u32> want;
    } cases[] = {
        {"opaque at least 128", levels.get(), 0, 128.9f, {1, 2}},
        {"clear at most 127", levels.get(), 1, 127.0f, {0, 3}},
        {"edge: alpha rising to the right records the pixel, the drop below it one to the right",
         rising.get(),
         2,
         0.2f,
         {1, 7}},
        {"edge: alpha falling to the right records the pixel a row below", falling.get(), 2, 0.2f, {5, 5}},
        {"wide edge on a flat image records three per pixel",
         blank.get(),
         3,
         0.2f,
         {0, 1, 4, 1, 2, 5, 4, 5, 8, 5, 6, 9}},
        {"edge modes need two rows", levels.get(), 2, 0.2f, {}},
        {"edge modes need two columns", column.get(), 2, 0.2f, {}},
        {"opaque in a one-pixel-wide image", column.get(), 0, 255.0f, {4}},
        {"unknown mode", levels.get(), 7, 0.2f, {}},
    };
    Array<u32> out;
    for (const Case& c : cases) {
        out.Add(99);  // the output is emptied first
        // The region is the whole surface in each case.
        ScanMaskPixels(c.surface, 0, 0, static_cast<i32>(c.surface->GetWidth()),
                       static_cast<i32>(c.surface->GetHeight()), c.mode, c.threshold, out);
        EXPECT_EQ(ToVector(out), c.want) << c.what;
    }
    // A 3-byte pixel format has no alpha byte, so nothing is listed.
    Surface rgb(4, 4, PixelFormatRGB24(), "rgb");
    ScanMaskPixels(&rgb, 0, 0, 4, 4, 0, 0.0f, out);
    EXPECT_TRUE(out.IsEmpty()) << "only 4-byte pixels have an alpha byte";
    // A region one pixel wider than the surface lists nothing.
    ScanMaskPixels(levels.get(), 0, 0, 5, 1, 0, 0.0f, out);
    EXPECT_TRUE(out.IsEmpty()) << "a region wider than the surface";
}

namespace {

// An uncompressed 32-bit TGA, top row first.
std::vector<uint8_t> Tga(int w, int h, const std::vector<int>& alpha) {
    // Width and height each go in as one byte followed by a zero byte.
    std::vector<uint8_t> t = {
        0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(w), 0, static_cast<uint8_t>(h), 0, 32, 0x28};
    // Each pixel is three fixed colour bytes followed by the given alpha byte.
    for (int a : alpha) {
        t.push_back(10);
        t.push_back(20);
        t.push_back(30);
        t.push_back(static_cast<uint8_t>(a));
    }
    return t;
}

// Built-in codecs are registered so the maker can decode an image path; the resource is named
// "shape", and the stream carries the same path as the params.
std::unique_ptr<IResource> MakeMask(const std::vector<uint8_t>& data, const wchar_t* path) {
    RegisterBuiltInCodecs();
    ResourceParams params;
    params.AddParam(L"name", L"shape");
    params.AddParam(L"path", path);
    std::string narrow;
    // Cuts each wide character to one byte; the paths used here are plain ASCII.
    for (const wchar_t* p = path; *p; ++p)
        narrow += static_cast<char>(*p);
    auto stream = StreamOf(data, narrow.c_str());
    MaskMakerGL maker;
    // The maker returns null when it makes nothing; the stream is freed when this function
    // returns.
    return std::unique_ptr<IResource>(maker.Make(&params, stream.get()));
}

}  // namespace

// A ".mask" path is read as a mask file, and a ".tga" path is decoded as an image and built from
// its alpha.
TEST(MaskMaker, FromAMaskFileOrAnImage) {
    auto fromFile = MakeMask(MaskFile({4}, {9, 9}).data, L"shapes/a.mask");
    MaskResource* mask = dynamic_cast<MaskResource*>(fromFile.get());
    ASSERT_NE(mask, nullptr);
    EXPECT_STREQ(mask->GetName(), "shape");
    EXPECT_EQ(mask->GetAlpha().GetCount(), 2);

    // The opaque pixels are at indices 5 and 10, that is (1,1) and (2,2), giving bounds x 1, width
    // 2 and two opaque pixels over 16 alpha bytes.
    auto fromImage =
        MakeMask(Tga(4, 4, {0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0}), L"shapes/a.tga");
    mask = dynamic_cast<MaskResource*>(fromImage.get());
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetBoundsX(), 1);
    EXPECT_EQ(mask->GetBoundsWidth(), 2);
    EXPECT_EQ(mask->GetOpaqueCount(), 2);
    EXPECT_EQ(mask->GetAlpha().GetCount(), 16);
}

TEST(MaskMaker, BadInputGivesNothing) {
    std::vector<uint8_t> lying = MaskFile({4}, {9, 9}).data;
    uint32_t huge = 0x7FFFFFFF;
    // The edge count at byte 32 claims 0x7FFFFFFF edges.
    std::memcpy(&lying[32], &huge, 4);
    EXPECT_EQ(MakeMask(lying, L"a.mask"), nullptr);
    // Five arbitrary bytes behind a ".png" path do not decode, and an empty ".mask" does not load;
    // both give null.
    EXPECT_EQ(MakeMask({1, 2, 3, 4, 5}, L"a.png"), nullptr);
    EXPECT_EQ(MakeMask({}, L"a.mask"), nullptr);
    MaskMakerGL maker;
    ResourceParams params;
    // Empty params and a null stream give null.
    EXPECT_EQ(maker.Make(&params, nullptr), nullptr);
}
