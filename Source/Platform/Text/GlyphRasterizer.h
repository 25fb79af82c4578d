// Glyph images drawn at run time from the fonts the game installs, for characters its bitmap
// fonts do not hold (a friend's name in any script). The faces are tried in a fixed order:
// DejaVu Sans Bold (Latin, Greek, Cyrillic and more), IPA Gothic (kana and kanji), WenQuanYi
// Micro Hei (hangul and Chinese). FreeType stays behind this interface.
// Thread-safe: one lock around the faces.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

// One character's coverage (0..255 a pixel, rows top to bottom) and its placement.
struct RasterGlyph {
    int width = 0;
    int height = 0;
    int left = 0;     // pen to the image's left edge, pixels
    int top = 0;      // baseline up to the image's top row, pixels
    int advance = 0;  // pen step, pixels
    std::vector<uint8_t> coverage;
};

// True when one of the faces has the character.
bool GlyphRasterizer_Has(uint32_t code);
// The character drawn pixelHeight pixels to the em by the first face that has it; false (out
// untouched) when none has it or no face could be opened.
bool GlyphRasterizer_Render(uint32_t code, int pixelHeight, RasterGlyph* out);
// Closes the faces and FreeType with them; the next look-up opens them again. For once the
// glyphs at hand are made: an open face holds its tables (character maps of thousands of
// entries for kanji and hangul) for as long as it stays open.
void GlyphRasterizer_CloseFaces();

}  // namespace plat
