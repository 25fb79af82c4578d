// Glyph images drawn at run time from the installed fonts, for characters the game's bitmap
// fonts do not hold (a friend's name in any script). The faces are found as desktop programs
// find them, through fontconfig: the faces that cover the character, the three the game installs
// first where present (DejaVu Sans Bold for Latin, Greek and Cyrillic, IPA P Gothic for kana
// and kanji, WenQuanYi Micro Hei for hangul and Chinese), then the others in fontconfig's
// order. Fontconfig is asked once; the faces are opened for the characters that need them.
// FreeType and fontconfig stay behind this interface.
// Thread-safe: one lock around the faces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// One character's coverage (0..255 a pixel, rows top to bottom) and its placement.
struct RasterGlyph {
    int width = 0;
    int height = 0;
    int left = 0;     // pen to the image's left edge, pixels
    int top = 0;      // baseline up to the image's top row, pixels
    int advance = 0;  // pen step, pixels (none for a combining mark)
    std::vector<uint8_t> coverage;
};

// True when one of the faces has the character.
bool GlyphRasterizer_Has(uint32_t code);
// The character drawn pixelHeight pixels to the em by the first face that has it; false (out
// untouched) when none has it or no face could be opened.
bool GlyphRasterizer_Render(uint32_t code, int pixelHeight, RasterGlyph* out);
// The family name of the face that draws the character; empty when none has it.
std::string GlyphRasterizer_FamilyOf(uint32_t code);
// Closes the faces and FreeType with them; the next look-up opens them again. For once the
// glyphs at hand are made: an open face holds its tables (character maps of thousands of
// entries for kanji and hangul) for as long as it stays open.
void GlyphRasterizer_CloseFaces();
// Closes the faces and forgets which there are: the next look-up asks fontconfig again (which
// is otherwise asked once), after the fonts installed or the configuration changed.
void GlyphRasterizer_ForgetFonts();

}  // namespace plat
