// FontFile: the bitmap font's glyph data file (.psg) as the game's font loader reads it.
// Little-endian: a 60-byte header, 56-byte glyph records, then a kerning table
// (u32 count, count x {u32 key, f32 amount}). Shared by the font tool and the asset tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontfile {

struct Glyph {
    uint16_t code = 0;
    int32_t extra = 0;
    float uv[4] = {0, 0, 0, 0};       // uMin, vMin, uMax, vMax
    float box[4] = {0, 0, 0, 0};      // width, height, xOffset, yOffset (y grows downwards)
    float metrics[4] = {0, 0, 0, 0};  // [2] is the advance
};

struct Kerning {
    uint32_t key = 0;  // (first << 16) | second
    float amount = 0;
};

struct Font {
    int32_t sizeA = 1;
    int32_t sizeB = 1;
    float ascent = 0;
    float descent = 0;
    float lineAdvance = 0;
    float charSpacing = 0;
    float lineSpacing = 0;
    float originX = 0;
    float originY = 0;
    float underlineOffset = 0;
    float underlineThickness = 1;
    float justifyThreshold = 0.75f;
    std::vector<Glyph> glyphs;
    std::vector<Kerning> kerning;
};

constexpr size_t kHeaderSize = 60;
constexpr size_t kGlyphSize = 56;

std::vector<uint8_t> Write(const Font& font);

// Strict reader: every count is checked against the data; false with a message otherwise.
bool Read(const std::vector<uint8_t>& data, Font& font, std::string* error);

}  // namespace fontfile
