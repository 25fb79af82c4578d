// Shared by the text tests (and the game's, which measure real text): a font data file built
// with the font tool's writer, over the in-memory texture and vertex buffer of the graphics
// tests.
#pragma once

#include "../Graphics/MemoryGraphics.h"
#include "FontFile.h"
#include "Tessam/Graphics/Text/BitMapFont.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A monospaced test font: every listed character advances 10 pixels and has an 8 x 12 box
// at (1, -10) from the pen; ascent 10, descent -3, line advance 14; uvs cover cells of a
// 16 x 16 grid. Characters not listed have no glyph.
fontfile::Font MakeTestFontData(const std::u32string& characters);
std::vector<uint8_t> MakeTestFontFile(const std::u32string& characters);
std::unique_ptr<BitMapFont> MakeTestFont(ITexture* texture, const std::u32string& characters);
// Printable ASCII, the ideographic space and a few dozen Japanese and Korean characters.
std::u32string DefaultTestCharacters();
