// Textures from files in memory (SOIL and our PVR reader), bad input, and a
// texture made on the loader context drawn on the main one.
#include "GraphicsFixture.h"

#include "Tessam/Exception.h"
#include "Tessam/Graphics/OpenGL/CanvasGL.h"
#include "Tessam/Graphics/OpenGL/PVRTexture.h"
#include "Tessam/Graphics/OpenGL/TextureMakerGL.h"
#include "Tessam/Graphics/Surface.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void Put32(std::vector<u8>& v, u32 x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(u8(x >> (8 * i)));
}

// A 24-bit bottom-up BMP of one colour.
std::vector<u8> SolidBmp(int w, int h, u8 r, u8 g, u8 b) {
    int row = (w * 3 + 3) & ~3;
    std::vector<u8> v = {'B', 'M'};
    Put32(v, u32(54 + row * h));
    Put32(v, 0);
    Put32(v, 54);
    Put32(v, 40);
    Put32(v, u32(w));
    Put32(v, u32(h));
    v.push_back(1), v.push_back(0), v.push_back(24), v.push_back(0);
    Put32(v, 0);
    Put32(v, u32(row * h));
    Put32(v, 2835), Put32(v, 2835), Put32(v, 0), Put32(v, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            v.push_back(b), v.push_back(g), v.push_back(r);
        for (int p = w * 3; p < row; ++p)
            v.push_back(0);
    }
    return v;
}

std::vector<u8> PvrHeader(u64 format, u32 w, u32 h, u32 mips) {
    std::vector<u8> v;
    Put32(v, 0x03525650);
    Put32(v, 0);
    Put32(v, u32(format));
    Put32(v, u32(format >> 32));
    Put32(v, 0), Put32(v, 0);
    Put32(v, h), Put32(v, w);
    Put32(v, 1), Put32(v, 1), Put32(v, 1);
    Put32(v, mips);
    Put32(v, 0);
    return v;
}

const u64 kRGBA8888 = (u64(0x08080808) << 32) | 0x61626772u;

std::string FailureText(TextureGL& t, const std::vector<u8>& data) {
    try {
        t.CreateFromFileInMemory(data.empty() ? nullptr : data.data(), i32(data.size()));
    } catch (const Failure& f) {
        EXPECT_STREQ(f.GetFile(), "Tessam/Graphics/OpenGL/TextureGL");
        return f.GetMessage();
    }
    return "";
}

}  // namespace

using TextureTest = GraphicsTest;

TEST_F(TextureTest, ImageFilesDecodeThroughSoilAtTheirOwnSize) {
    std::vector<u8> bmp = SolidBmp(5, 3, 10, 200, 30);
    TextureGL* t = new TextureGL("bmp");
    textures.push_back(t);
    ASSERT_TRUE(t->CreateFromFileInMemory(bmp.data(), i32(bmp.size())));
    EXPECT_EQ(t->GetWidth(), 5u);
    EXPECT_EQ(t->GetHeight(), 3u);
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR)) << "SOIL's GL_CLAMP error was cleared";
    ClearScreen(0, 0, 0);
    DrawQuad(3, t, 0, 0, 64, 64, Rgba(255, 255, 255, 255));
    ExpectNear(Pixel(32, 32), {10, 200, 30});
}

TEST_F(TextureTest, PvrContainersLoadRgbaAndEtc1) {
    std::vector<u8> rgba = PvrHeader(kRGBA8888, 2, 2, 1);
    for (int i = 0; i < 4; ++i)
        rgba.insert(rgba.end(), {30, 140, 250, 255});
    TextureGL* a = new TextureGL("rgba.pvr");
    textures.push_back(a);
    ASSERT_TRUE(a->CreateFromFileInMemory(rgba.data(), i32(rgba.size())));
    EXPECT_EQ(a->GetWidth(), 2u);
    ClearScreen(0, 0, 0);
    DrawQuad(3, a, 0, 0, 64, 64, Rgba(255, 255, 255, 255));
    ExpectNear(Pixel(32, 32), {30, 140, 250});

    // One ETC1 block, individual mode, table 0, every pixel index 0 (+2).
    std::vector<u8> etc = PvrHeader(6, 4, 4, 1);
    etc.insert(etc.end(), {0xCC, 0x44, 0x88, 0x00, 0, 0, 0, 0});
    TextureGL* e = new TextureGL("etc.pvr");
    textures.push_back(e);
    ASSERT_TRUE(e->CreateFromFileInMemory(etc.data(), i32(etc.size())));
    EXPECT_EQ(e->GetHeight(), 4u);
    DrawQuad(3, e, 0, 0, 64, 64, Rgba(255, 255, 255, 255));
    ExpectNear(Pixel(32, 32), {206, 70, 138});
}

// Each pixel a little-endian 16-bit word, the first channel in the highest bits.
TEST_F(TextureTest, PvrContainersLoadSixteenBitPixels) {
    struct Case {
        const char* name;
        u64 format;
        u16 word;
        std::array<int, 3> rgb;
        u8 alpha;
    };
    const Case cases[] = {
        {"rgba4444", (u64(0x04040404) << 32) | 0x61626772u, 0x29FF, {34, 153, 255}, 255},
        {"rgba5551", (u64(0x01050505) << 32) | 0x61626772u, 0x24FF, {33, 156, 255}, 255},
        {"rgb565", (u64(0x00050605) << 32) | 0x00626772u, 0x24DF, {33, 154, 255}, 255},
    };
    for (const Case& c : cases) {
        std::vector<u8> pvr = PvrHeader(c.format, 2, 2, 1);
        for (int i = 0; i < 4; ++i)
            pvr.insert(pvr.end(), {u8(c.word & 0xFF), u8(c.word >> 8)});
        PVRHeaderInfo info{};
        ASSERT_EQ(PVRTextureParse(pvr.data(), i32(pvr.size()), &info, nullptr), PVR_LOADED) << c.name;
        pvr.pop_back();
        EXPECT_EQ(PVRTextureParse(pvr.data(), i32(pvr.size()), nullptr, nullptr), PVR_REFUSED) << c.name;
        pvr.push_back(u8(c.word >> 8));
        TextureGL* t = new TextureGL(c.name);
        textures.push_back(t);
        ASSERT_TRUE(t->CreateFromFileInMemory(pvr.data(), i32(pvr.size()))) << c.name;
        EXPECT_EQ(t->GetWidth(), 2u);
        // Drawn over black, blended by the texture's alpha.
        ClearScreen(0, 0, 0);
        DrawQuad(3, t, 0, 0, 64, 64, Rgba(255, 255, 255, 255));
        std::array<int, 3> expected;
        for (int k = 0; k < 3; ++k)
            expected[k] = c.rgb[k] * c.alpha / 255;
        SCOPED_TRACE(c.name);
        ExpectNear(Pixel(32, 32), {u8(expected[0]), u8(expected[1]), u8(expected[2])});
    }
}

// A picture five texels wide drawn from half a texel before its left edge to half a texel past
// its right one, repeating and filtered: each edge blends into the other one as on a device that
// takes any size, also where the picture lies padded to eight texels (the suite's run on a
// driver that takes only powers of two).
TEST_F(TextureTest, APictureRepeatsAcrossItsEdgesWhateverItsStorage) {
    const Rgb columns[5] = {{240, 0, 0}, {0, 240, 0}, {0, 0, 240}, {240, 240, 0}, {0, 240, 240}};
    std::vector<u8> pvr = PvrHeader(kRGBA8888, 5, 1, 1);
    for (const Rgb& c : columns)
        pvr.insert(pvr.end(), {u8(c.r), u8(c.g), u8(c.b), 255});
    TextureGL* t = new TextureGL("five.pvr");
    textures.push_back(t);
    ASSERT_TRUE(t->CreateFromFileInMemory(pvr.data(), i32(pvr.size())));
    EXPECT_EQ(t->GetWidth(), 5u);
    const f32 u0 = -0.1f, u1 = 1.1f;
    ClearScreen(0, 0, 0);
    VertexBufferMap map = vb->Allocate(4);
    ASSERT_FALSE(map.IsEmpty());
    WriteQuad(map.Lock(0), 0, 0, W, H, 0, Rgba(255, 255, 255, 255), u0, 0, u1, 1);
    renderer->SetVertexBuffer(vb);
    renderer->SetTexture(0, t);
    renderer->SetShader(3);  // opaque, linear, repeating
    renderer->SetDepthTest(DEPTH_OFF);
    renderer->DrawStrip(map.start, 2);
    renderer->Flush();
    for (int x = 0; x < W; x++) {
        // Texel centres at k + 0.5: the two the filter blends, and the weight of the second.
        const f32 at = (u0 + (u1 - u0) * (f32(x) + 0.5f) / f32(W)) * 5.0f - 0.5f;
        const int left = int(std::floor(at));
        const f32 w = at - f32(left);
        const Rgb& a = columns[(left + 5) % 5];
        const Rgb& b = columns[(left + 6) % 5];
        SCOPED_TRACE("x " + std::to_string(x));
        ExpectNear(Pixel(x, 32),
                   {int(std::lround(a.r + (b.r - a.r) * w)), int(std::lround(a.g + (b.g - a.g) * w)),
                    int(std::lround(a.b + (b.b - a.b) * w))});
    }
}

// Padded to powers of two, a PVR with mip levels gets every level of its padded base, each that
// base's sides halved n times and each texel the mean of the 2 x 2 above it (the picture at the
// scale the texture matrix maps to); without mip levels, the padded base alone. Packed 16-bit
// pixels are averaged channel by channel. On the device, such a file loads to padded storage.
TEST_F(TextureTest, APaddedPvrWithMipLevelsHasEveryLevelOfItsPaddedBase) {
    const u64 kRGBA4444 = (u64(0x04040404) << 32) | 0x61626772u;
    struct Case {
        const char* name;
        u64 format;
        u32 width, height, mips, storedWidth, storedHeight;
        size_t levels;
    };
    const Case cases[] = {
        {"5 x 5, 3 levels", kRGBA8888, 5, 5, 3, 8, 8, 4},
        {"6 x 3, 2 levels", kRGBA8888, 6, 3, 2, 8, 4, 4},
        {"3 x 9, 4 levels, 16-bit", kRGBA4444, 3, 9, 4, 4, 16, 5},
        {"5 x 5, no mip levels", kRGBA8888, 5, 5, 1, 8, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const u32 bytes = c.format == kRGBA8888 ? 4 : 2;
        std::vector<u8> pvr = PvrHeader(c.format, c.width, c.height, c.mips), base;
        // Columns alternately dark and light, every level of the file as its level 0.
        for (u32 level = 0; level < c.mips; ++level)
            for (u32 y = 0; y < std::max(c.height >> level, 1u); ++y)
                for (u32 x = 0; x < std::max(c.width >> level, 1u); ++x) {
                    const std::vector<u8> texel =
                        bytes == 4 ? std::vector<u8>{u8(x % 2 ? 200 : 10), 90, u8(y * 20), 255}
                                   : std::vector<u8>{u8(x % 2 ? 0xF0 : 0x00), 0xF0};
                    pvr.insert(pvr.end(), texel.begin(), texel.end());
                    if (level == 0)
                        base.insert(base.end(), texel.begin(), texel.end());
                }
        PVRHeaderInfo info{};
        ASSERT_EQ(PVRTextureParse(pvr.data(), i32(pvr.size()), &info, nullptr), PVR_LOADED);
        const std::vector<PVRLevel> levels = PVRPaddedLevels(pvr.data(), info, c.storedWidth, c.storedHeight);
        ASSERT_EQ(levels.size(), c.levels);
        EXPECT_EQ(levels[0].pixels,
                  PadPicture(base.data(), c.width, c.height, bytes, c.storedWidth, c.storedHeight));
        for (size_t n = 0; n < levels.size(); ++n) {
            EXPECT_EQ(levels[n].width, std::max(c.storedWidth >> n, 1u)) << "level " << n;
            EXPECT_EQ(levels[n].height, std::max(c.storedHeight >> n, 1u)) << "level " << n;
            EXPECT_EQ(levels[n].pixels.size(), size_t(levels[n].width) * levels[n].height * bytes)
                << "level " << n;
        }
        if (levels.size() > 1) {
            // The first texel of level 1: a dark and a light column of the base's first two rows.
            const std::vector<u8> first(levels[1].pixels.begin(), levels[1].pixels.begin() + bytes);
            if (bytes == 4)
                EXPECT_EQ(first, (std::vector<u8>{105, 90, 10, 255}));
            else  // words 0xF000 and 0xF0F0: blue's 0x0 and 0xF make 7.5, rounded up
                EXPECT_EQ(first, (std::vector<u8>{0x80, 0xF0}));
        }
        TextureGL* t = new TextureGL(c.name);
        textures.push_back(t);
        ASSERT_TRUE(t->CreateFromFileInMemory(pvr.data(), i32(pvr.size())));
        EXPECT_EQ(t->GetStoredWidth(), TextureSide(i32(c.width)));
        EXPECT_EQ(t->GetStoredHeight(), TextureSide(i32(c.height)));
    }
}

// What a device makes of a PVR, told its answers rather than asking GL: the file's own levels
// where it takes the sides, padded ones where it takes only powers of two and they are not, and a
// refusal that names the driver where it cannot take the texture at all.
TEST(PvrStorage, TheFileAsItIsPaddedOrRefusedAsTheDeviceTakesIt) {
    const u64 kETC1 = 6;
    struct Case {
        const char* name;
        u64 format;
        u32 width, height;
        bool takesAnySize;
        i32 maxSide;
        u32 storedWidth, storedHeight;  // 0: refused
        size_t paddedLevels;
        const char* refusal;
    };
    const Case cases[] = {
        {"any size", kRGBA8888, 6, 3, true, 16384, 6, 3, 0, ""},
        {"powers of two, padded", kRGBA8888, 6, 3, false, 16384, 8, 4, 1, ""},
        {"powers of two, already", kRGBA8888, 8, 4, false, 16384, 8, 4, 0, ""},
        {"ETC1 in powers of two", kETC1, 8, 4, false, 16384, 8, 4, 0, ""},
        {"ETC1 to pad", kETC1, 12, 4, false, 16384, 0, 0, 0,
         "ETC1 textures of 12x4 pixels (it takes only powers of two)"},
        {"a side too long", kRGBA8888, 6, 3, true, 4, 0, 0, 0,
         "textures of 6x3 pixels (it takes 4 a side at most)"},
        {"too long once padded", kRGBA8888, 3, 3, false, 3, 0, 0, 0,
         "textures of 3x3 pixels (it takes 3 a side at most, in powers of two)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> pvr = PvrHeader(c.format, c.width, c.height, 1);
        const size_t bytes =
            c.format == kETC1 ? ((c.width + 3) / 4) * ((c.height + 3) / 4) * 8 : c.width * c.height * 4;
        for (size_t i = 0; i < bytes; ++i)
            pvr.push_back(u8(i * 7));
        PVRHeaderInfo info{};
        ASSERT_EQ(PVRTextureParse(pvr.data(), i32(pvr.size()), &info, nullptr), PVR_LOADED);
        PVRStorage storage;
        CString<char> error;
        const PVRResult r = PVRStorageOn(pvr.data(), info, c.takesAnySize, c.maxSide, &storage, &error);
        if (c.storedWidth == 0) {
            EXPECT_EQ(r, PVR_REFUSED);
            const std::string text = error.GetBuffer();
            EXPECT_NE(text.find(ResourceLoader::kDriverLacks), std::string::npos) << text;
            EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
            continue;
        }
        ASSERT_EQ(r, PVR_LOADED) << error.GetBuffer();
        EXPECT_EQ(storage.width, c.storedWidth);
        EXPECT_EQ(storage.height, c.storedHeight);
        ASSERT_EQ(storage.padded.size(), c.paddedLevels);
        if (c.paddedLevels > 0) {
            EXPECT_EQ(storage.padded[0].pixels, PadPicture(pvr.data() + info.dataOffset, c.width, c.height, 4,
                                                           c.storedWidth, c.storedHeight));
        }
    }
}

// The power-of-two run (Mesa told to hide the extension) only means something where the driver
// then takes nothing but power-of-two sides: otherwise it would pad nothing. Elsewhere there is
// nothing to check.
TEST_F(TextureTest, ADriverToldToHideAnySizeTexturesTakesOnlyPowersOfTwo) {
    const char* told = getenv("MESA_EXTENSION_OVERRIDE");
    if (!told || !strstr(told, "-GL_OES_texture_npot"))
        GTEST_SKIP() << "Mesa is not told to hide GL_OES_texture_npot in this run";
    EXPECT_FALSE(GLTable_HasExtension("GL_OES_texture_npot"));
    EXPECT_FALSE(GLTable_HasExtension("GL_ARB_texture_non_power_of_two"));
    EXPECT_FALSE(TextureGL::TakesAnySize());
    EXPECT_EQ(TextureSide(5), 8);
    std::vector<u8> bmp = SolidBmp(5, 3, 10, 200, 30);
    TextureGL* t = new TextureGL("bmp");
    textures.push_back(t);
    ASSERT_TRUE(t->CreateFromFileInMemory(bmp.data(), i32(bmp.size())));
    EXPECT_EQ(t->GetStoredWidth(), 8);
    EXPECT_EQ(t->GetStoredHeight(), 4);
}

TEST_F(TextureTest, BadFilesEndInAFailureNeverACrash) {
    TextureGL t("bad");
    EXPECT_EQ(FailureText(t, {}), "TextureGL.CreateFromFileInMemory - data or size invalid");
    EXPECT_EQ(FailureText(t, {1, 2, 3, 4, 5, 6, 7, 8}),
              "TextureGL.CreateFromFileInMemory - SOIL_load_image_from_memory failed");

    std::vector<u8> pvrtc = PvrHeader(3, 8, 8, 1);
    pvrtc.resize(pvrtc.size() + 32);
    EXPECT_NE(FailureText(t, pvrtc).find("PVRTC textures are not supported"), std::string::npos);

    std::vector<u8> shortPvr = PvrHeader(kRGBA8888, 4, 4, 1);
    shortPvr.resize(shortPvr.size() + 63);  // one byte short of 4 x 4 x 4
    EXPECT_NE(FailureText(t, shortPvr).find("truncated"), std::string::npos);
    std::vector<u8> cut(shortPvr.begin(), shortPvr.begin() + 30);
    EXPECT_NE(FailureText(t, cut).find("header is truncated"), std::string::npos);

    // Too large for the device: the driver's shortcoming, which the player is told as such.
    std::vector<u8> wide = SolidBmp(TextureGL::GetMaxSize() + 1, 1, 1, 2, 3);
    std::vector<u8> widePvr = PvrHeader(kRGBA8888, u32(TextureGL::GetMaxSize() + 1), 1, 1);
    widePvr.resize(widePvr.size() + size_t(TextureGL::GetMaxSize() + 1) * 4);
    for (const std::vector<u8>* tooWide : {&wide, &widePvr}) {
        const std::string text = FailureText(t, *tooWide);
        EXPECT_NE(text.find("the graphics driver lacks textures of " +
                            std::to_string(TextureGL::GetMaxSize() + 1) + "x1 pixels"),
                  std::string::npos)
            << text;
        try {
            ResourceLoader::FailInstallation(text.c_str());
        } catch (const Failure& f) {
            const std::string driver =
                "The graphics driver lacks what the game needs. Please try updating the graphics driver.";
            EXPECT_EQ(std::string(f.GetMessage()), driver + " What is wrong: " + text + ".");
        }
    }
    EXPECT_EQ(t.GetGLName(), 0u);
    EXPECT_THROW(graphics->CreateTexture(TextureGL::GetMaxSize() + 1, 4), Failure);
}

// A block written into a texture shows where it was put and nowhere else; a block that does not
// lie inside the texture, or a texture the maker did not make, is refused and left as it was.
TEST_F(TextureTest, BlocksAreWrittenIntoATextureInPlace) {
    std::vector<u8> red(4 * 4 * 4), green(2 * 4 * 4);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = 240, red[i + 3] = 255;
    for (size_t i = 0; i < green.size(); i += 4)
        green[i + 1] = 230, green[i + 3] = 255;
    TextureGL* t = new TextureGL("page");
    textures.push_back(t);
    ASSERT_TRUE(t->CreateFromTexture(red.data(), 4, 4, 4));
    TextureMakerGL maker;
    ASSERT_TRUE(maker.UpdateTexture(t, 2, 0, 2, 4, green.data()));
    const struct {
        int x, y, w, h;
    } refused[] = {{3, 0, 2, 4}, {0, 1, 2, 4}, {-1, 0, 2, 4}, {0, 0, 0, 4}, {0, 0, 5, 1}};
    for (const auto& r : refused)
        EXPECT_FALSE(t->UpdatePixels(r.x, r.y, r.w, r.h, green.data())) << r.x << "," << r.y << " " << r.w;
    Surface cpu(4, 4, PixelFormatABGR32(), "cpu");
    EXPECT_FALSE(maker.UpdateTexture(&cpu, 0, 0, 2, 4, green.data()));
    ClearScreen(0, 0, 0);
    DrawQuad(3, t, 0, 0, 64, 64, Rgba(255, 255, 255, 255));
    ExpectNear(Pixel(8, 8), {240, 0, 0});
    ExpectNear(Pixel(8, 40), {240, 0, 0});
    ExpectNear(Pixel(40, 8), {0, 230, 0});
    ExpectNear(Pixel(40, 40), {0, 230, 0});
}

TEST_F(TextureTest, LoaderContextTexturesDrawOnTheMainContext) {
    CanvasGL* canvas = CanvasGL::Instance();
    ASSERT_EQ(GetGlobalCanvas(), canvas);
    TextureGL* made = nullptr;
    bool hadContext = false, contextAfter = true;
    std::thread loader([&] {
        hadContext = canvas->BeginThreadContext();
        made = new TextureGL("loaded");
        const u8 px[16] = {250, 20, 120, 255, 250, 20, 120, 255, 250, 20, 120, 255, 250, 20, 120, 255};
        made->CreateFromTexture(px, 2, 2, 4);
        canvas->EndThreadContext();
        contextAfter = GLContext_HasCurrent();
    });
    loader.join();
    ASSERT_TRUE(hadContext);
    EXPECT_FALSE(contextAfter) << "the worker is left without a context";
    ASSERT_NE(made, nullptr);
    textures.push_back(made);
    ClearScreen(0, 0, 0);
    DrawQuad(3, made, 0, 0, 64, 64, Rgba(255, 255, 255, 255));
    ExpectNear(Pixel(20, 20), {250, 20, 120});
}

TEST_F(TextureTest, CanvasClearsColourWithZeroAlphaAndDepthToOne) {
    CanvasGL* canvas = CanvasGL::Instance();
    canvas->Clear(255, 0, 0);
    u8 px[4] = {0, 0, 0, 0};
    gGL.ReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[3], 0);
    // Depth 1 everywhere: a quad at the far plane still passes LEQUAL.
    DrawQuad(12, nullptr, 0, 0, 64, 64, Rgba(0, 0, 255, 255), 1.0f, DEPTH_TEST_WRITE);
    ExpectNear(Pixel(10, 10), {0, 0, 255});
    gGL.DepthMask(GL_FALSE);
    canvas->ClearDepth(0.0f);
    GLboolean mask = GL_TRUE;
    gGL.GetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_FALSE(mask) << "the depth-write mask is restored";
    gGL.DepthMask(GL_TRUE);
    // The depth buffer now holds 0 although writes were off when it was cleared: nothing passes.
    DrawQuad(12, nullptr, 0, 0, 64, 64, Rgba(255, 0, 0, 255), 0.0f, DEPTH_TEST_WRITE);
    ExpectNear(Pixel(10, 10), {0, 0, 255});
}
