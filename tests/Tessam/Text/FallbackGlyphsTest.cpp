// Characters a bitmap font does not hold, drawn at run time from the installed faces: every
// script a name may be written in gets its own glyph, a character no face has or whose glyph
// fails gets the replacement glyph, a combining mark stays over its letter, whitespace, controls
// and the font's own glyphs are left as they were, and the faces are found through fontconfig
// wherever they lie.
#include "../../Support/GlyphFacesSeam.h"
#include "TextTestSupport.h"

#include "Platform/Text/GlyphRasterizer.h"
#include "Tessam/Graphics/Surface.h"
#include "Tessam/Graphics/Text/FallbackGlyphs.h"
#include "Tessam/Graphics/Text/TextFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The faces come from a fontconfig configuration of the tests' own, not the user's: a folder
// of fonts and a cache folder.
void UseFontConfig(const fs::path& config, const std::string& fontDir, const std::string& cacheDir) {
    std::ofstream(config)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "  <dir>" << fontDir << "</dir>\n  <cachedir>" << cacheDir << "</cachedir>\n"
        << "</fontconfig>\n";
    // No listing reads the environment while it changes.
    while (!plat::GlyphRasterizer_Ready())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    glyph_seam::ListFacesAgain();
    // Fontconfig answers on a thread of its own: the cases start once it has.
    while (!plat::GlyphRasterizer_Ready())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The face and glyph that draw a character alone; face -1 where none has it.
plat::ShapedGlyph GlyphOf(u32 code) {
    std::vector<plat::ShapedGlyph> shaped;
    EXPECT_TRUE(plat::GlyphRasterizer_Shape(&code, 1, false, 30, &shaped));
    return shaped.empty() ? plat::ShapedGlyph{} : shaped[0];
}

std::string FamilyOf(u32 code) {
    plat::FaceInfo info;
    return plat::GlyphRasterizer_FaceInfo(GlyphOf(code).face, &info) ? info.family : "";
}

bool RenderChar(u32 code, int pixelHeight, plat::RasterGlyph* out) {
    const plat::ShapedGlyph g = GlyphOf(code);
    return g.face >= 0 && plat::GlyphRasterizer_RenderGlyph(g.face, g.glyph, pixelHeight, out);
}

fs::path TestFolder() {
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("fallback_glyphs_test." + std::to_string(getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

// The system's fonts (where the packages the game needs put them), read with the system's cache.
void UseSystemFonts() {
    UseFontConfig(TestFolder() / "system.conf", "/usr/share/fonts", "/var/cache/fontconfig");
}

class SystemFonts : public ::testing::Environment {
public:
    void SetUp() override { UseSystemFonts(); }
    void TearDown() override {
        glyph_seam::ListFacesAgain();
        std::error_code ignored;
        fs::remove_all(TestFolder(), ignored);
    }
};
[[maybe_unused]] ::testing::Environment* const gSystemFonts =
    ::testing::AddGlobalTestEnvironment(new SystemFonts);

struct Ink {
    int fill = 0;     // fully covered pixels of the fill
    int outline = 0;  // fully covered pixels of the outline
};

// Where a glyph's image lies on its page, in pixels.
struct Rect {
    int x0, y0, x1, y1;
};
Rect RectOf(const Glyph* g) {
    const f32 pw = static_cast<f32>(g->texture->GetWidth()), ph = static_cast<f32>(g->texture->GetHeight());
    return {static_cast<int>(g->uv[0] * pw + 0.5f), static_cast<int>(g->uv[1] * ph + 0.5f),
            static_cast<int>(g->uv[2] * pw + 0.5f), static_cast<int>(g->uv[3] * ph + 0.5f)};
}

// The fully covered pixels of a glyph's image (its page is a CPU surface of one byte a pixel
// here: no texture maker); its colour is the text box's to give (TextRenderTest draws it).
int CoveredPixels(const Glyph* g) {
    auto* surface = dynamic_cast<Surface*>(g->texture);
    if (!surface)
        return 0;
    EXPECT_EQ(surface->GetPixelFormat().m_bytesPerPixel, 1u) << "a page holds more than coverage";
    const Rect r = RectOf(g);
    EXPECT_EQ(r.x1 - r.x0, static_cast<int>(g->box[0])) << "the image's place on its page is not its size";
    EXPECT_EQ(r.y1 - r.y0, static_cast<int>(g->box[1]));
    int covered = 0;
    const u8* pixels = surface->Lock();
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            covered += pixels[y * static_cast<int>(surface->GetPitch()) + x] == 255;
    surface->Unlock();
    return covered;
}

// The fill's and the outline's covered pixels; the outline reaches past the fill all round, so
// it covers more.
Ink InkOf(const Glyph* g) {
    const Glyph* outline = FallbackGlyphs::OutlineOf(g);
    EXPECT_NE(outline, nullptr) << "the glyph has no outline";
    if (!outline)
        return {CoveredPixels(g), 0};
    EXPECT_TRUE(FallbackGlyphs::IsCoverage(g) && FallbackGlyphs::IsCoverage(outline));
    EXPECT_FALSE(FallbackGlyphs::IsOutline(g));
    EXPECT_TRUE(FallbackGlyphs::IsOutline(outline));
    const Ink ink{CoveredPixels(g), CoveredPixels(outline)};
    EXPECT_GT(ink.outline, ink.fill) << "the outline does not reach past the fill";
    return ink;
}

class Fallback : public ::testing::Test {
protected:
    void SetUp() override {
        font = MakeTestFont(&texture, U"AB");
        font->EnableFallback(38, 3);
    }
    FakeTexture texture{"t", 256, 256};
    std::unique_ptr<BitMapFont> font;
};

TEST_F(Fallback, EveryScriptGetsItsOwnGlyphAndAnUnknownCharacterTheReplacement) {
    const Glyph* replacement = font->GetGlyph(FallbackGlyphs::kReplacement);
    ASSERT_FALSE(IsMissingGlyph(replacement));
    EXPECT_GT(InkOf(replacement).fill, 20) << "the replacement glyph is blank";
    const struct {
        const char* script;
        u32 c;
        bool mark = false;  // drawn over the letter before it: no advance
    } cases[] = {
        {"Latin with an accent", 0xE9},
        {"Latin, uppercase with an accent", 0xC5},
        {"a combining accent (a name in decomposed form)", 0x301, true},
        {"Greek", 0x3A9},
        {"Cyrillic", 0x416},
        {"hiragana", 0x3042},
        {"katakana", 0x30AB},
        {"kanji", 0x82B1},
        {"Hangul", 0xD55C},
        {"Chinese (simplified)", 0x4EEC},
        {"CJK beyond the first plane", 0x20B9F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const Glyph* g = font->GetGlyph(c.c);
        ASSERT_FALSE(IsMissingGlyph(g));
        EXPECT_NE(g, replacement) << "a face has it: it must not stand as the replacement";
        EXPECT_EQ(g->code, static_cast<i32>(c.c));
        if (c.mark) {
            EXPECT_EQ(g->GetAdvance(), 0.0f);
            EXPECT_LT(g->box[2] + g->box[0] / 2, 0.0f) << "the mark is not over the letter before it";
        } else {
            EXPECT_GT(g->GetAdvance(), 5.0f);
        }
        const Ink ink = InkOf(g);
        EXPECT_GT(ink.fill, c.mark ? 10 : 20) << "the glyph has no fill";
        EXPECT_GT(ink.outline, 10) << "the glyph has no outline";
        EXPECT_EQ(font->GetGlyph(c.c), g) << "a glyph is made once";
    }
    // The kana voicing marks take no room, though their face gives them a full width.
    for (u32 c : {0x3099u, 0x309Au}) {
        const Glyph* mark = font->GetGlyph(c);
        ASSERT_FALSE(IsMissingGlyph(mark));
        EXPECT_NE(mark, replacement);
        EXPECT_EQ(mark->GetAdvance(), 0.0f) << std::hex << c;
    }
    // Private use of the last plane and an unassigned code: no face has them.
    for (u32 c : {0x10FFFDu, 0xE0080u})
        EXPECT_EQ(font->GetGlyph(c), replacement) << std::hex << c;
    EXPECT_EQ(font->GetFallback()->GetGlyphCount(), 14);
}

TEST_F(Fallback, TheFontsOwnGlyphsWhitespaceAndControlsStayAsTheyWere) {
    EXPECT_EQ(font->GetGlyph('A')->texture, &texture);
    // Whitespace, line ends, controls, surrogates and past the last plane; the format characters:
    // the bidirectional embeddings, overrides and isolates and their ends, the direction marks
    // (Arabic's too), the zero-width space, joiners and word joiner, the soft hyphen, the
    // invisible operators, the byte order mark and the tags.
    for (u32 c : {0x3000u, 0x2028u, 0x0Au,   0x01u,   0x85u,   0xD800u, 0x110000u, 0x202Au, 0x202Bu, 0x202Cu,
                  0x202Du, 0x202Eu, 0x2066u, 0x2067u, 0x2068u, 0x2069u, 0x200Eu,   0x200Fu, 0x061Cu, 0x200Bu,
                  0x200Cu, 0x200Du, 0x2060u, 0x00ADu, 0x2062u, 0xFEFFu, 0xE0001u,  0xE0041u})
        EXPECT_TRUE(IsMissingGlyph(font->GetGlyph(c))) << std::hex << c;
    EXPECT_EQ(font->GetFallback()->GetGlyphCount(), 0);
    // Without the fallback a character the font lacks has no glyph, as before.
    auto plain = MakeTestFont(&texture, U"AB");
    EXPECT_TRUE(IsMissingGlyph(plain->GetGlyph(0x82B1)));
    EXPECT_EQ(plain->GetFallback(), nullptr);
}

// Glyphs share pages: a name's characters lie side by side on one texture, none over another,
// and a glyph too large for a page gets a larger page.
TEST_F(Fallback, GlyphsArePackedOntoSharedPagesWithoutOverlapping) {
    std::vector<const Glyph*> glyphs;
    for (u32 c = 0x4E00; c < 0x4E00 + 60; ++c)
        glyphs.push_back(font->GetGlyph(c));
    const FallbackGlyphs* fallback = font->GetFallback();
    ASSERT_EQ(fallback->GetGlyphCount(), 60);
    EXPECT_LT(fallback->GetPageCount(), 10) << "glyphs are not sharing pages";
    EXPECT_EQ(fallback->GetPixelBytes(),
              i64{fallback->GetPageCount()} * FallbackGlyphs::kPageSize * FallbackGlyphs::kPageSize)
        << "a page is not one byte a pixel";
    EXPECT_EQ(glyphs[0]->texture, glyphs[1]->texture);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Rect a = RectOf(glyphs[i]);
        EXPECT_GT(InkOf(glyphs[i]).fill, 20) << "glyph " << i << " lost its image";
        for (size_t j = i + 1; j < glyphs.size(); ++j) {
            const Rect b = RectOf(glyphs[j]);
            const bool apart = glyphs[i]->texture != glyphs[j]->texture || a.x1 <= b.x0 || b.x1 <= a.x0 ||
                               a.y1 <= b.y0 || b.y1 <= a.y0;
            EXPECT_TRUE(apart) << "glyphs " << i << " and " << j << " overlap";
        }
    }
    auto big = MakeTestFont(&texture, U"A");
    big->EnableFallback(256, 8);
    const Glyph* huge = big->GetGlyph(0x82B1);
    ASSERT_NE(huge->texture, nullptr);
    EXPECT_GT(huge->texture->GetWidth(), static_cast<u32>(FallbackGlyphs::kPageSize));
    EXPECT_GT(InkOf(huge).fill, 1000);
}

// The faces are closed once a glyph is made and opened again for the next: a character drawn
// after a close is the same image as before it, from every face, and closing twice is harmless.
TEST(GlyphRasterizer, FacesReopenAfterClosingAndDrawTheSameGlyphs) {
    for (uint32_t code : {0x416u, 0x82B1u, 0xD55Cu}) {
        SCOPED_TRACE(code);
        plat::RasterGlyph before, after;
        ASSERT_TRUE(RenderChar(code, 30, &before));
        plat::GlyphRasterizer_CloseFaces();
        plat::GlyphRasterizer_CloseFaces();
        EXPECT_GE(GlyphOf(code).face, 0);
        plat::GlyphRasterizer_CloseFaces();
        ASSERT_TRUE(RenderChar(code, 30, &after));
        EXPECT_GT(before.width, 5);
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
        EXPECT_EQ(after.advance, before.advance);
        EXPECT_EQ(after.coverage, before.coverage);
    }
    plat::GlyphRasterizer_CloseFaces();
    EXPECT_LT(GlyphOf(0x10FFFD).face, 0) << "no face has a private-use character";
}

// The faces are found through fontconfig: where the game's three are installed they draw their
// scripts; laid out elsewhere and with one of them missing, another that covers the character
// draws it; with no face at all nothing is drawn (and the fallback shows a box).
TEST(GlyphRasterizer, FacesAreFoundThroughFontconfig) {
    const fs::path other = TestFolder() / "other layout";
    fs::create_directories(other / "a" / "b");
    fs::create_directories(other / "c");
    fs::create_directories(TestFolder() / "empty");
    fs::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                       other / "a" / "b" / "sans.ttf");
    fs::create_symlink("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", other / "c" / "hei.ttc");
    const struct {
        const char* fonts;
        std::string fontDir;
        u32 code;
        const char* family;
    } cases[] = {
        {"the system's", "/usr/share/fonts", 0xE9, "DejaVu Sans"},
        {"the system's", "/usr/share/fonts", 0x82B1, "IPAPGothic"},
        {"the system's", "/usr/share/fonts", 0x3042, "IPAPGothic"},
        {"the system's", "/usr/share/fonts", 0xD55C, "WenQuanYi Micro Hei"},
        {"the system's", "/usr/share/fonts", 0x10FFFD, ""},
        {"elsewhere, without IPA", other.string(), 0xE9, "DejaVu Sans"},
        {"elsewhere, without IPA", other.string(), 0x82B1, "WenQuanYi Micro Hei"},
        {"elsewhere, without IPA", other.string(), 0x3042, "WenQuanYi Micro Hei"},
        {"none", (TestFolder() / "empty").string(), 0x82B1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fonts) + " " + std::to_string(c.code));
        UseFontConfig(TestFolder() / "case.conf", c.fontDir, (TestFolder() / "cache").string());
        EXPECT_EQ(FamilyOf(c.code), c.family);
        plat::RasterGlyph glyph;
        EXPECT_EQ(RenderChar(c.code, 30, &glyph), *c.family != 0);
        FallbackGlyphs fallback(30, 2);
        const Glyph* g = fallback.Get(c.code);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->code, static_cast<i32>(*c.family ? c.code : FallbackGlyphs::kReplacement));
        EXPECT_GT(g->GetAdvance(), 5.0f);
    }
    UseSystemFonts();
}

// A glyph a face has but fails to draw is shown as the replacement character, as are the
// unknown characters after it; where even that fails, all of them are one hollow box.
bool Shapes(const u32* text, i32 count, bool rightToLeft, i32 pixelHeight,
            std::vector<plat::ShapedGlyph>* out) {
    return plat::GlyphRasterizer_Shape(text, count, rightToLeft, pixelHeight, out);
}
bool FailsKanji(i32 face, u32 glyph, i32 pixelHeight, plat::RasterGlyph* out) {
    static const int kanjiFace = GlyphOf(0x82B1).face;
    return face != kanjiFace && plat::GlyphRasterizer_RenderGlyph(face, glyph, pixelHeight, out);
}
bool FailsAll(i32, u32, i32, plat::RasterGlyph*) {
    return false;
}
bool Ready() {
    return plat::GlyphRasterizer_Ready();
}

TEST(FallbackGlyphsFailing, AGlyphThatFailsIsShownAsTheReplacementAndSoAreTheUnknownOnesAfterIt) {
    FallbackGlyphs drawn(38, 3);
    const Glyph* faceReplacement = drawn.Get(FallbackGlyphs::kReplacement);
    const FallbackGlyphs::Source failsKanji{Shapes, FailsKanji, Ready}, failsAll{Shapes, FailsAll, Ready};
    const struct {
        const char* what;
        const FallbackGlyphs::Source* source;
        bool box;
    } cases[] = {{"kanji fail", &failsKanji, false}, {"everything fails", &failsAll, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FallbackGlyphs glyphs(38, 3, c.source);
        const Glyph* failed = glyphs.Get(0x82B1);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->code, static_cast<i32>(FallbackGlyphs::kReplacement));
        EXPECT_EQ(glyphs.Get(0x10FFFD), failed) << "an unknown character after the failure";
        EXPECT_EQ(glyphs.Get(0x4E00), failed) << "another failing character";
        EXPECT_EQ(glyphs.Get(FallbackGlyphs::kReplacement), failed);
        const bool sameAsTheFaces =
            failed->box[0] == faceReplacement->box[0] && failed->box[1] == faceReplacement->box[1];
        EXPECT_EQ(sameAsTheFaces, !c.box) << "the replacement is " << (c.box ? "not " : "") << "a box";
        EXPECT_GT(InkOf(failed).fill, 20);
        if (!c.box) {
            EXPECT_EQ(glyphs.Get(0x416)->code, 0x416) << "a character of another face is drawn";
        }
    }
}

// A long text of characters the font lacks makes at most kMaxGlyphs glyphs; the rest are
// shown as the replacement, not dropped.
TEST_F(Fallback, TheCacheIsBounded) {
    const Glyph* replacement = font->GetGlyph(FallbackGlyphs::kReplacement);
    for (u32 c = 0x4E00; c < 0x4E00 + FallbackGlyphs::kMaxGlyphs + 50; ++c)
        ASSERT_FALSE(IsMissingGlyph(font->GetGlyph(c))) << std::hex << c;
    EXPECT_EQ(font->GetFallback()->GetGlyphCount(), FallbackGlyphs::kMaxGlyphs);
    EXPECT_EQ(font->GetGlyph(0x4E00 + FallbackGlyphs::kMaxGlyphs + 10), replacement);
    EXPECT_NE(font->GetGlyph(0x4E00), replacement) << "an early glyph was lost";
    // Two images a glyph: its outline and its fill.
    EXPECT_LE(font->GetFallback()->GetPixelBytes(), 10 * 1024 * 1024);
}

// A name in Japanese laid out by a font that holds only one of its characters: every character
// is on the line, none is skipped.
TEST_F(Fallback, ANameIsLaidOutWhole) {
    auto japanese = MakeTestFont(&texture, U"子 ");
    japanese->EnableFallback(21, 2);
    TextFormat format;
    format.SetFont(japanese.get());
    format.SetBounds(0, 0, 1000, 100);
    format.SetText(L"花子 山田");
    ASSERT_EQ(format.GetLineCount(), 1);
    EXPECT_EQ(format.GetLine(0).start, 0);
    EXPECT_EQ(format.GetLine(0).length, 5);
}

}  // namespace
