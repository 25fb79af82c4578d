// Characters a bitmap font does not hold, drawn at run time from the installed faces: every
// script a name may be written in gets its own glyph, a character no face has gets the
// replacement glyph, and whitespace, controls and the font's own glyphs are left as they were.
#include "TextTestSupport.h"

#include "Tessam/Graphics/Surface.h"
#include "Tessam/Graphics/Text/FallbackGlyphs.h"
#include "Tessam/Graphics/Text/TextFormat.h"

#include <gtest/gtest.h>

namespace {

struct Ink {
    int fill = 0;     // white pixels
    int outline = 0;  // opaque pixels of the outline's dark colour
};

// The pixels of a drawn glyph (its texture is its CPU surface here: no texture maker).
Ink InkOf(const Glyph* g) {
    Ink ink;
    auto* surface = dynamic_cast<Surface*>(g->texture);
    if (!surface)
        return ink;
    const u8* pixels = surface->Lock();
    const int w = static_cast<int>(g->box[0]), h = static_cast<int>(g->box[1]);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const u8* p = pixels + y * static_cast<int>(surface->GetPitch()) + x * 4;
            if (p[3] == 255 && p[0] == 255 && p[1] == 255 && p[2] == 255)
                ink.fill++;
            else if (p[3] == 255 && p[0] < 64 && p[2] < 64)
                ink.outline++;
        }
    surface->Unlock();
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
    } cases[] = {
        {"Latin with an accent", 0xE9},
        {"Latin, uppercase with an accent", 0xC5},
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
        EXPECT_GT(g->GetAdvance(), 5.0f);
        const Ink ink = InkOf(g);
        EXPECT_GT(ink.fill, 20) << "the glyph is not drawn white";
        EXPECT_GT(ink.outline, 10) << "the glyph has no outline";
        EXPECT_EQ(font->GetGlyph(c.c), g) << "a glyph is made once";
    }
    // Private use of the last plane and an unassigned code: no face has them.
    for (u32 c : {0x10FFFDu, 0xE0080u})
        EXPECT_EQ(font->GetGlyph(c), replacement) << std::hex << c;
    EXPECT_EQ(font->GetFallback()->GetGlyphCount(), 11);
}

TEST_F(Fallback, TheFontsOwnGlyphsWhitespaceAndControlsStayAsTheyWere) {
    EXPECT_EQ(font->GetGlyph('A')->texture, &texture);
    for (u32 c : {0x3000u, 0x2028u, 0x0Au, 0x01u, 0x85u, 0xD800u, 0x110000u})
        EXPECT_TRUE(IsMissingGlyph(font->GetGlyph(c))) << std::hex << c;
    EXPECT_EQ(font->GetFallback()->GetGlyphCount(), 0);
    // Without the fallback a character the font lacks has no glyph, as before.
    auto plain = MakeTestFont(&texture, U"AB");
    EXPECT_TRUE(IsMissingGlyph(plain->GetGlyph(0x82B1)));
    EXPECT_EQ(plain->GetFallback(), nullptr);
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
    EXPECT_LE(font->GetFallback()->GetPixelBytes(), 8 * 1024 * 1024);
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
