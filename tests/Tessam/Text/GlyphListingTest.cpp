// The installed faces are listed by fontconfig on a thread of its own: until it has answered, a
// character gets a pending glyph that is not kept and a name is laid out again later, and once
// it has, the same character is drawn. Look-ups from several threads while the faces are
// listed again (through the tests' own seam) stay consistent (this file runs under ThreadSanitizer).
#include "../../Support/GlyphFacesSeam.h"
#include "../../Support/TempFolder.h"
#include "TextTestSupport.h"

#include "Platform/Text/GlyphRasterizer.h"
#include "Tessam/Graphics/Text/FallbackGlyphs.h"
#include "Tessam/Graphics/Text/ShapedLine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Faces listed again under a fontconfig configuration that is a pipe: fontconfig's listing waits
// on it until the test writes the configuration (the system's fonts), so the test lays out
// text while the listing is under way, for certain.
class HeldListing {
public:
    HeldListing() : m_folder(MakeTempDir("held-listing")) {
        m_pipe = std::filesystem::path(m_folder) / "fonts.conf";
        EXPECT_EQ(mkfifo(m_pipe.c_str(), 0600), 0);
        WaitForFaces();  // no listing reads the environment while it changes
        const char* before = getenv("FONTCONFIG_FILE");
        m_before = before ? before : "";
        m_had = before != nullptr;
        setenv("FONTCONFIG_FILE", m_pipe.c_str(), 1);
        glyph_seam::ListFacesAgain();
        plat::GlyphRasterizer_StartListing();
    }
    // Lets the listing read its configuration (opening the pipe waits for it to be read) and
    // waits for its answer.
    void Release() {
        std::ofstream(m_pipe) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                              << "<fontconfig><dir>/usr/share/fonts</dir>"
                              << "<cachedir>/var/cache/fontconfig</cachedir></fontconfig>\n";
        WaitForFaces();
        if (m_had)
            setenv("FONTCONFIG_FILE", m_before.c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
    }
    ~HeldListing() { RemoveTree(m_folder); }

private:
    std::string m_folder;
    std::filesystem::path m_pipe;
    std::string m_before;
    bool m_had = false;
};

// A name is drawn whole or not yet: while the faces are listed nothing of it is laid out, not
// even its hyphen, which the font holds; once they are, all of it.
TEST(GlyphListing, ANameIsLaidOutWholeOrNotYet) {
    FakeTexture texture{"t", 256, 256};
    auto font = MakeTestFont(&texture, U"AB -");
    font->EnableFallback(30, 2);
    const std::u32string names[] = {U"אברהם בן-דוד", U"AB 花子", U"B-דוד"};
    HeldListing held;
    for (const std::u32string& name : names) {
        SCOPED_TRACE("name " + std::to_string(&name - names));
        const wchar_t* text = reinterpret_cast<const wchar_t*>(name.data());
        const i32 count = static_cast<i32>(name.size());
        EXPECT_TRUE(LineNeedsShaping(font.get(), text, count));
        ShapedLayout layout;
        ShapeLine(font.get(), 0.0f, text, count, &layout);
        EXPECT_TRUE(layout.pending);
        EXPECT_TRUE(layout.glyphs.empty()) << "a part of the name is laid out before the rest";
        EXPECT_EQ(layout.width, 0.0f);
        ShapeLineToFit(font.get(), 0.0f, text, count, 20.0f, &layout);
        EXPECT_TRUE(layout.pending);
        EXPECT_TRUE(layout.glyphs.empty()) << "a part of the cut name is laid out before the rest";
    }
    held.Release();
    for (const std::u32string& name : names) {
        SCOPED_TRACE("name " + std::to_string(&name - names));
        ShapedLayout layout;
        ShapeLine(font.get(), 0.0f, reinterpret_cast<const wchar_t*>(name.data()),
                  static_cast<i32>(name.size()), &layout);
        EXPECT_FALSE(layout.pending);
        // Every character is drawn (no mark or ligature among them: a glyph each).
        std::vector<bool> drawn(name.size());
        for (const PlacedGlyph& g : layout.glyphs)
            drawn[static_cast<size_t>(g.index)] = true;
        for (size_t i = 0; i < name.size(); ++i)
            EXPECT_TRUE(drawn[i] || name[i] == U' ') << "character " << i << " is missing";
        EXPECT_GT(layout.width, 30.0f);
    }
}

// Threads laying out names while the faces are listed again: no race, and once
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
