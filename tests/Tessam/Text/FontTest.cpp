// The .psg reader, glyph look-up, kerning and the "font" maker.
#include "TextTestSupport.h"

#include "Tessam/Graphics/Text/FontMaker.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/Resources/RawResource.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Stores v little-endian, lowest byte first, so 0x80000000 becomes 00 00 00 80 at data[at..at+3].
// ASSERT_LE returns from this void helper on failure, so a field past the fixture's end is
// reported rather than written out of range.
void PutU32(std::vector<uint8_t>& data, size_t at, uint32_t v) {
    ASSERT_LE(at + 4, data.size()) << "the fixture is shorter than the field";
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Returns the font even when Load refuses the bytes, so tests can check what a refused load leaves
// behind. ok is optional, and it is written only when a pointer is given.
std::unique_ptr<BitMapFont> LoadBytes(ITexture* texture, const std::vector<uint8_t>& data,
                                      bool* ok = nullptr) {
    auto font = std::make_unique<BitMapFont>("f", texture);
    MemoryStream stream(FilePath("f.psg"), 64, 0, StreamModeReadWrite);
    // Empty input skips Write and leaves the stream empty, which is how the "empty" case reaches
    // Load.
    if (!data.empty())
        stream.Write(data.data(), static_cast<u32>(data.size()));
    // Write leaves the position at the end of the data, so without this rewind Load would start
    // reading past everything just written.
    stream.SetPosition(0);
    bool loaded = font->Load(&stream);
    if (ok)
        *ok = loaded;
    return font;
}

}  // namespace

TEST(BitMapFont, ReadsHeaderGlyphsAndSixteenBitCodes) {
    FakeTexture texture("t", 256, 256);
    fontfile::Font data = MakeTestFontData(U"Aあ！\uFFE5");
    data.charSpacing = 1.5f;
    data.originX = 3;
    data.originY = 4;
    data.justifyThreshold = 0.6f;
    // The reader takes metrics[2] as the glyph's advance, which is why GetAdvance below reports
    // 11.
    data.glyphs[0].metrics[2] = 11;
    bool ok = false;
    auto font = LoadBytes(&texture, fontfile::Write(data), &ok);
    ASSERT_TRUE(ok);
    const FontMetrics* m = font->GetMetrics();
    // The test sets none of these four fields, so they come from MakeTestFontData's own header.
    EXPECT_EQ(m->sizeA, 16);
    EXPECT_EQ(m->reserved, -1);
    EXPECT_EQ(m->ascent, 10);
    EXPECT_EQ(m->descent, -3);
    EXPECT_EQ(m->charSpacing, 1.5f);
    EXPECT_EQ(m->originY, 4);
    EXPECT_FLOAT_EQ(m->justifyThreshold, 0.6f);  // the file's, not the default 0.75

    const Glyph* a = font->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->texture, &texture);
    EXPECT_EQ(a->code, 'A');
    EXPECT_EQ(a->GetAdvance(), 11);
    // Codes at and above 0x8000 are not sign-extended.
    for (u32 c : {0x3042u, 0xFF01u, 0xFFE5u}) {
        const Glyph* g = font->GetGlyph(c);
        ASSERT_NE(g, nullptr) << std::hex << c;
        // Glyph::code is an i32, so the largest code here, 0xFFE5, fits without change.
        EXPECT_EQ(g->code, static_cast<i32>(c));
        EXPECT_EQ(g->texture, &texture);
    }
}

TEST(BitMapFont, MissingAndOutOfRangeCharactersGetTheEmptyGlyph) {
    FakeTexture texture("t", 64, 64);
    fontfile::Font data = MakeTestFontData(U"AB");
    fontfile::Glyph zero = data.glyphs[0];
    zero.code = 0;  // a record for code 0 is replaced by the empty glyph
    data.glyphs.push_back(zero);
    auto font = LoadBytes(&texture, fontfile::Write(data));
    // The cases cover code 0, a character the file lacks, two codes past the listed glyphs and two
    // above 16 bits. 0x10041 is still empty, so look-up does not fold a code onto its low 16 bits.
    for (u32 c : {0u, 'C' + 0u, 0x4E00u, 0xFFFFu, 0x1F600u, 0x10041u /* low 16 bits are 'A' */}) {
        const Glyph* g = font->GetGlyph(c);
        ASSERT_NE(g, nullptr) << c;
        EXPECT_TRUE(g->IsEmpty()) << c;
        EXPECT_EQ(g->GetAdvance(), 0) << c;
        // Every code here gets a glyph with flag 1 and extra -1, so no code in this list returns
        // null.
        EXPECT_EQ(g->flag, 1);
        EXPECT_EQ(g->extra, -1);
    }
    // The added code-0 record must not disturb the real glyphs that come before it.
    EXPECT_FALSE(font->GetGlyph('B')->IsEmpty());
}

TEST(BitMapFont, LaterRecordOfTheSameCodeWins) {
    FakeTexture texture("t", 64, 64);
    fontfile::Font data = MakeTestFontData(U"AA");
    // Both records have code 'A'. Only the second one carries advance 42, so reading 42 shows the
    // later record overwrote the earlier.
    data.glyphs[1].metrics[2] = 42;
    auto font = LoadBytes(&texture, fontfile::Write(data));
    EXPECT_EQ(font->GetGlyph('A')->GetAdvance(), 42);
}

TEST(BitMapFont, KerningLookupForms) {
    FakeTexture texture("t", 64, 64);
    fontfile::Font data = MakeTestFontData(U"AVT");
    auto pair = [](u32 key, float amount) { return fontfile::Kerning{key, amount}; };
    // Keys take three forms. (first << 16) | second names one pair, first << 16 means first
    // followed by any character, and a bare second means any character followed by second. The A-V
    // pair appears twice on purpose.
    data.kerning = {pair(('A' << 16) | 'V', -2), pair('A' << 16, -0.5f), pair('V', -0.25f),
                    pair(('A' << 16) | 'V', -1), pair(('T' << 16) | 'A', 3)};
    auto font = LoadBytes(&texture, fontfile::Write(data));
    // All five records are kept, the duplicate included.
    EXPECT_EQ(font->GetKerningPairs().GetCount(), 5);
    struct Case {
        u32 first, second;
        float want;
    } cases[] = {
        {'A', 'V', -2 - 1 - 0.5f - 0.25f},  // pair (twice), first-any, any-second
        {'A', 'T', -0.5f},                  // first-any only
        {'T', 'V', -0.25f},                 // any-second only
        {'T', 'A', 3},
        {'V', 'A', 0},
        {'A', 0x1F600, 0},  // outside 16 bits: nothing
    };
    // A then V sums all four matching records: -2 - 1 - 0.5 - 0.25 = -3.75. V then A matches no
    // key, so it is 0. With a second of 0x1F600 even the A-first record does not apply.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(font->GetKerning(c.first, c.second), c.want) << c.first << " " << c.second;
}

TEST(BitMapFont, KerningFormsThatCoincideCountOnce) {
    FakeTexture texture("t", 64, 64);
    fontfile::Font data = MakeTestFontData(U"A");
    data.kerning = {{'A', 2.0f}, {0, 5.0f}};
    auto font = LoadBytes(&texture, fontfile::Write(data));
    // first 0: (0 << 16) | 'A' and 'A' are the same key.
    EXPECT_FLOAT_EQ(font->GetKerning(0, 'A'), 2.0f + 5.0f);
    // With both codes 0, all three forms are key 0, so only the 5.0 record counts: 5, not 15.
    EXPECT_FLOAT_EQ(font->GetKerning(0, 0), 5.0f);
}

// The offsets follow the tests' layout: a 60-byte header with sizeA at 4, sizeB at 8 and the glyph
// count at 12, followed by 56-byte glyph records. The good file holds 3 glyphs.
TEST(BitMapFont, RefusedFilesLeaveNoGlyphs) {
    FakeTexture texture("t", 64, 64);
    std::vector<uint8_t> good = MakeTestFontFile(U"ABC");
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    {
        auto d = good;
        PutU32(d, 4, 0);
        cases.push_back({"sizeA 0", d});
    }
    {
        auto d = good;
        PutU32(d, 8, static_cast<uint32_t>(-5));
        cases.push_back({"sizeB negative", d});
    }
    {
        auto d = good;
        PutU32(d, 12, 4);
        // A count of 4 for 3 records asks for one record more than the data holds.
        cases.push_back({"glyph count one too many", d});
    }
    {
        auto d = good;
        PutU32(d, 12, 0x7FFFFFFF);
        cases.push_back({"glyph count huge", d});
    }
    {
        auto d = good;
        // With its top bit set, this count reads as negative when taken as an i32.
        PutU32(d, 12, 0x80000000u);
        cases.push_back({"glyph count negative", d});
    }
    // This is 59 bytes, one short of the 60-byte header.
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 59)});
    // Two whole records and 10 bytes of the third.
    cases.push_back({"records cut", std::vector<uint8_t>(good.begin(), good.begin() + 60 + 56 * 2 + 10)});
    cases.push_back({"empty", {}});
    for (const Case& c : cases) {
        bool ok = true;
        auto font = LoadBytes(&texture, c.data, &ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(font->GetGlyph('A'), nullptr) << c.what;
        // A refused file leaves the default 0.75 in place, so none of its header fields are kept.
        EXPECT_FLOAT_EQ(font->GetMetrics()->justifyThreshold, 0.75f) << c.what;
    }
    bool ok = true;
    // Good bytes with a null texture are refused too.
    auto noTexture = LoadBytes(nullptr, good, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(noTexture->GetGlyph('A'), nullptr);
}

TEST(BitMapFont, KerningCountThatLiesRefusesTheFile) {
    FakeTexture texture("t", 64, 64);
    fontfile::Font data = MakeTestFontData(U"AV");
    data.kerning = {{('A' << 16) | 'V', -2}};
    std::vector<uint8_t> file = fontfile::Write(data);
    // This is the kerning count, right after the two 56-byte glyph records. 1000 pairs run far
    // past the one pair that follows.
    PutU32(file, 60 + 56 * 2, 1000);
    bool ok = true;
    auto font = LoadBytes(&texture, file, &ok);
    EXPECT_FALSE(ok);
    // A bad table makes the whole file fail, and the glyphs read before it are dropped too.
    EXPECT_EQ(font->GetGlyph('A'), nullptr);
    EXPECT_EQ(font->GetKerningPairs().GetCount(), 0);
    EXPECT_EQ(font->GetKerning('A', 'V'), 0.0f);

    // No table at all is a font without pairs, not an error.
    file.resize(60 + 56 * 2);
    // LoadBytes overwrites ok, so its value from the call above cannot leak into this check.
    auto bare = LoadBytes(&texture, file, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(bare->GetGlyph('V')->IsEmpty());
}

TEST(BitMapFont, KerningTableOnItsOwnReplacesThePairs) {
    FakeTexture texture("t", 64, 64);
    fontfile::Font data = MakeTestFontData(U"AV");
    data.kerning = {{('A' << 16) | 'V', -2}, {'V', -1}};
    // The pair gives -2 and the any-first-then-V record gives -1, so A then V is -3 before any
    // table is loaded on its own.
    auto font = LoadBytes(&texture, fontfile::Write(data));
    ASSERT_FLOAT_EQ(font->GetKerning('A', 'V'), -3.0f);

    // Packs each word little-endian, the same way PutU32 does. The table is a pair count followed
    // by a key word and an amount word for each pair.
    auto table = [](std::vector<uint32_t> words) {
        std::vector<uint8_t> bytes(words.size() * 4);
        for (size_t i = 0; i < words.size(); ++i)
            PutU32(bytes, i * 4, words[i]);
        return bytes;
    };
    uint32_t minusFour;
    float f = -4.0f;
    // memcpy copies the float's bits into the word without type punning, so the amount is stored
    // exactly as -4.0f.
    std::memcpy(&minusFour, &f, 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        int pairs;
        float av;
    } cases[] = {
        {"one pair", table({1, ('A' << 16) | 'V', minusFour}), true, 1, -4.0f},
        {"empty table", table({0}), true, 0, 0.0f},
        {"fewer than 4 bytes: no table", {1, 0, 0}, true, 0, 0.0f},
        {"count beyond the data", table({3, ('A' << 16) | 'V', minusFour}), false, 0, 0.0f},
    };
    // The cases share one font and run in order, so each one starts from the pairs the case before
    // it left. The empty table brings the count back to 0 after the one-pair case.
    for (const Case& c : cases) {
        MemoryStream stream(FilePath("k"), 64, 0, StreamModeReadWrite);
        if (!c.bytes.empty())
            stream.Write(c.bytes.data(), static_cast<u32>(c.bytes.size()));
        stream.SetPosition(0);
        EXPECT_EQ(font->LoadKerning(&stream), c.ok) << c.what;
        EXPECT_EQ(font->GetKerningPairs().GetCount(), c.pairs) << c.what;
        EXPECT_FLOAT_EQ(font->GetKerning('A', 'V'), c.av) << c.what;
    }
    // LoadKerning touches only the pairs, not the glyphs.
    EXPECT_FALSE(font->GetGlyph('A')->IsEmpty()) << "the glyphs stay";
}

TEST(BitMapFont, TextureRegionRescalesUvs) {
    FakeTexture texture("t", 1024, 1024);
    fontfile::Font data = MakeTestFontData(U"A");
    data.glyphs[0].uv[0] = 0.25f;
    data.glyphs[0].uv[1] = 0.5f;
    data.glyphs[0].uv[2] = 1.0f;
    data.glyphs[0].uv[3] = 1.0f;
    auto font = LoadBytes(&texture, fontfile::Write(data));
    EXPECT_EQ(NextPowerOfTwo(200), 256);
    EXPECT_EQ(NextPowerOfTwo(100), 128);
    EXPECT_EQ(NextPowerOfTwo(128), 128);
    // The region is 256 by 128 at (512, 0) in a 1024 texture, and each uv maps to (origin + uv *
    // size) / 1024. For example, uv[0] = (512 + 0.25 * 256) / 1024 = 0.5625, and uv[3] = 128 /
    // 1024 = 0.125.
    font->SetTextureRegion(512, 0, NextPowerOfTwo(200), NextPowerOfTwo(100));
    const Glyph* g = font->GetGlyph('A');
    EXPECT_FLOAT_EQ(g->uv[0], 0.5f + 0.25f * 256 / 1024);
    EXPECT_FLOAT_EQ(g->uv[1], 0.5f * 128 / 1024);
    EXPECT_FLOAT_EQ(g->uv[2], 0.5f + 256.0f / 1024);
    EXPECT_FLOAT_EQ(g->uv[3], 128.0f / 1024);
}

class FontMakerTest : public ::testing::Test {
protected:
    // Every test registers resources with the loader singleton, and unloading them all here keeps
    // one test's names from being found by the next.
    void TearDown() override { ResourceLoader::Instance()->UnloadAll(); }

    void AddRaw(const char* name, const std::vector<uint8_t>& bytes) {
        // The resource is sized to the bytes. The copy is skipped for empty input, so memcpy is
        // never handed a null source.
        RawResource* raw = new RawResource(name, static_cast<i32>(bytes.size()));
        if (!bytes.empty())
            std::memcpy(raw->GetData(), bytes.data(), bytes.size());
        ResourceLoader::Instance()->AddResource(raw);
    }

    IResource* Make(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> values) {
        ResourceParams params;
        for (auto& kv : values)
            params.AddParam(kv.first, kv.second);
        FontMaker maker;
        // The second argument is passed as null. Make returns null when it refuses the parameters.
        return maker.Make(&params, nullptr);
    }
};

TEST_F(FontMakerTest, BuildsAFontPlacedInItsTexture) {
    ResourceLoader::Instance()->AddResource(new FakeTexture("fonts.png", 1024, 1024));
    fontfile::Font data = MakeTestFontData(U"A");
    data.glyphs[0].uv[0] = 0.0f;
    data.glyphs[0].uv[2] = 1.0f;
    AddRaw("fd_big", fontfile::Write(data));
    // srcW 200 and srcH 100 are rounded up to a 256 by 128 region, as in the test above. So uv 0
    // maps to 512 / 1024 = 0.5 and uv 1 maps to (512 + 256) / 1024 = 0.75. y is left out.
    std::unique_ptr<IResource> made(Make({{L"name", L"big"},
                                          {L"type", L"font"},
                                          {L"data", L"fd_big"},
                                          {L"image", L"fonts.png"},
                                          {L"x", L"512"},
                                          {L"srcW", L"200"},
                                          {L"srcH", L"100"}}));
    // dynamic_cast confirms that the "font" maker built a BitMapFont and not some other resource.
    BitMapFont* font = dynamic_cast<BitMapFont*>(made.get());
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "big");
    EXPECT_FLOAT_EQ(font->GetGlyph('A')->uv[0], 0.5f);
    EXPECT_FLOAT_EQ(font->GetGlyph('A')->uv[2], 0.75f);
}

TEST_F(FontMakerTest, RefusesMissingWrongTypedAndDamagedInputs) {
    ResourceLoader::Instance()->AddResource(new FakeTexture("fonts.png", 256, 256));
    AddRaw("fd_ok", MakeTestFontFile(U"A"));
    std::vector<uint8_t> bad = MakeTestFontFile(U"A");
    PutU32(bad, 12, 9999);
    AddRaw("fd_bad", bad);
    std::vector<uint8_t> badKerning = MakeTestFontFile(U"A");
    // This check ensures the one-glyph file really has a kerning count word at 60 + 56, so PutU32
    // replaces that count rather than stopping the test.
    ASSERT_GE(badKerning.size(), 60u + 56u + 4u);
    PutU32(badKerning, 60 + 56, 1000);
    AddRaw("fd_bad_kerning", badKerning);
    struct Case {
        const char* what;
        const wchar_t *name, *data, *image;
    } cases[] = {
        {"no name", L"", L"fd_ok", L"fonts.png"},
        {"no data", L"f", L"", L"fonts.png"},
        {"no image", L"f", L"fd_ok", L""},
        {"data not loaded", L"f", L"fd_none", L"fonts.png"},
        {"image not loaded", L"f", L"fd_ok", L"none.png"},
        {"image is raw data", L"f", L"fd_ok", L"fd_ok"},
        {"data is a texture", L"f", L"fonts.png", L"fonts.png"},
        {"glyph count lies", L"f", L"fd_bad", L"fonts.png"},
        {"kerning count lies", L"f", L"fd_bad_kerning", L"fonts.png"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<IResource> made(Make({{L"name", c.name}, {L"data", c.data}, {L"image", c.image}}));
        EXPECT_EQ(made, nullptr) << c.what;
    }
    // The same fonts.png and fd_ok that the cases use still make a font when all three parameters
    // are set, so each refusal above comes from its one bad input.
    std::unique_ptr<IResource> good(Make({{L"name", L"f"}, {L"data", L"fd_ok"}, {L"image", L"fonts.png"}}));
    EXPECT_NE(good, nullptr);
}
