// The installed faces are listed by fontconfig on a thread of its own: until it has answered, a
// character gets a pending glyph that is not kept and a name is laid out again later, and once
// it has, the same character is drawn. Look-ups from several threads while the fonts are
// forgotten and listed again stay consistent (this file runs under ThreadSanitizer).
#include "../../Support/GlyphFacesSeam.h"
#include "TextTestSupport.h"

#include "Platform/Text/GlyphRasterizer.h"
#include "Tessam/Graphics/Text/FallbackGlyphs.h"
#include "Tessam/Graphics/Text/ShapedLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

void WaitForFaces() {
    while (!plat::GlyphRasterizer_Ready())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A listing that has not answered until the test says so.
std::atomic<bool> gListed{false};
bool ShapeOnceListed(const u32* text, i32 count, bool rightToLeft, i32 pixelHeight,
                     std::vector<plat::ShapedGlyph>* out) {
    out->clear();
    return gListed.load() && plat::GlyphRasterizer_Shape(text, count, rightToLeft, pixelHeight, out);
}
bool Render(i32 face, u32 glyph, i32 pixelHeight, plat::RasterGlyph* out) {
    return plat::GlyphRasterizer_RenderGlyph(face, glyph, pixelHeight, out);
}
bool ReadyOnceListed() {
    return gListed.load() && plat::GlyphRasterizer_Ready();
}

TEST(GlyphListing, ANameInAScriptNotReadyIsDrawnOnceItIs) {
    WaitForFaces();
    gListed = false;
    const FallbackGlyphs::Source source{ShapeOnceListed, Render, ReadyOnceListed};
    FallbackGlyphs glyphs(30, 2, &source);
    const Glyph* pending = glyphs.Get(0x82B1);
    ASSERT_NE(pending, nullptr);
    EXPECT_FALSE(IsMissingGlyph(pending)) << "a pending character would be dropped from its line";
    EXPECT_EQ(pending->texture, nullptr) << "a pending character draws something";
    EXPECT_EQ(glyphs.GetGlyphCount(), 0) << "a pending character was kept";

    gListed = true;
    const Glyph* drawn = glyphs.Get(0x82B1);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->code, 0x82B1) << "the character is not drawn once the faces are listed";
    EXPECT_NE(drawn->texture, nullptr);
    EXPECT_EQ(glyphs.GetGlyphCount(), 1);
}

TEST(GlyphListing, ALineLaidOutBeforeTheFacesAreListedSaysSo) {
    WaitForFaces();
    FakeTexture texture{"t", 256, 256};
    auto font = MakeTestFont(&texture, U"AB ");
    font->EnableFallback(30, 2);
    ShapedLayout layout;
    ShapeLine(font.get(), 0.0f, L"AB דוד", 6, &layout);
    EXPECT_FALSE(layout.pending);
    ASSERT_EQ(layout.glyphs.size(), 6u);

    // Forgotten, the faces are listed again on their thread: the line is pending (its Latin
    // still laid out) until they are, then whole again.
    glyph_seam::ListFacesAgain();
    ShapeLine(font.get(), 0.0f, L"AB דוד", 6, &layout);
    if (layout.pending) {  // (the listing may already have answered)
        EXPECT_LT(layout.glyphs.size(), 6u);
    }
    WaitForFaces();
    ShapeLine(font.get(), 0.0f, L"AB דוד", 6, &layout);
    EXPECT_FALSE(layout.pending);
    EXPECT_EQ(layout.glyphs.size(), 6u);
}

// Threads laying out names while the fonts are forgotten and listed again: no race, and once
// listed every thread's glyph of a character is the one glyph made for it.
TEST(GlyphListing, LookUpsFromSeveralThreadsWhileTheFontsAreListedAgain) {
    WaitForFaces();
    FallbackGlyphs glyphs(24, 2);
    const u32 codes[] = {0x82B1, 0xD55C, 0x5D3, 0x645, 0x416, 0x3042};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            std::vector<plat::ShapedGlyph> shaped;
            for (int round = 0; !stop.load(); ++round) {
                const u32 code = codes[(round + t) % 6];
                glyphs.Get(code);
                glyphs.Shape(&code, 1, false, &shaped);
                plat::GlyphRasterizer_Ready();
            }
        });
    for (int i = 0; i < 20; ++i) {
        glyph_seam::ListFacesAgain();
        plat::GlyphRasterizer_StartListing();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    WaitForFaces();
    stop = true;
    for (std::thread& t : threads)
        t.join();
    for (u32 code : codes) {
        const Glyph* g = glyphs.Get(code);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->code, static_cast<i32>(code)) << std::hex << code;
        EXPECT_EQ(glyphs.Get(code), g) << "a character has two glyphs";
    }
}

}  // namespace
