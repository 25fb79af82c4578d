// Fuzz target: the .psg reader, then layout and measuring with whatever it made.
#include "TextTestSupport.h"

#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/Text/BitMapFont.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Graphics/Text/TextFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs over 1 MiB are skipped.
    if (size > (1u << 20))
        return 0;
    FakeTexture texture("fuzz", 512, 256);
    BitMapFont font("fuzz", &texture);
    // The load result is ignored on purpose: every later call must cope with a refused, empty or
    // partly read font.
    font.LoadFromMemory(data, static_cast<i32>(size));
    // The region starts at the odd offset (3, 5) inside a 512 by 256 texture.
    font.SetTextureRegion(3, 5, 256, 128);
    TextFormat format;
    format.SetFont(&font);
    format.SetBounds(0, 0, 40, 100);
    format.SetAlignment(TEXTALIGN_WORDWRAP);
    format.SetText(L"Hello, world! 日本語の「テキスト」、です。 \x1F600 end");
    // The codes cover 0, 'A', a 16-bit code, the top 16-bit code and the first code above 16 bits.
    // GetGlyph can return null here, so only non-null glyphs are measured.
    for (u32 c : {0u, 65u, 0x3042u, 0xFFFFu, 0x10000u}) {
        const Glyph* g = font.GetGlyph(c);
        if (g)
            (void)format.GetAdvanceX(g);
        (void)font.GetKerning(c, 65);
    }

    MemoryVertexBuffer vb(512);
    TextBox box;
    box.SetVertexBuffer(&vb);
    box.SetFont(&font);
    box.SetBounds(0, 0, 50, 60);
    // The input size's parity picks between the word-wrap and justify paths, so both get fuzzed.
    box.SetAlignment(size % 2 ? (TEXTALIGN_WORDWRAP | TEXTALIGN_CENTER | TEXTALIGN_MIDDLE)
                              : (TEXTALIGN_JUSTIFY | TEXTALIGN_BOTTOM));
    box.SetEllipsis(true);
    box.SetUnderline(true, 2, 5);
    box.SetSelection(1, 6);
    box.SetCaret(true);
    box.SetScale(1.5f);
    box.SetText(L"Hi, 日本語「テキスト」。 and\nmore\u2029words");
    box.Draw(nullptr);
    Array<Vector<float, 3>> positions;
    box.GetCharacterPositions(positions);
    (void)box.MeasureText(L"...");
    (void)box.GetTextWidth();
    (void)box.GetTextHeight();
    return 0;
}
