// Headless drawing: text boxes go through the renderer and the real GL device, and the
// frame is read back.
#include "GraphicsFixture.h"
#include "TextTestSupport.h"

#include "Platform/Text/GlyphRasterizer.h"
#include "Tessam/Graphics/OpenGL/TextureMakerGL.h"
#include "Tessam/Graphics/Text/FallbackGlyphs.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <chrono>
#include <thread>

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

    // The presets of the renderer's batches, in order.
    std::vector<i32> BatchShaders() const {
        std::vector<i32> shaders;
        const LinkedList<RenderBatch>& batches = renderer->GetBatches();
        for (i32 i = batches.GetHead(); i != -1; i = batches.Next(i))
            shaders.push_back(batches[i].shader);
        return shaders;
    }

    std::unique_ptr<BitMapFont> font;
    TextBox box;
};

const Rgb kBlack = {0, 0, 0};

// The screen's pixels within tolerance of a colour.
template <class Pixels>
int CountNear(Pixels pixel, const Rgb& want, int tolerance) {
    int n = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const Rgb p = pixel(x, y);
            n += std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
                 std::abs(p.b - want.b) <= tolerance;
        }
    return n;
}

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
    // Selection first (flat), then the glyphs, the selected ones through preset 8.
    EXPECT_EQ(BatchShaders(), std::vector<i32>({10, 25, 8, 25}));
    renderer->Flush();
    // Inside the selection, right of the glyph box (pen 10 .. 20, glyph 11 .. 19), below its bottom.
    ExpectNear(Pixel(19, 11), {0x44 * 0xBB / 255, 0x44 * 0xBB / 255, 0xAA * 0xBB / 255}, 4);
    ExpectNear(Pixel(15, 5), {255, 255, 255});
    ExpectNear(Pixel(5, 12), kBlack);  // below the unselected glyph
}

// A character the font lacks is drawn from the installed faces onto a page of coverage, one byte
// a pixel: the text box gives its fill white and its outline the outline's dark colour, times the
// text colour under a modulating preset, over a grey that neither is.
TEST_F(TextRenderTest, GlyphsFromTheInstalledFacesDrawWhiteOverTheirDarkOutline) {
    static TextureMakerGL maker;
    ResourceLoader::Instance()->RegisterMaker("texture", &maker);
    while (!plat::GlyphRasterizer_Ready())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    WhiteTextBox(U"A", L"");
    font->EnableFallback(40, 3);
    box.SetText(L"\x6F22");  // a kanji
    const Glyph* fill = font->GetGlyph(0x6F22);
    const Glyph* outline = FallbackGlyphs::OutlineOf(fill);
    ASSERT_NE(outline, nullptr) << "no installed face drew the kanji";
    auto* page = dynamic_cast<TextureGL*>(fill->texture);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsCoverage()) << "the glyph's page holds colour";
    EXPECT_EQ(outline->texture, fill->texture);

    const Rgb outlineColour = {0x1B, 0x15, 0x30};
    const struct {
        const char* what;
        i32 shader;
        u32 textColour;
        Rgb fill, outline;
        std::vector<i32> presets;
    } cases[] = {
        {"the texture's own colour", 25, 0xFFFF0000, {255, 255, 255}, outlineColour, {30}},
        {"times the text colour", 19, 0xFF00FF00, {0, 255, 0}, {0, 0x15, 0}, {30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box.SetShader(c.shader);
        box.SetTextColor(c.textColour);
        ClearScreen(100, 100, 100);
        box.Draw(renderer);
        EXPECT_EQ(BatchShaders(), c.presets)
            << "the outline and the fill, on one page, go through the coverage preset as one batch";
        renderer->Flush();
        auto pixel = [this](int x, int y) { return Pixel(x, y); };
        EXPECT_GT(CountNear(pixel, c.fill, 6), 40) << "the fill is not drawn in its colour";
        EXPECT_GT(CountNear(pixel, c.outline, 6), 40) << "the outline is not drawn in its colour";
        EXPECT_GT(CountNear(pixel, {100, 100, 100}, 1), 400) << "the glyph covers the screen";
    }
}
