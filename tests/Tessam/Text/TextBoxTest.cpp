// Text boxes on a vertex buffer in main memory: placement, colours, scale, ellipsis,
// justify, selection, caret, underline, character positions, and fonts that failed.
#include "TextTestSupport.h"

#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Graphics/Text/TextBoxMaker.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"

#include <gtest/gtest.h>

namespace {

// A font that is not a bitmap font: layout works, drawing does not.
class OtherFont : public Font {
public:
    // Metrics and glyphs come from the wrapped bitmap font, so line breaking and widths match that
    // font's; the setters do nothing and kerning is always zero. The pointer is borrowed and the
    // class never deletes it.
    explicit OtherFont(const BitMapFont* inner) : Font("other"), m_inner(inner) {}
    void SetSpacing(f32, f32) override {}
    void SetCharSpacing(f32) override {}
    void SetLineSpacing(f32) override {}
    const FontMetrics* GetMetrics() const override { return m_inner->GetMetrics(); }
    f32 GetKerning(u32, u32) const override { return 0; }
    const Glyph* GetGlyph(u32 c) const override { return m_inner->GetGlyph(c); }

private:
    const BitMapFont* m_inner;
};

// Each test works on the one member box and the shared 1,024-vertex buffer, with a fresh test font
// built on the fake texture in SetUp.
class TextBoxTest : public ::testing::Test {
protected:
    void SetUp() override { font = MakeTestFont(&texture, DefaultTestCharacters()); }

    // Sets the buffer and font, then bounds, alignment and text, and returns the fixture's own
    // box, so a test can call Draw on the result in the same statement.
    TextBox& Box(i32 x, i32 y, i32 w, i32 h, u32 align, const wchar_t* text) {
        box.SetVertexBuffer(&vb);
        box.SetFont(font.get());
        box.SetBounds(x, y, w, h);
        box.SetAlignment(align);
        box.SetText(text);
        return box;
    }

    // Top-left and bottom-right of glyph quad k.
    void Corners(i32 k, Vtx& tl, Vtx& br) {
        // Each glyph quad takes four vertices in a row, 4k to 4k + 3. The first test shows their
        // order: top-left, top-right, bottom-left, bottom-right, so vertex 3 is the bottom-right
        // corner.
        tl = ReadVertex(box.GetGlyphMap(), 4 * k);
        br = ReadVertex(box.GetGlyphMap(), 4 * k + 3);
    }

    FakeTexture texture{"t", 256, 256};
    std::unique_ptr<BitMapFont> font;
    MemoryVertexBuffer vb{1024};
    // Declared after vb, so it is destroyed first: members go in reverse order, and the box gives
    // back its region while the buffer still exists.
    TextBox box;
};

}  // namespace

TEST_F(TextBoxTest, TopLeftPlacementAndVertexOrder) {
    Box(100, 50, 200, 100, TEXTALIGN_LEFT | TEXTALIGN_TOP, L"AB").Draw(nullptr);
    ASSERT_EQ(box.GetGlyphQuadCount(), 2);
    const Glyph* a = font->GetGlyph('A');
    // First baseline at y + originY + trunc(ascent) = 60; the box is (1, -10) from the pen.
    float want[4][4] = {{101, 50, a->uv[0], a->uv[1]},
                        {109, 50, a->uv[2], a->uv[1]},
                        {101, 62, a->uv[0], a->uv[3]},
                        {109, 62, a->uv[2], a->uv[3]}};
    // A 10-wide advance puts the second quad at pen 110 + 1 = 111, which is checked below.
    for (int i = 0; i < 4; ++i) {
        Vtx v = ReadVertex(box.GetGlyphMap(), i);
        EXPECT_FLOAT_EQ(v.x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(v.y, want[i][1]) << i;
        EXPECT_FLOAT_EQ(v.u, want[i][2]) << i;
        EXPECT_FLOAT_EQ(v.v, want[i][3]) << i;
    }
    Vtx tl, br;
    Corners(1, tl, br);
    EXPECT_FLOAT_EQ(tl.x, 111);
    // Plain glyphs come from the font's own texture and use shader 25 unless another is set.
    EXPECT_EQ(box.GetGlyphQuadTexture(0), &texture);
    EXPECT_EQ(box.GetGlyphQuadShader(0), 25);
}

TEST_F(TextBoxTest, CentredBlockAndScaleAboutTheAnchor) {
    Box(0, 0, 200, 100, TEXTALIGN_CENTER | TEXTALIGN_MIDDLE, L"AB").Draw(nullptr);
    Vtx tl, br;
    Corners(0, tl, br);
    // Line of 20 centred: pen at 90; block top trunc((100 - 10) / 2) = 45, baseline 55.
    EXPECT_FLOAT_EQ(tl.x, 91);
    EXPECT_FLOAT_EQ(tl.y, 45);
    EXPECT_FLOAT_EQ(br.x, 99);
    EXPECT_FLOAT_EQ(br.y, 57);
    // Scaling about (100, 50): tl.x = 100 + 2 × (91 − 100) = 82, tl.y = 50 + 2 × (45 − 50) = 40,
    // br.x = 100 + 2 × (99 − 100) = 98, br.y = 50 + 2 × (57 − 50) = 64.
    box.SetScale(2);
    box.Draw(nullptr);
    Corners(0, tl, br);
    // About the box centre (100, 50).
    EXPECT_FLOAT_EQ(tl.x, 82);
    EXPECT_FLOAT_EQ(tl.y, 40);
    EXPECT_FLOAT_EQ(br.x, 98);
    EXPECT_FLOAT_EQ(br.y, 64);
}

TEST_F(TextBoxTest, BottomAndRightAlignmentOfSeveralLines) {
    Box(0, 0, 100, 100, TEXTALIGN_RIGHT | TEXTALIGN_BOTTOM | TEXTALIGN_WORDWRAP, L"ab\ncde").Draw(nullptr);
    ASSERT_EQ(box.GetLineCount(), 2);
    // Block height 10 + 14 = 24: top trunc(100 - 24) = 76; baselines 86 and 100.
    Vtx tl, br;
    // Line one is "ab", 20 wide, so its pen starts at 80 and its first quad at 81. Quad 2 is 'c',
    // the first glyph of the 30-wide second line, with its top at baseline 100 − 10 = 90.
    Corners(0, tl, br);
    EXPECT_FLOAT_EQ(tl.x, 100 - 20 + 1);
    EXPECT_FLOAT_EQ(tl.y, 76);
    Corners(2, tl, br);
    EXPECT_FLOAT_EQ(tl.x, 100 - 30 + 1);
    EXPECT_FLOAT_EQ(tl.y, 90);
    // The expected height is 13 plus one line step of 14. The width is that of the widest line,
    // "cde".
    EXPECT_EQ(box.GetTextHeight(), 13 + 14);
    EXPECT_EQ(box.GetTextWidth(), 30);
}

TEST_F(TextBoxTest, ColourAndAlphaBytes) {
    Box(0, 0, 100, 20, 9, L"A");
    box.SetTextColor(0x33102030);
    box.SetAlpha(0.5f);
    box.Draw(nullptr);
    // 0x33102030 splits into r 0x10, g 0x20 and b 0x30. The glyph alpha is trunc(0.5 × 255) = 127,
    // so the colour's top byte plays no part in it here.
    Vtx v = ReadVertex(box.GetGlyphMap(), 2);
    EXPECT_EQ(v.r, 16);
    EXPECT_EQ(v.g, 32);
    EXPECT_EQ(v.b, 48);
    EXPECT_EQ(v.a, 127);
    // Out-of-range alpha is clamped rather than wrapped.
    box.SetAlpha(1.5f);
    box.Draw(nullptr);
    EXPECT_EQ(ReadVertex(box.GetGlyphMap(), 0).a, 255);
    box.SetAlpha(-1.0f);
    box.Draw(nullptr);
    EXPECT_EQ(ReadVertex(box.GetGlyphMap(), 0).a, 0);
}

TEST_F(TextBoxTest, WhitespaceMovesThePenWithoutQuads) {
    // The space, the tab and the ideographic space each move the pen 10 and draw nothing. The four
    // letters land at 1, 21, 41 and 61.
    Box(0, 0, 200, 20, 9, L"A B\tC\u3000D").Draw(nullptr);
    ASSERT_EQ(box.GetGlyphQuadCount(), 4);
    Vtx tl, br;
    Corners(2, tl, br);
    EXPECT_FLOAT_EQ(tl.x, 41);
    Corners(3, tl, br);
    EXPECT_FLOAT_EQ(tl.x, 61);
}

TEST_F(TextBoxTest, EllipsisCutsWhereTheDotsNoLongerFit) {
    Box(0, 0, 50, 20, 9, L"abcdefgh");
    box.SetEllipsis(true);
    box.Draw(nullptr);
    // "..." is 30 wide: "ab" + "..." = 50 fits, "abc" + "..." does not.
    ASSERT_EQ(box.GetGlyphQuadCount(), 5);
    const Glyph* dot = font->GetGlyph('.');
    // Quads 2 to 4 are the three dots, placed right after "ab" at pens 20, 30 and 40.
    for (int k = 2; k < 5; ++k) {
        Vtx tl, br;
        Corners(k, tl, br);
        EXPECT_FLOAT_EQ(tl.u, dot->uv[0]) << k;
        EXPECT_FLOAT_EQ(tl.x, 10 * k + 1) << k;
    }
    // A line that fits is left alone.
    box.SetText(L"abcd");
    box.Draw(nullptr);
    EXPECT_EQ(box.GetGlyphQuadCount(), 4);
}

// With narrow dots, a line cut by the ellipsis can hold more quads than it has characters
// ("abcd" -> "abc..."): every line's dots are drawn, none dropped for lack of room.
TEST(TextBoxFit, EllipsisOnManyLinesKeepsEveryDot) {
    FakeTexture texture{"t", 256, 256};
    fontfile::Font data = MakeTestFontData(DefaultTestCharacters());
    // Only the '.' glyph changes. With the dots narrowed, "abc..." fits in the 38 across, while
    // "abcd" at 40 does not.
    for (fontfile::Glyph& g : data.glyphs)
        if (g.code == '.')
            g.metrics[2] = 2;
    std::vector<uint8_t> file = fontfile::Write(data);
    BitMapFont font("narrow dots", &texture);
    ASSERT_TRUE(font.LoadFromMemory(file.data(), static_cast<i32>(file.size())));
    MemoryVertexBuffer vb{1024};
    TextBox box;
    box.SetVertexBuffer(&vb);
    box.SetFont(&font);
    box.SetBounds(0, 0, 38, 200);
    box.SetAlignment(TEXTALIGN_LEFT | TEXTALIGN_TOP | TEXTALIGN_WORDWRAP);
    box.SetEllipsis(true);
    box.SetText(L"abcd\nabcd\nabcd\nabcd");
    box.Draw(nullptr);
    EXPECT_EQ(box.GetGlyphQuadCount(), 4 * 6) << "\"abc...\" on each of the four lines";
}

// A text longer than the whole vertex buffer draws the glyphs that fit, not nothing.
TEST(TextBoxFit, TextLargerThanTheBufferDrawsWhatFits) {
    FakeTexture texture{"t", 256, 256};
    std::unique_ptr<BitMapFont> font = MakeTestFont(&texture, DefaultTestCharacters());
    // 64 vertices hold 16 quads, but the 52 letters would need 208 vertices.
    MemoryVertexBuffer vb{64};
    TextBox box;
    box.SetVertexBuffer(&vb);
    box.SetFont(font.get());
    box.SetBounds(0, 0, 4000, 200);
    box.SetAlignment(TEXTALIGN_LEFT | TEXTALIGN_TOP);
    box.SetText(L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    box.Draw(nullptr);
    EXPECT_GT(box.GetGlyphQuadCount(), 0);
    EXPECT_LE(box.GetGlyphQuadCount() * 4, 64);
}

TEST_F(TextBoxTest, JustifyStretchesSpacesOnlyAboveTheThreshold) {
    Box(0, 0, 100, 20, TEXTALIGN_JUSTIFY | TEXTALIGN_CENTER | TEXTALIGN_TOP, L"ab cd").Draw(nullptr);
    // The alignment flags are kept as given, with nothing dropped or converted.
    EXPECT_EQ(box.GetAlignment(), 64u | 8u | 1u);
    Vtx tl, br;
    Corners(2, tl, br);
    // Natural width 50 >= 0.5 x 100: the one space takes 50 more.
    EXPECT_FLOAT_EQ(tl.x, 30 + 50 + 1);
    // A natural width of 30 is under half of 100, so the space is not stretched and 'b' stays at
    // 21.
    box.SetText(L"a b");  // 30 < 50: left-aligned
    box.Draw(nullptr);
    Corners(1, tl, br);
    EXPECT_FLOAT_EQ(tl.x, 21);
}

TEST_F(TextBoxTest, SelectionCaretAndUnderline) {
    Box(0, 0, 200, 20, 9, L"abcd");
    // The start and end are given in reverse order. The two selected quads are 'b' and 'c', and
    // those glyphs switch to shader 8.
    box.SetSelection(3, 1);
    box.Draw(nullptr);
    EXPECT_EQ(box.GetSelectionQuadCount(), 2);
    EXPECT_EQ(box.GetGlyphQuadShader(0), 25);
    EXPECT_EQ(box.GetGlyphQuadShader(1), 8);
    EXPECT_EQ(box.GetGlyphQuadShader(2), 8);
    EXPECT_EQ(box.GetGlyphQuadShader(3), 25);
    // The selection quad covers the 'b' cell, x 10 to 20. The default selection alpha is 0xBB. The
    // caret stays hidden until SetCaret(true).
    Vtx s0 = ReadVertex(box.GetSelectionMap(), 0), s3 = ReadVertex(box.GetSelectionMap(), 3);
    EXPECT_FLOAT_EQ(s0.x, 10);
    EXPECT_FLOAT_EQ(s3.x, 20);
    EXPECT_FLOAT_EQ(s0.y, 0);   // baseline 10 - ascent
    EXPECT_FLOAT_EQ(s3.y, 13);  // trunc(10 + 3 + 0.5)
    EXPECT_EQ(s0.a, 0xBB);
    EXPECT_FALSE(box.IsCaretShown());

    // An empty selection at 2 draws no selection quads; the caret appears there instead, 2 wide
    // and 13 high, with alpha 191.
    box.SetSelection(2, 2);
    box.SetCaret(true);
    box.Draw(nullptr);
    EXPECT_EQ(box.GetSelectionQuadCount(), 0);
    ASSERT_TRUE(box.IsCaretShown());
    Vtx c0 = ReadVertex(box.GetSelectionMap(), 0), c3 = ReadVertex(box.GetSelectionMap(), 3);
    EXPECT_FLOAT_EQ(c0.x, 20);
    EXPECT_FLOAT_EQ(c3.x, 22);  // an eighth of sizeB 16
    EXPECT_FLOAT_EQ(c3.y - c0.y, 13);
    EXPECT_EQ(c0.a, 191);

    // Out-of-range selections are clamped to the text.
    box.SetCaret(false);
    // Clamped to 0 and 4, which selects all four characters.
    box.SetSelection(-5, 1000);
    box.Draw(nullptr);
    EXPECT_EQ(box.GetSelectionQuadCount(), 4);

    box.SetSelection(0, 0);
    box.SetUnderline(true, 1, 2);
    box.Draw(nullptr);
    ASSERT_EQ(box.GetUnderlineQuadCount(), 1);
    // The underline quad spans x 10 to 30, the 'b' and 'c' cells, and is 1 high.
    Vtx u0 = ReadVertex(box.GetUnderlineMap(), 0), u3 = ReadVertex(box.GetUnderlineMap(), 3);
    EXPECT_FLOAT_EQ(u0.x, 10);
    EXPECT_FLOAT_EQ(u3.x, 30);
    EXPECT_FLOAT_EQ((u0.y + u3.y) * 0.5f, 12);  // baseline 10 - underlineOffset -2
    EXPECT_FLOAT_EQ(u3.y - u0.y, 1);

    // The selection's alpha is the box alpha times the colour's own: trunc(0.5 x 128) = 64.
    box.SetUnderline(false, -1, -1);
    box.SetAlpha(0.5f);
    box.SetSelectionColors(0x80FFFFFF, 0xFFFFFFFF);
    box.SetSelection(0, 1);
    box.Draw(nullptr);
    ASSERT_EQ(box.GetSelectionQuadCount(), 1);
    EXPECT_EQ(ReadVertex(box.GetSelectionMap(), 0).a, 64);
    EXPECT_EQ(ReadVertex(box.GetGlyphMap(), 0).a, 127);
}

TEST_F(TextBoxTest, CaretWithoutTextAndJustifyTurnsItOff) {
    // The caret still shows with empty text.
    Box(0, 0, 100, 20, 9, L"");
    box.SetCaret(true);
    box.Draw(nullptr);
    EXPECT_TRUE(box.IsCaretShown());
    // Between two lines the caret goes to the end of the first.
    box.SetAlignment(TEXTALIGN_WORDWRAP | TEXTALIGN_LEFT | TEXTALIGN_TOP);
    box.SetText(L"ab\ncd");
    box.SetSelection(2, 2);
    box.Draw(nullptr);
    ASSERT_TRUE(box.IsCaretShown());
    Vtx c0 = ReadVertex(box.GetSelectionMap(), 0);
    EXPECT_FLOAT_EQ(c0.x, 20);
    EXPECT_FLOAT_EQ(c0.y, 0);
    // In "ab\ncd", index 4 falls between 'c' and 'd', so the caret sits at x 10 on the second
    // line, one 14 step down.
    box.SetSelection(4, 4);
    box.Draw(nullptr);
    c0 = ReadVertex(box.GetSelectionMap(), 0);
    EXPECT_FLOAT_EQ(c0.x, 10);
    EXPECT_FLOAT_EQ(c0.y, 14);

    box.SetText(L"ab");
    // With JUSTIFY set, the caret is not shown, even though SetCaret(true) is still in effect.
    box.SetAlignment(TEXTALIGN_JUSTIFY);
    box.Draw(nullptr);
    EXPECT_FALSE(box.IsCaretShown());
}

TEST_F(TextBoxTest, VisibleRangeDrawsOnlyItsCharacters) {
    Box(0, 0, 200, 20, 9, L"abcd");
    // Only 'b' and 'c' are drawn, but 'b' keeps its place at 11, so 'a' still takes its room.
    box.SetVisibleRange(true, 1, 2);
    box.Draw(nullptr);
    ASSERT_EQ(box.GetGlyphQuadCount(), 2);
    Vtx tl, br;
    Corners(0, tl, br);
    EXPECT_FLOAT_EQ(tl.x, 11);
}

TEST_F(TextBoxTest, CharacterPositions) {
    Box(0, 0, 200, 40, 9, L"a\u00e9b");
    box.SetPosition(Vector<float, 3>(5, 7, 0));
    Array<Vector<float, 3>> positions;
    box.GetCharacterPositions(positions);
    // One entry for each character. The first entry is x 6, which is the box position 5 plus the
    // glyph's offset of 1, and its y is the box position's 7.
    ASSERT_EQ(positions.GetCount(), 3);
    EXPECT_FLOAT_EQ(positions[0].x, 6);
    EXPECT_FLOAT_EQ(positions[0].y, 7);
    EXPECT_FLOAT_EQ(positions[1].x, 16);  // the glyphless character takes no room
    EXPECT_FLOAT_EQ(positions[2].x, 0);
    EXPECT_FLOAT_EQ(positions[2].y, 0);

    // A box with no font reports no positions and leaves the array empty.
    TextBox noFont;
    noFont.SetText(L"abc");
    noFont.GetCharacterPositions(positions);
    EXPECT_EQ(positions.GetCount(), 0);
}

TEST_F(TextBoxTest, MeasureWithSpacingAndKerning) {
    fontfile::Font data = MakeTestFontData(U"AVb");
    data.charSpacing = 1;
    // The key packs the pair into one value, with the left character in the high 16 bits.
    data.kerning = {{('A' << 16) | 'V', -3.5f}};
    std::vector<uint8_t> file = fontfile::Write(data);
    BitMapFont kerned("k", &texture);
    ASSERT_TRUE(kerned.LoadFromMemory(file.data(), static_cast<i32>(file.size())));
    TextBox b;
    EXPECT_EQ(b.MeasureText(L"AV"), 0) << "no font";
    b.SetFont(&kerned);
    EXPECT_EQ(b.MeasureText(L"AV"), 18);  // 10 + 1 - 3.5 + 10 = 17.5, rounded
    // "bb" has no kerning: 10 + 1 + 10 = 21.
    EXPECT_EQ(b.MeasureText(L"bb"), 21);
    EXPECT_EQ(b.MeasureText(L""), 0);
    b.SetBounds(0, 0, 100, 20);
    b.SetText(L"AVbb");
    // For "AVbb": 10 + 1 − 3.5 + 10 + 1 + 10 + 1 + 10 = 39.5, which rounds to 40.
    EXPECT_EQ(b.GetTextWidth(), 40);  // 39.5 rounded
}

TEST_F(TextBoxTest, NothingDrawnWithoutBufferOrFontAndWhatFitsWithLittleRoom) {
    // With no vertex buffer set, Draw produces no quads.
    TextBox noBuffer;
    noBuffer.SetFont(font.get());
    noBuffer.SetText(L"abc");
    noBuffer.Draw(nullptr);
    EXPECT_EQ(noBuffer.GetGlyphQuadCount(), 0);

    // A font that was never loaded has no glyphs, so no quads are drawn.
    BitMapFont refused("refused", &texture);  // never loaded: no glyphs at all
    Box(0, 0, 100, 20, 9, L"abc");
    box.SetFont(&refused);
    box.Draw(nullptr);
    EXPECT_EQ(box.GetGlyphQuadCount(), 0);

    // Layout runs with OtherFont and yields one line, but no quads are drawn because it is not a
    // bitmap font.
    OtherFont other(font.get());
    box.SetFont(&other);
    box.Draw(nullptr);
    EXPECT_EQ(box.GetLineCount(), 1);
    EXPECT_EQ(box.GetGlyphQuadCount(), 0);

    // Too little room for the whole text: what fits is drawn (the rest is left out).
    MemoryVertexBuffer tiny(8);
    // Eight vertices hold at most two quads. Draw takes what fits rather than failing outright.
    box.SetFont(font.get());
    box.SetVertexBuffer(&tiny);
    box.SetText(L"a long text that needs far more than eight vertices");
    box.Draw(nullptr);
    EXPECT_GE(box.GetGlyphQuadCount(), 1);
    EXPECT_LE(box.GetGlyphQuadCount(), 2);
    box.SetVertexBuffer(nullptr);  // its region goes before the local buffer does
}

TEST_F(TextBoxTest, StaleRegionIsAllocatedAgainAndCopiesGetTheirOwn) {
    Box(0, 0, 100, 20, 9, L"ab").Draw(nullptr);
    // The generation recorded here is compared after Invalidate. After that call the old region is
    // stale, so the next Draw allocates a new one with a different generation.
    i32 generation = box.GetGlyphMap().generation;
    vb.Invalidate();
    box.Draw(nullptr);
    EXPECT_TRUE(box.GetGlyphMap().IsValid());
    EXPECT_NE(box.GetGlyphMap().generation, generation);
    EXPECT_EQ(box.GetGlyphQuadCount(), 2);

    // A copy gets the text but not the region. Its map starts empty, and its first Draw allocates
    // a region of its own at a different start.
    TextBox copy;
    copy = box;
    EXPECT_TRUE(copy.GetGlyphMap().IsEmpty());
    copy.Draw(nullptr);
    EXPECT_EQ(copy.GetGlyphQuadCount(), 2);
    EXPECT_NE(copy.GetGlyphMap().start, box.GetGlyphMap().start);
    EXPECT_STREQ(copy.GetText().c_str(), L"ab");
}

TEST_F(TextBoxTest, GrowsItsRegionOnlyWhenTheTextOutgrowsIt) {
    Box(0, 0, 1000, 20, 9, L"abcdef").Draw(nullptr);
    i32 start = box.GetGlyphMap().start;
    // A shorter text reuses the region, so its start does not move.
    box.SetText(L"abc");
    box.Draw(nullptr);
    EXPECT_EQ(box.GetGlyphMap().start, start);
    // 26 quads need at least 104 vertices, so the region has to grow.
    box.SetText(L"abcdefghijklmnopqrstuvwxyz");
    box.Draw(nullptr);
    EXPECT_GE(box.GetGlyphMap().count, 4 * 26);
    EXPECT_EQ(box.GetGlyphQuadCount(), 26);
}

class TextBoxMakerTest : public TextBoxTest {
protected:
    // Clears every resource a test added to the loader, including the font handed over by
    // release(), so nothing carries into the next test.
    void TearDown() override { ResourceLoader::Instance()->UnloadAll(); }

    // Builds the name, font and string parameters and returns whatever the maker gives back, which
    // is null when it refuses.
    IResource* Make(const wchar_t* name, const wchar_t* fontName, const wchar_t* text) {
        ResourceParams params;
        params.AddParam(L"name", name);
        params.AddParam(L"font", fontName);
        params.AddParam(L"string", text);
        TextBoxMaker maker;
        return maker.Make(&params, nullptr);
    }
};

TEST_F(TextBoxMakerTest, NamedFontAndText) {
    // Ownership passes to the loader, which unloads it in TearDown.
    BitMapFont* loaded = MakeTestFont(&texture, U"ab").release();
    ResourceLoader::Instance()->AddResource(loaded);
    ResourceLoader::Instance()->AddResource(new FakeTexture("tex", 8, 8));
    // The font only has "a" and "b", but the text is stored exactly as given.
    std::unique_ptr<IResource> made(Make(L"title", L"test", L"日本語"));
    TextBoxResource* r = dynamic_cast<TextBoxResource*>(made.get());
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->GetName(), "title");
    EXPECT_EQ(r->GetFont(), loaded);
    EXPECT_STREQ(r->GetText().c_str(), L"日本語");
    std::unique_ptr<IResource> empty(Make(L"blank", L"test", L""));
    EXPECT_NE(empty, nullptr);

    // The maker refuses an empty name, an empty font name, a font the loader lacks, and a resource
    // that is not a font.
    EXPECT_EQ(std::unique_ptr<IResource>(Make(L"", L"test", L"x")), nullptr);
    EXPECT_EQ(std::unique_ptr<IResource>(Make(L"n", L"", L"x")), nullptr);
    EXPECT_EQ(std::unique_ptr<IResource>(Make(L"n", L"missing", L"x")), nullptr);
    EXPECT_EQ(std::unique_ptr<IResource>(Make(L"n", L"tex", L"x")), nullptr) << "a texture is no font";
}

TEST_F(TextBoxTest, FontOriginShiftsThePenAndTheAnchor) {
    fontfile::Font data = MakeTestFontData(U"A");
    data.originX = 3;
    data.originY = 4;
    // The ascent is truncated to 10, so the baseline is 50 + 4 + 10 = 64.
    data.ascent = 10.75f;
    std::vector<uint8_t> file = fontfile::Write(data);
    BitMapFont shifted("shifted", &texture);
    ASSERT_TRUE(shifted.LoadFromMemory(file.data(), static_cast<i32>(file.size())));
    box.SetVertexBuffer(&vb);
    box.SetFont(&shifted);
    box.SetBounds(100, 50, 200, 100);
    box.SetAlignment(TEXTALIGN_LEFT | TEXTALIGN_TOP);
    box.SetText(L"A");
    box.Draw(nullptr);
    Vtx tl, br;
    Corners(0, tl, br);
    // Baseline y + originY + trunc(ascent) = 64; pen x + originX = 103.
    EXPECT_FLOAT_EQ(tl.x, 104);
    EXPECT_FLOAT_EQ(tl.y, 54);
    // Scale 2 about the anchor (x + originX, y + originY).
    box.SetScale(2);
    box.Draw(nullptr);
    Corners(0, tl, br);
    EXPECT_FLOAT_EQ(tl.x, 103 + 2 * 1);
    EXPECT_FLOAT_EQ(tl.y, 54 + 2 * 0);
}
