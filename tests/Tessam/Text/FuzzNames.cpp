// Fuzz target: a friend's name as an outside account may send it (UTF-8, any bytes), laid out in
// reading order and shaped over the installed faces, cut to a few widths, and drawn as a friends
// row draws it (cut with "...", clipped to its row). Aborts on a glyph that stands for no
// character of the text, a position that is not a finite number, a cut name wider than its room,
// a quad outside the row, or a draw that takes more of the vertex stream than it draws.
#include "TextTestSupport.h"

#include "Platform/Text/GlyphRasterizer.h"
#include "Tessam/Graphics/Text/ShapedLine.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Unicode.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_names: %s\n", what);
        std::abort();
    }
}

struct Fonts {
    FakeTexture texture{"fuzz", 256, 256};
    std::unique_ptr<BitMapFont> font;
    MemoryVertexBuffer vb{8192};
    Fonts() {
        while (!plat::GlyphRasterizer_Ready())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        font = MakeTestFont(&texture, DefaultTestCharacters());
        font->EnableFallback(38, 3);
    }
};

// Every glyph stands for a character of the text (the cut's "…" for the one after its end), at
// a finite place.
void CheckLayout(const ShapedLayout& line, i32 count) {
    Check(std::isfinite(line.width) && line.width >= 0.0f, "a line's width is not a finite size");
    for (const PlacedGlyph& g : line.glyphs) {
        Check(g.index >= 0 && g.index <= count, "a glyph stands for no character of the text");
        Check(std::isfinite(g.x) && std::isfinite(g.y), "a glyph's place is not finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    static Fonts fonts;
    BitMapFont* font = fonts.font.get();
    // Decoded as the social bridge decodes a name: every character a Unicode scalar value (what
    // is not stands as U+FFFD here), a zero byte ending it.
    std::vector<wchar_t> name(size + 1, 0);
    i32 consumed = 0, produced = 0;
    DecodeUtf8(data, static_cast<i32>(size), name.data(), static_cast<i32>(name.size() * sizeof(wchar_t)),
               &consumed, &produced);
    const i32 count = produced / static_cast<i32>(sizeof(wchar_t));
    name.resize(static_cast<size_t>(count));
    for (wchar_t& c : name) {
        const u32 v = static_cast<u32>(c);
        if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            c = 0xFFFD;
    }
    name.push_back(0);

    FallbackGlyphs::Batch faces;
    ShapedLayout whole, cut;
    ShapeLine(font, 0.0f, name.data(), count, &whole);
    CheckLayout(whole, count);
    for (f32 room : {0.0f, 9.0f, 60.0f, 250.0f}) {
        ShapeLineToFit(font, 0.0f, name.data(), count, room, &cut);
        CheckLayout(cut, count);
        if (cut.pending || cut.width <= room)
            continue;
        // Wider than its room only where nothing but "…" is left.
        for (const PlacedGlyph& g : cut.glyphs)
            Check(g.index == cut.glyphs.front().index, "a cut name is wider than its room");
    }

    // As a friends row: the name's box in a row 80 high, the row wider than the box.
    constexpr i32 kRowLeft = -120, kRowTop = -40, kRowWidth = 600, kRowHeight = 80;
    constexpr f32 kAtX = 300, kAtY = 500;
    for (i32 room : {0, 37, 300}) {
        fonts.vb.ResetStream();
        TextBox box;
        box.SetVertexBuffer(&fonts.vb);
        box.SetFont(font);
        box.SetAlignment(TEXTALIGN_LEFT | TEXTALIGN_TOP);
        box.SetBounds(4, kRowTop, room, kRowHeight - 24);
        box.SetEllipsis(true);
        box.SetPixelSnap(false);
        box.SetClipRect(true, kRowLeft, kRowTop, kRowWidth, kRowHeight);
        box.SetPosition(Vector<float, 3>(kAtX, kAtY, 0));
        box.SetText(name.data());
        box.Draw(nullptr);
        const i32 quads = box.GetGlyphQuadCount();
        Check(quads == 0 || box.GetGlyphMap().count == 4 * quads, "a draw took vertices it did not draw");
        for (i32 v = 0; v < 4 * quads; ++v) {
            const Vtx p = ReadVertex(box.GetGlyphMap(), v);
            Check(std::isfinite(p.x) && std::isfinite(p.y), "a drawn corner is not finite");
            Check(p.x >= kAtX + kRowLeft && p.x <= kAtX + kRowLeft + kRowWidth && p.y >= kAtY + kRowTop &&
                      p.y <= kAtY + kRowTop + kRowHeight,
                  "a glyph of the name is drawn outside its row");
        }
    }
    return 0;
}
