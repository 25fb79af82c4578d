// Shared by the text tests (implementation).
#include "TextTestSupport.h"

#include "Tessam/Graphics/Graphics.h"

#include <cstring>

// Each character gets the next cell of a 16 × 16 grid in the order given. For example, cell 17 has
// uv (1/16, 1/16) to (2/16, 2/16). Because of % 16, cell 256 wraps back to (0, 0).
fontfile::Font MakeTestFontData(const std::u32string& characters) {
    fontfile::Font f;
    f.sizeA = 16;
    f.sizeB = 16;
    f.ascent = 10;
    f.descent = -3;
    f.lineAdvance = 14;
    f.underlineOffset = -2;
    f.underlineThickness = 1;
    f.justifyThreshold = 0.5f;
    int cell = 0;
    for (char32_t c : characters) {
        fontfile::Glyph g;
        g.code = static_cast<uint16_t>(c);
        // The cell index is also stored in extra.
        g.extra = cell;
        float u = (cell % 16) / 16.0f, v = (cell / 16 % 16) / 16.0f;
        g.uv[0] = u;
        g.uv[1] = v;
        g.uv[2] = u + 1 / 16.0f;
        g.uv[3] = v + 1 / 16.0f;
        g.box[0] = 8;
        g.box[1] = 12;
        g.box[2] = 1;
        g.box[3] = -10;
        // This is the 10-pixel advance that the layout tests count on.
        g.metrics[2] = 10;
        f.glyphs.push_back(g);
        ++cell;
    }
    return f;
}

std::vector<uint8_t> MakeTestFontFile(const std::u32string& characters) {
    return fontfile::Write(MakeTestFontData(characters));
}

std::unique_ptr<BitMapFont> MakeTestFont(ITexture* texture, const std::u32string& characters) {
    std::vector<uint8_t> file = MakeTestFontFile(characters);
    auto font = std::make_unique<BitMapFont>("test", texture);
    font->LoadFromMemory(file.data(), static_cast<i32>(file.size()));
    return font;
}

// é is left out on purpose, so the tests can use it as a character with no glyph. The Japanese and
// Korean characters cover the line-break cases.
std::u32string DefaultTestCharacters() {
    std::u32string s;
    for (char32_t c = 32; c < 127; ++c)
        s += c;
    s += U"\t\u3000\u2026";
    s += U"日本語のテキストですこんにちは世界、。「」ぁゃッー（）！？";
    s += U"한국어입니다\uFFBE\uFFA1\uFFA4";
    return s;
}
