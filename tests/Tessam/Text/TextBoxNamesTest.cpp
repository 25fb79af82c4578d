// Text boxes drawing names from an outside account as a list row draws them: clipped to the row,
// cut to what the room shows, and taking from the shared vertex stream only what they draw.
#include "HostileNames.h"
#include "TextTestSupport.h"

#include "Platform/Text/GlyphRasterizer.h"
#include "Tessam/Graphics/Text/TextBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace {

// A row as the friends page lays one out: 80 high about its centre, the name's box from its
// top, the row reaching left of the box and past its right.
constexpr i32 kRoom = 300;
constexpr i32 kClipX = -60, kClipY = -40, kClipW = 420, kClipH = 80;
constexpr f32 kAtX = 100, kAtY = 200;

class NameRows : public ::testing::Test {
protected:
    void SetUp() override {
        while (!plat::GlyphRasterizer_Ready())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        font = MakeTestFont(&texture, DefaultTestCharacters());
        font->EnableFallback(12, 1);
    }

    void Name(TextBox& box, const std::wstring& text) {
        box.SetVertexBuffer(&vb);
        box.SetFont(font.get());
        box.SetAlignment(TEXTALIGN_LEFT | TEXTALIGN_TOP);
        box.SetBounds(4, -40, kRoom, 56);
        box.SetEllipsis(true);
        box.SetClipRect(true, kClipX, kClipY, kClipW, kClipH);
        box.SetPosition(Vector<float, 3>(kAtX, kAtY, 0));
        box.SetText(text.c_str());
    }

    void Plain(TextBox& box, const wchar_t* text, i32 y) {
        box.SetVertexBuffer(&vb);
        box.SetFont(font.get());
        box.SetAlignment(TEXTALIGN_LEFT | TEXTALIGN_TOP);
        box.SetBounds(0, y, 200, 20);
        box.SetText(text);
    }

    FakeTexture texture{"t", 256, 256};
    std::unique_ptr<BitMapFont> font;
    MemoryVertexBuffer vb{8192};
};

// Every hostile name drawn as a row's name: each corner a number inside the row, the region it
// took no larger than its quads, a handful of quads where a row shows a few dozen characters
// (the line's characters and its dots, each at most an outline and a fill, and a few marks).
TEST_F(NameRows, HostileNamesStayInTheirRowAndTakeWhatTheyDraw) {
    for (const HostileName& name : HostileNames()) {
        SCOPED_TRACE(name.what);
        vb.ResetStream();
        TextBox box;
        Name(box, name.text);
        box.Draw(nullptr);
        const i32 quads = box.GetGlyphQuadCount();
        EXPECT_GT(quads, 0) << "nothing of the name is drawn";
        EXPECT_LE(quads, 2 * (kRoom / 10 + 4) * 3) << "more quads than the row can show";
        EXPECT_EQ(box.GetGlyphMap().count, 4 * quads) << "vertices taken beyond those drawn";
        for (i32 v = 0; v < 4 * quads; ++v) {
            const Vtx p = ReadVertex(box.GetGlyphMap(), v);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << v;
            EXPECT_GE(p.x, kAtX + kClipX) << v;
            EXPECT_LE(p.x, kAtX + kClipX + kClipW) << v;
            EXPECT_GE(p.y, kAtY + kClipY) << v;
            EXPECT_LE(p.y, kAtY + kClipY + kClipH) << v;
        }
    }
}

// A page of ten rows of each hostile name on one 8,192-vertex stream, then a button's label:
// every rank, score and the label get all their quads, whatever the names took.
TEST_F(NameRows, NamesLeaveTheStreamToTheBoxesAfterThem) {
    for (const HostileName& name : HostileNames()) {
        SCOPED_TRACE(name.what);
        vb.ResetStream();
        TextBox names[10], ranks[10], scores[10], label;
        for (i32 i = 0; i < 10; ++i) {
            Plain(ranks[i], L"123.", 0);
            Name(names[i], name.text);
            Plain(scores[i], L"1,234,567", 30);
            ranks[i].Draw(nullptr);
            names[i].Draw(nullptr);
            scores[i].Draw(nullptr);
        }
        Plain(label, L"Invite friends", 0);
        label.Draw(nullptr);
        for (i32 i = 0; i < 10; ++i) {
            EXPECT_EQ(ranks[i].GetGlyphQuadCount(), 4) << "row " << i;
            EXPECT_EQ(scores[i].GetGlyphQuadCount(), 9) << "row " << i;
        }
        EXPECT_EQ(label.GetGlyphQuadCount(), 13);
    }
}

// A name cut short before it is laid out draws what the whole name drew: its start, then the
// dots where the room ends.
TEST_F(NameRows, ANameCutBeforeLayoutKeepsItsStartAndItsDots) {
    const std::wstring shorter(40, L'a'), longer(1500, L'a');
    TextBox a, b;
    Name(a, shorter);
    Name(b, longer);
    a.Draw(nullptr);
    b.Draw(nullptr);
    // 10 pixels a character: 27 letters and "..." fill the 300 of the room.
    ASSERT_EQ(a.GetGlyphQuadCount(), 30);
    ASSERT_EQ(b.GetGlyphQuadCount(), a.GetGlyphQuadCount());
    const Glyph* dot = font->GetGlyph('.');
    for (i32 v = 0; v < 4 * a.GetGlyphQuadCount(); ++v) {
        const Vtx p = ReadVertex(a.GetGlyphMap(), v), q = ReadVertex(b.GetGlyphMap(), v);
        EXPECT_EQ(p.x, q.x) << v;
        EXPECT_EQ(p.y, q.y) << v;
        EXPECT_EQ(p.u, q.u) << v;
    }
    EXPECT_FLOAT_EQ(ReadVertex(b.GetGlyphMap(), 4 * 29).u, dot->uv[0]);
    EXPECT_FLOAT_EQ(ReadVertex(b.GetGlyphMap(), 0).u, font->GetGlyph('a')->uv[0]);
}

// A letter keeps a handful of the marks stacked on it; a name of such letters is cut by the
// number of its letters, not of its marks.
TEST_F(NameRows, StackedMarksAreCappedPerLetter) {
    struct Case {
        std::wstring text;
        i32 mostQuads;
    } cases[] = {
        // The letter (the font's own), each kept mark an outline and a fill.
        {L"Z" + Repeat(L"\u0301", 200), 1 + 2 * TextBox::kMaxMarksPerCharacter},
        {L"Z" + Repeat(L"\u0301", 3), 1 + 2 * 3},
        // Marks alone, more of them than are ever looked at: the kept ones, then the dots.
        {Repeat(L"\u0301", 500), 2 * TextBox::kMaxMarksPerCharacter + 3},
    };
    for (const Case& c : cases) {
        TextBox box;
        Name(box, c.text);
        box.SetClipRect(false, 0, 0, 0, 0);
        box.Draw(nullptr);
        EXPECT_GT(box.GetGlyphQuadCount(), 0) << c.text.size();
        EXPECT_LE(box.GetGlyphQuadCount(), c.mostQuads) << c.text.size();
    }
}

// The clip rectangle cuts glyph quads and their texture coordinates alike, after the scale,
// and leaves out quads wholly outside it.
TEST_F(NameRows, ClipCutsQuadsAndTheirTextureCoordinates) {
    struct Case {
        i32 x, y, w, h;
        f32 scale;
        i32 quads;
        f32 left, right, top, bottom;  // of the first quad drawn
        f32 uFrom, uTo;                // fractions of the glyph's own u span
    } cases[] = {
        // 'a' spans 1..9 and 'b' 11..19 across, -10..2 down from the top of the box's first line.
        {-100, -100, 400, 400, 1.0f, 2, 1, 9, 0, 12, 0, 1},
        {5, -100, 10, 400, 1.0f, 2, 5, 9, 0, 12, 0.5f, 1},
        {0, 6, 100, 100, 1.0f, 2, 1, 9, 6, 12, 0, 1},
        {12, -100, 100, 400, 1.0f, 1, 12, 19, 0, 12, -1, -1},
        {200, 0, 10, 10, 1.0f, 0, 0, 0, 0, 0, 0, 0},
        // Twice the size about the top-left: 'a' spans 2..18, cut at 10.
        {10, -100, 100, 400, 2.0f, 2, 10, 18, 0, 24, 0.5f, 1},
    };
    const Glyph* a = font->GetGlyph('a');
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " x" << c.scale);
        TextBox box;
        Plain(box, L"ab", 0);
        box.SetBounds(0, 0, 200, 20);
        box.SetScale(c.scale);
        box.SetClipRect(true, c.x, c.y, c.w, c.h);
        box.Draw(nullptr);
        ASSERT_EQ(box.GetGlyphQuadCount(), c.quads);
        if (c.quads == 0)
            continue;
        const Vtx tl = ReadVertex(box.GetGlyphMap(), 0), br = ReadVertex(box.GetGlyphMap(), 3);
        EXPECT_FLOAT_EQ(tl.x, c.left);
        EXPECT_FLOAT_EQ(br.x, c.right);
        EXPECT_FLOAT_EQ(tl.y, c.top);
        EXPECT_FLOAT_EQ(br.y, c.bottom);
        if (c.uFrom >= 0) {
            const f32 span = a->uv[2] - a->uv[0];
            EXPECT_FLOAT_EQ(tl.u, a->uv[0] + c.uFrom * span);
            EXPECT_FLOAT_EQ(br.u, a->uv[0] + c.uTo * span);
        }
    }
}

}  // namespace

// A glyph drawn from the installed faces is coverage on its page: each preset that takes the
// texture's colour draws it through a coverage preset, its outline in the outline colour and its
// fill white, times the text colour where the preset multiplies by it; a preset that takes the
// colour from the vertices keeps itself and the text colour.
TEST_F(NameRows, GlyphsFromTheFacesTakeTheirColourFromTheVertices) {
    const u32 text = 0x80FF40, outline = 0x1B1530, white = 0xFFFFFF;
    const u32 outlineTimesText = 0x0D150C;  // each channel of the outline times the text's, truncated
    const struct {
        i32 shader;
        i32 drawnWith;
        u32 outlineRgb, fillRgb;
    } cases[] = {
        {25, 30, outline, white}, {1, 30, outline, white},
        {29, 30, outline, white}, {19, 30, outlineTimesText, text},
        {2, 31, outline, white},  {22, 31, outlineTimesText, text},
        {8, 8, text, text},       {10, 10, text, text},
    };
    auto rgbOf = [](const VertexBufferMap& map, i32 quad) {
        const Vtx v = ReadVertex(map, 4 * quad);
        return (u32(v.r) << 16) | (u32(v.g) << 8) | u32(v.b);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shader);
        vb.ResetStream();
        TextBox box;
        Plain(box, L"\x6F22", 0);  // a kanji the font lacks
        box.SetShader(c.shader);
        box.SetTextColor(0xFF000000u | text);
        box.Draw(nullptr);
        ASSERT_EQ(box.GetGlyphQuadCount(), 2) << "the kanji is not drawn as an outline and a fill";
        EXPECT_EQ(box.GetGlyphQuadShader(0), c.drawnWith);
        EXPECT_EQ(box.GetGlyphQuadShader(1), c.drawnWith);
        EXPECT_EQ(rgbOf(box.GetGlyphMap(), 0), c.outlineRgb) << "the outline's colour";
        EXPECT_EQ(rgbOf(box.GetGlyphMap(), 1), c.fillRgb) << "the fill's colour";
    }
}
