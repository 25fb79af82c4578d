// What each hostile name costs as a friends row draws it: a text box set up as a row's name (cut
// with "...", clipped to its 80-pixel row, the fallback glyphs at the names' 38 pixels) gets the
// name and draws it; prints, for every name of the tests' table, the processor time of that
// first draw (the name laid out, shaped and cut), of a second draw, the glyph quads drawn, the
// vertices taken from the stream and the quads with a corner outside the row.
// Run: build-*/bench/text/bench_names   (not run by ctest; a headless run that prints figures)
#include "HostileNames.h"
#include "Platform/Text/GlyphRasterizer.h"
#include "TextTestSupport.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Platform.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

constexpr i32 kRoom = 600, kRowTop = -40, kRowHeight = 80;

// Quads of the last draw with a corner above or below the row.
i32 QuadsOutsideTheRow(const TextBox& box) {
    i32 outside = 0;
    for (i32 k = 0; k < box.GetGlyphQuadCount(); ++k) {
        bool out = false;
        for (i32 v = 0; v < 4; ++v) {
            const Vtx p = ReadVertex(box.GetGlyphMap(), 4 * k + v);
            out = out || !(p.y >= kRowTop && p.y <= kRowTop + kRowHeight);
        }
        outside += out ? 1 : 0;
    }
    return outside;
}

}  // namespace

int main() {
    Memory_SetGamePolicy();
    while (!plat::GlyphRasterizer_Ready())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    FakeTexture texture{"t", 256, 256};
    std::unique_ptr<BitMapFont> font = MakeTestFont(&texture, DefaultTestCharacters());
    font->EnableFallback(38, 3);
    MemoryVertexBuffer vb{1 << 20};
    std::printf("%-44s %10s %10s %7s %9s %8s\n", "name", "first ms", "again ms", "quads", "vertices",
                "outside");
    for (const HostileName& name : HostileNames()) {
        vb.ResetStream();
        TextBox box;
        box.SetVertexBuffer(&vb);
        box.SetFont(font.get());
        box.SetAlignment(TEXTALIGN_LEFT | TEXTALIGN_TOP);
        box.SetBounds(4, kRowTop, kRoom, kRowHeight - 24);
        box.SetEllipsis(true);
        box.SetClipRect(true, -200, kRowTop, kRoom + 400, kRowHeight);
        const double start = CpuMs();
        {
            FallbackGlyphs::Batch names;
            box.SetText(name.text.c_str());
            box.Draw(nullptr);
        }
        const double first = CpuMs() - start;
        const double again = CpuMs();
        box.Draw(nullptr);
        const double second = CpuMs() - again;
        std::printf("%-44s %10.2f %10.2f %7d %9d %8d\n", name.what, first, second, box.GetGlyphQuadCount(),
                    box.GetGlyphMap().count, QuadsOutsideTheRow(box));
    }
    return 0;
}
