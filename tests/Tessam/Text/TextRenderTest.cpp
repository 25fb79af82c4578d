// Headless drawing: text boxes go through the renderer and the real GL device, and the
// frame is read back.
#include "GraphicsFixture.h"
#include "TextTestSupport.h"

#include "Tessam/Graphics/Text/TextBox.h"

namespace {

class TextRenderTest : public GraphicsTest {
protected:
    void TearDown() override {
        box.SetVertexBuffer(nullptr);  // its regions go before the device deletes the buffer
        GraphicsTest::TearDown();
    }

    // The test font with every glyph covering the whole of a white texture, and a top-left
    // text box set in it.
    TextBox& WhiteTextBox(const std::u32string& characters, const wchar_t* text) {
        fontfile::Font data = MakeTestFontData(characters);
        for (fontfile::Glyph& g : data.glyphs) {
            g.uv[0] = g.uv[1] = 0;
            g.uv[2] = g.uv[3] = 1;
        }
        std::vector<uint8_t> file = fontfile::Write(data);
        font = std::make_unique<BitMapFont>("render", SolidTexture(255, 255, 255, 255));
        EXPECT_TRUE(font->LoadFromMemory(file.data(), static_cast<i32>(file.size())));
        box.SetVertexBuffer(vb);
        box.SetFont(font.get());
        box.SetBounds(0, 0, 64, 64);
        box.SetAlignment(TEXTALIGN_LEFT | TEXTALIGN_TOP);
        box.SetText(text);
        return box;
    }

    std::unique_ptr<BitMapFont> font;
    TextBox box;
};

const Rgb kBlack = {0, 0, 0};

}  // namespace

TEST_F(TextRenderTest, TextBoxGlyphsLandWhereLaidOut) {
    WhiteTextBox(U"AB ", L"AB A");
    ClearScreen(0, 0, 0);
    box.Draw(renderer);
    renderer->Flush();
    ASSERT_EQ(box.GetGlyphQuadCount(), 3);
    // Glyphs are 8 x 12 at (1, -10) from pens 0, 10 and 30 on baseline 10.
    ExpectNear(Pixel(5, 5), {255, 255, 255});
    ExpectNear(Pixel(15, 10), {255, 255, 255});
    ExpectNear(Pixel(35, 2), {255, 255, 255});
    ExpectNear(Pixel(10, 5), kBlack);  // between two glyphs
    ExpectNear(Pixel(25, 5), kBlack);  // the space
    ExpectNear(Pixel(5, 20), kBlack);  // below the line

    // Modulating preset: the text colour shows; centred, the block moves.
    box.SetShader(19);
    box.SetTextColor(0xFF00FF00);
    box.SetAlignment(TEXTALIGN_CENTER | TEXTALIGN_MIDDLE);
    box.SetText(L"A");
    ClearScreen(0, 0, 0);
    box.Draw(renderer);
    renderer->Flush();
    // Pen at 27, baseline trunc((64 - 10) / 2) + 10 = 37: the glyph covers (28..36, 27..39).
    ExpectNear(Pixel(32, 33), {0, 255, 0});
    ExpectNear(Pixel(5, 5), kBlack);
    ExpectNear(Pixel(32, 45), kBlack);
}

TEST_F(TextRenderTest, FailedFontDrawsNothing) {
    BitMapFont refused("refused", SolidTexture(255, 255, 255, 255));  // never loaded
    box.SetVertexBuffer(vb);
    box.SetFont(&refused);
    box.SetBounds(0, 0, 64, 64);
    box.SetText(L"日本語");
    ClearScreen(0, 0, 0);
    box.Draw(renderer);
    renderer->Flush();
    EXPECT_EQ(box.GetGlyphQuadCount(), 0);
    ExpectNear(Pixel(32, 32), kBlack);
}

TEST_F(TextRenderTest, SelectionUnderTheGlyphsInSubmissionOrder) {
    WhiteTextBox(U"abcd", L"abcd");
    box.SetSelection(1, 3);
    ClearScreen(0, 0, 0);
    box.Draw(renderer);
    std::vector<i32> shaders;
    const LinkedList<RenderBatch>& batches = renderer->GetBatches();
    for (i32 i = batches.GetHead(); i != -1; i = batches.Next(i))
        shaders.push_back(batches[i].shader);
    // Selection first (flat), then the glyphs, the selected ones through preset 8.
    EXPECT_EQ(shaders, std::vector<i32>({10, 25, 8, 25}));
    renderer->Flush();
    // Inside the selection, right of the glyph box (pen 10 .. 20, glyph 11 .. 19), below its bottom.
    ExpectNear(Pixel(19, 11), {0x44 * 0xBB / 255, 0x44 * 0xBB / 255, 0xAA * 0xBB / 255}, 4);
    ExpectNear(Pixel(15, 5), {255, 255, 255});
    ExpectNear(Pixel(5, 12), kBlack);  // below the unselected glyph
}
