// The "texture" and "image" makers through the real resource loader: inline
// and on the loader's thread with its own context, bad files, alpha merging.
#include "GraphicsFixture.h"

#include "Tessam/Graphics/OpenGL/CanvasGL.h"
#include "Tessam/Graphics/OpenGL/TextureMakerGL.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/Resources/RawResource.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"
#include "Tessam/Graphics/Surface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// Builds a 24-bit BMP of one colour in memory. Each row is padded to a multiple of four bytes: w =
// 3 gives (9 + 3) & ~3 = 12 and w = 5 gives (15 + 3) & ~3 = 16. The pixel data after the 54-byte
// header is therefore row * h bytes.
std::vector<u8> Bmp(int w, int h, u8 r, u8 g, u8 b) {
    int row = (w * 3 + 3) & ~3;
    std::vector<u8> v(54 + size_t(row) * h, 0);
    // Writes x as four little-endian bytes starting at index at.
    auto put = [&](size_t at, u32 x) {
        for (int i = 0; i < 4; ++i)
            v[at + i] = u8(x >> (8 * i));
    };
    v[0] = 'B', v[1] = 'M';
    put(2, u32(v.size()));
    put(10, 54);
    put(14, 40);
    put(18, u32(w));
    put(22, u32(h));
    // Sets one plane and 24 bits per pixel. Every header byte not written here stays zero from the
    // vector's fill.
    v[26] = 1, v[28] = 24;
    put(34, u32(row * h));
    // Every pixel gets the same colour, so whether the rows are read top-down or bottom-up makes
    // no difference. Each pixel is stored blue, green, red.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t at = 54 + size_t(y) * row + size_t(x) * 3;
            v[at] = b, v[at + 1] = g, v[at + 2] = r;
        }
    return v;
}

// An uncompressed 32-bit TGA of one colour, top row first.
std::vector<u8> Tga(int w, int h, u8 r, u8 g, u8 b, u8 a) {
    // Width and height are written low byte first into 16 bits each, so only sizes below 65536
    // survive.
    std::vector<u8> v = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, u8(w), u8(w >> 8), u8(h), u8(h >> 8), 32, 0x28};
    for (int i = 0; i < w * h; ++i)
        v.insert(v.end(), {b, g, r, a});
    return v;
}

// Collects the loader's error texts and the names of failed resources, one per line, so tests can
// compare a whole string such as "withAlpha\n". The mutex guards both strings because a threaded
// load can report from the loader's own thread.
class Reports : public ILoadCallback {
public:
    void Progress(i32, const char*) override {}
    void Error(const char* text) override {
        std::lock_guard<std::mutex> g(lock);
        errors += text;
        errors += '\n';
    }
    void Failed(const char* name) override {
        std::lock_guard<std::mutex> g(lock);
        failed += name;
        failed += '\n';
    }
    std::mutex lock;
    std::string errors, failed;
};

}  // namespace

class MakerTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // mkdtemp replaces the X's in place and returns null on failure. The ASSERT then ends
        // SetUp before anything uses dir.
        char tmpl[] = "/tmp/skarvo-makers-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(system(("mkdir -p " + dir + "/media").c_str()), 0);
        loader = ResourceLoader::Instance();
        // Script entries whose type is "texture" or "image" are made by these two fixture members,
        // which are registered by address.
        loader->RegisterMaker("texture", &textureMaker);
        loader->RegisterMaker("image", &surfaceMaker);
        // With empty pack and base paths, entry paths such as good.bmp are found in the temporary
        // media folder that WriteFile fills.
        loader->SetPackPath("");
        loader->SetBasePath("");
        loader->SetMediaFolder((dir + "/media").c_str());
        CanvasGL::Instance();
    }

    void TearDown() override {
        // Loading is finished and every resource unloaded before the files are removed and the
        // base fixture tears down. Because of this order, no load started by a test is still
        // pending when its files and graphics state go.
        loader->FinalizeLoading();
        loader->UnloadAll();
        system(("rm -rf " + dir).c_str());
        GraphicsTest::TearDown();
    }

    // Writes the bytes to dir/media/name. A failed ASSERT here returns only from this helper, so
    // the test goes on and then finds its resource missing.
    void WriteFile(const char* name, const std::vector<u8>& bytes) {
        FILE* f = fopen((dir + "/media/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

    // Appends one script entry. When alpha is given, it names another loaded resource whose pixels
    // supply the texture's alpha, as the alpha tests show.
    static void AddEntry(ResourceScript& script, const wchar_t* type, const wchar_t* name,
                         const wchar_t* path, const wchar_t* alpha = nullptr) {
        ResourceParams p;
        p.AddParam(L"type", type);
        p.AddParam(L"name", name);
        p.AddParam(L"path", path);
        if (alpha)
            p.AddParam(L"alpha", alpha);
        script.Add(p);
    }

    std::string dir;
    ResourceLoader* loader = nullptr;
    // Both makers are registered by address in SetUp, so they must stay members that live through
    // the whole test.
    TextureMakerGL textureMaker;
    SurfaceMakerGL surfaceMaker;
};

TEST_F(MakerTest, ThreadedLoadMakesTexturesOnTheLoaderContextAndReportsBadFiles) {
    WriteFile("good.bmp", Bmp(3, 5, 40, 90, 220));
    // The bytes start like a PNG signature and then hold junk, so decoding fails. The loader
    // reports the decoder's message and keeps no resource under that name.
    WriteFile("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    ResourceScript script;
    AddEntry(script, L"texture", L"good", L"good.bmp");
    AddEntry(script, L"texture", L"broken", L"broken.png");
    Reports reports;
    loader->LoadResources(script, LOAD_THREADED, &reports);
    loader->FinalizeLoading();

    EXPECT_NE(reports.errors.find("SOIL_load_image_from_memory failed"), std::string::npos) << reports.errors;
    EXPECT_EQ(loader->FindResource("broken"), nullptr);
    TextureGL* good = dynamic_cast<TextureGL*>(loader->FindResource("good"));
    ASSERT_NE(good, nullptr);
    // The texture reports the BMP's own 3 x 5 size.
    EXPECT_EQ(good->GetWidth(), 3u);
    EXPECT_EQ(good->GetHeight(), 5u);
    ClearScreen(0, 0, 0);
    // Preset 3 draws the texture opaque, so the pixel is the BMP colour itself.
    DrawQuad(3, good, 0, 0, 64, 64, Rgba(255, 255, 255, 255));
    ExpectNear(Pixel(30, 30), {40, 90, 220});

    // Unloading a texture the device holds leaves nothing behind in its cache.
    loader->UnloadResource(good);
    EXPECT_EQ(graphics->GetCurrentTexture(0), nullptr);
}

TEST_F(MakerTest, ImagesKeepOneByteOrderWhateverDecodedThem) {
    WriteFile("pic.bmp", Bmp(5, 2, 10, 20, 30));
    ResourceScript script;
    AddEntry(script, L"image", L"pic", L"pic.bmp");
    Reports reports;
    loader->LoadResources(script, LOAD_INLINE, &reports);
    Surface* pic = dynamic_cast<Surface*>(loader->FindResource("pic"));
    ASSERT_NE(pic, nullptr) << reports.errors;
    // A BMP decoded into an image gives format id 2. The TGA test expects the same byte order from
    // its decoder.
    EXPECT_EQ(pic->GetPixelFormat().m_formatId, 2u);
    EXPECT_EQ(pic->GetWidth(), 5u);
    // Row 1, pixel 4 begins at byte 4 x 4 = 16. BMP has no alpha, so the fourth byte is a full
    // 255.
    const u8* row = pic->GetRow(1);
    // Format 2: bytes blue, green, red, alpha.
    EXPECT_EQ(row[4 * 4 + 0], 30);
    EXPECT_EQ(row[4 * 4 + 1], 20);
    EXPECT_EQ(row[4 * 4 + 2], 10);
    EXPECT_EQ(row[4 * 4 + 3], 255);

    // The same surface uploaded as a texture keeps its colours.
    TextureMakerGL maker;
    // Uploading from the surface must turn its blue-first bytes back into red 10, green 20, blue
    // 30 on screen.
    ITexture* tex = maker.CreateTextureFromSurface("pic.tex", pic);
    ASSERT_NE(tex, nullptr);
    textures.push_back(static_cast<TextureGL*>(tex));
    ClearScreen(0, 0, 0);
    DrawQuad(3, tex, 0, 0, 64, 64, Rgba(255, 255, 255, 255));
    ExpectNear(Pixel(32, 32), {10, 20, 30});
}

TEST_F(MakerTest, AlphaNeedsAnImageCodecAndASurfaceOfTheSameSize) {
    // These are BMP bytes under a .png name, and the entry names an alpha image "mask" that no
    // resource provides yet.
    WriteFile("tex.png", Bmp(4, 4, 1, 2, 3));
    ResourceScript script;
    AddEntry(script, L"texture", L"withAlpha", L"tex.png", L"mask");
    Reports reports;
    loader->LoadResources(script, LOAD_INLINE, &reports);
    EXPECT_EQ(loader->FindResource("withAlpha"), nullptr);
    // The failure is reported exactly once, by name, through Failed.
    EXPECT_EQ(reports.failed, "withAlpha\n");

    // The first eight pixel bytes of each row, which cover its two pixels, are set to 100. Rows
    // are addressed through the pitch, which may be wider than eight.
    Surface target(2, 2, PixelFormatABGR32(), "target");
    u8* px = target.Lock();
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 8; ++b)
            px[i * target.GetPitch() + b] = 100;
    target.Unlock();
    // A resource of another type under the name: ignored, never misread.
    loader->AddResource(new RawResource("mask", 16));
    EXPECT_FALSE(MergeAlphaFromResource(&target, "mask"));
    EXPECT_FALSE(MergeAlphaFromResource(&target, "nothing"));
    // A 3 x 2 surface cannot feed this 2 x 2 target. None of the three refused merges touches the
    // target's alpha byte, which stays 100.
    Surface* wrongSize = new Surface(3, 2, PixelFormatARGB32(), "small");
    loader->AddResource(wrongSize);
    EXPECT_FALSE(MergeAlphaFromResource(&target, "small"));
    EXPECT_EQ(target.GetRow(0)[3], 100);

    // Byte 0 of each mask pixel is 10 + x + 2y and the rest are 200, so the merged alpha shows
    // which byte was taken. Pixel (0,0) gives 10, and pixel (1,1) gives 10 + 1 + 2 = 13.
    Surface* mask = new Surface(2, 2, PixelFormatARGB32(), "grey");
    for (u32 y = 0; y < 2; ++y)
        for (u32 x = 0; x < 2; ++x)
            for (int b = 0; b < 4; ++b)
                mask->GetRow(y)[x * 4 + b] = u8(b == 0 ? 10 + x + 2 * y : 200);
    loader->AddResource(mask);
    EXPECT_TRUE(MergeAlphaFromResource(&target, "grey"));
    EXPECT_EQ(target.GetRow(0)[3], 10);  // the lowest byte of each mask pixel
    EXPECT_EQ(target.GetRow(1)[4 + 3], 13);
    EXPECT_EQ(target.GetRow(1)[4 + 0], 100) << "colour untouched";
}

TEST_F(MakerTest, SurfaceTexturesReportTheSourceSize) {
    // Neither 100 nor 60 is a power of two.
    Surface src(100, 60, PixelFormatABGR32(), "npot");
    for (u32 y = 0; y < 60; ++y)
        for (u32 x = 0; x < 100; ++x) {
            u8* p = src.GetRow(y) + x * 4;
            // In this format byte 0 is red, as the expected pixel (0, 200, 100) shows.
            p[0] = 0, p[1] = 200, p[2] = 100, p[3] = 255;
        }
    TextureMakerGL maker;
    ITexture* tex = maker.CreateTextureFromSurface("npot.tex", &src);
    ASSERT_NE(tex, nullptr);
    textures.push_back(static_cast<TextureGL*>(tex));
    // The texture reports the surface's 100 x 60, whatever size the device texture has.
    EXPECT_EQ(tex->GetWidth(), 100u);
    EXPECT_EQ(tex->GetHeight(), 60u);
    ClearScreen(0, 0, 0);
    DrawQuad(3, tex, 0, 0, 64, 64, Rgba(255, 255, 255, 255));
    ExpectNear(Pixel(32, 32), {0, 200, 100});
}

TEST_F(MakerTest, TextureAlphaComesFromTheNamedImage) {
    WriteFile("colour.tga", Tga(2, 2, 200, 100, 40, 255));
    WriteFile("mask.tga", Tga(2, 2, 9, 9, 64, 255));   // lowest byte (blue) 64
    WriteFile("other.tga", Tga(4, 2, 9, 9, 64, 255));  // another size
    ResourceScript script;
    // The images are listed before the textures that name them. The alpha test above shows a
    // texture failing when its alpha image is not there.
    AddEntry(script, L"image", L"mask", L"mask.tga");
    AddEntry(script, L"image", L"other", L"other.tga");
    AddEntry(script, L"texture", L"masked", L"colour.tga", L"mask");
    // "other" is 4 x 2 against the 2 x 2 colour image, so its alpha is not merged. The texture
    // still loads, and failed stays empty.
    AddEntry(script, L"texture", L"unmasked", L"colour.tga", L"other");
    Reports reports;
    loader->LoadResources(script, LOAD_INLINE, &reports);
    ASSERT_EQ(reports.failed, "") << reports.errors;

    Surface* mask = dynamic_cast<Surface*>(loader->FindResource("mask"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetRow(0)[0], 64) << "codec surfaces are format 2 too: blue first";

    ITexture* masked = dynamic_cast<ITexture*>(loader->FindResource("masked"));
    ITexture* unmasked = dynamic_cast<ITexture*>(loader->FindResource("unmasked"));
    ASSERT_NE(masked, nullptr);
    ASSERT_NE(unmasked, nullptr);
    ClearScreen(0, 0, 0);
    // Preset 1 blends by texture alpha times vertex alpha over black. The masked quad gives 200 x
    // 64/255 = 50, 100 x 64/255 = 25 and 40 x 64/255 = 10.
    DrawQuad(1, masked, 0, 0, 32, 64, Rgba(255, 255, 255, 255));
    DrawQuad(1, unmasked, 32, 0, 64, 64, Rgba(255, 255, 255, 255));
    ExpectNear(Pixel(16, 32), {50, 25, 10});    // alpha 64 / 255
    ExpectNear(Pixel(48, 32), {200, 100, 40});  // another size: own alpha
}

namespace {

// Notes what the texture maker hands to the device: where the bytes lie and what they are.
class RecordingTextureMaker : public TextureMaker {
public:
    ITexture* CreateTextureFromSurface(const char*, ISurface*) override { return nullptr; }
    void GetTextureFormat(PIXELFORMAT* format) override { *format = PixelFormatABGR32(); }
    // Keeps the pointer, to tell the stream's own bytes from a copy, and also a copy of the bytes.
    // A null pointer gives an empty copy.
    ITexture* CreateTextureFromFileInMemory(const char*, const u8* data, i32 size) override {
        given = data;
        bytes.assign(data, data + (data ? size : 0));
        return nullptr;
    }
    const u8* given = nullptr;
    std::vector<u8> bytes;
};

// A stream that can only be read, as a file on disk is.
class ReadOnlyStream : public IIOStream {
public:
    explicit ReadOnlyStream(std::vector<u8> b) : bytes(std::move(b)) {}
    const FilePath& GetPath() const override { return path; }
    u32 Read(void* out, u32 count) override {
        // Reads at most what is left after at, so a read at the end returns 0.
        u32 n = std::min<u32>(count, u32(bytes.size() - at));
        memcpy(out, bytes.data() + at, n);
        at += n;
        return n;
    }
    u32 Write(const void*, u32) override { return 0; }
    i32 Seek(i32 offset, i32 origin) override {
        return at = u32(StreamSeekPosition(offset, origin, i32(at), i64(bytes.size()), i64(bytes.size())));
    }
    i32 Tell() override { return i32(at); }
    i32 GetSize() override { return i32(bytes.size()); }
    bool CanRead() const override { return true; }
    bool CanWrite() const override { return false; }
    bool IsOpen() const override { return true; }
    bool IsEOF() override { return at >= bytes.size(); }
    FilePath path{"pic.pvr"};
    std::vector<u8> bytes;
    u32 at = 0;
};

}  // namespace

TEST(TextureMakerBytes, APictureInMemoryGoesToTheDeviceWhereItLiesAndOtherStreamsAreCopied) {
    // The picture is twelve bytes. From position 5 the maker should get the seven bytes 4, 1, 5,
    // 9, 2, 6, 5, and from position 12 none.
    const std::vector<u8> picture = {'P', 'V', 'R', 3, 1, 4, 1, 5, 9, 2, 6, 5};
    ResourceParams params;
    params.AddParam(L"name", L"pic");
    params.AddParam(L"path", L"pic.pvr");

    struct Case {
        const char* what;
        i32 position;
        bool inMemory;
    };
    // The cases cover a memory stream at its start, middle and end, and a read-only stream at its
    // start and middle.
    for (const Case& c : {Case{"memory, from the start", 0, true}, Case{"memory, part read", 5, true},
                          Case{"memory, all read", 12, true}, Case{"file, from the start", 0, false},
                          Case{"file, part read", 5, false}}) {
        SCOPED_TRACE(c.what);
        // Both streams are rebuilt for each case with the same bytes and position. Only the one
        // the case names is handed to the maker.
        MemoryStream memory(FilePath("pic.pvr"), 0, 0, StreamModeReadWrite);
        memory.Write(picture.data(), u32(picture.size()));
        memory.SetPosition(c.position);
        ReadOnlyStream file(picture);
        file.Seek(c.position, StreamOriginStart);
        IIOStream* stream = c.inMemory ? static_cast<IIOStream*>(&memory) : &file;

        RecordingTextureMaker maker;
        EXPECT_EQ(maker.Make(&params, stream), nullptr);
        // Whatever the stream, the maker receives exactly the bytes from the current position to
        // the end.
        const std::vector<u8> rest(picture.begin() + c.position, picture.end());
        EXPECT_EQ(maker.bytes, rest);
        // When nothing is left the pointer is null. A memory stream's remaining bytes are passed
        // in place, at its data plus the position. A read-only stream's bytes are copied, so only
        // a non-null pointer is checked.
        if (rest.empty())
            EXPECT_EQ(maker.given, nullptr);
        else if (c.inMemory)
            EXPECT_EQ(maker.given, memory.GetData() + c.position) << "the stream's own bytes, not a copy";
        else
            EXPECT_NE(maker.given, nullptr);
    }
}
