// FontFile (implementation).
#include "FontFile.h"

#include <cstring>

namespace fontfile {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutI32(std::vector<uint8_t>& out, int32_t v) {
    PutU32(out, static_cast<uint32_t>(v));
}

// Copies the float's four bytes into an integer with memcpy, then writes that integer
// little-endian like any other u32.
void PutF32(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}

uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

float GetF32(const uint8_t* p) {
    uint32_t v = GetU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace

// The reserve matches the exact final size. The header is magic, sizeA, sizeB, glyph count and a
// zero word (20 bytes), then ten floats (40 bytes), giving kHeaderSize 60. Glyphs and the kerning
// table follow.
std::vector<uint8_t> Write(const Font& font) {
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + font.glyphs.size() * kGlyphSize + 4 + font.kerning.size() * 8);
    PutU32(out, 0x31475350);  // "PSG1"; the reader skips this word
    PutI32(out, font.sizeA);
    PutI32(out, font.sizeB);
    PutI32(out, static_cast<int32_t>(font.glyphs.size()));
    // This word sits at offset 16; Read never looks at it and starts the floats at offset 20.
    PutU32(out, 0);
    PutF32(out, font.ascent);
    PutF32(out, font.descent);
    PutF32(out, font.lineAdvance);
    PutF32(out, font.charSpacing);
    PutF32(out, font.lineSpacing);
    PutF32(out, font.originX);
    PutF32(out, font.originY);
    PutF32(out, font.underlineOffset);
    PutF32(out, font.underlineThickness);
    PutF32(out, font.justifyThreshold);
    for (const Glyph& g : font.glyphs) {
        // The code takes two little-endian bytes, padded with two zeros, so extra lands at offset
        // 4, uv at 8, box at 24 and metrics at 40. That gives 8 + 48 = 56 bytes, matching
        // kGlyphSize.
        out.push_back(static_cast<uint8_t>(g.code));
        out.push_back(static_cast<uint8_t>(g.code >> 8));
        out.push_back(0);
        out.push_back(0);
        PutI32(out, g.extra);
        for (float f : g.uv)
            PutF32(out, f);
        for (float f : g.box)
            PutF32(out, f);
        for (float f : g.metrics)
            PutF32(out, f);
    }
    PutU32(out, static_cast<uint32_t>(font.kerning.size()));
    for (const Kerning& k : font.kerning) {
        PutU32(out, k.key);
        PutF32(out, k.amount);
    }
    return out;
}

// If the header check fails, font is left untouched. Any later failure returns false with font
// partly filled, because font is reset before parsing.
bool Read(const std::vector<uint8_t>& data, Font& font, std::string* error) {
    auto fail = [error](const char* what) {
        if (error)
            *error = what;
        return false;
    };
    if (data.size() < kHeaderSize)
        return fail("shorter than its header");
    const uint8_t* p = data.data();
    font = Font();
    font.sizeA = static_cast<int32_t>(GetU32(p + 4));
    font.sizeB = static_cast<int32_t>(GetU32(p + 8));
    int32_t count = static_cast<int32_t>(GetU32(p + 12));
    if (font.sizeA < 1 || font.sizeB < 1)
        return fail("size fields below 1");
    // The count is checked against the bytes left after the header, widened to 64 bits so a huge
    // count cannot overflow. For example, 172 bytes with count 2 needs 112 bytes, which fits
    // exactly.
    if (count < 0 || static_cast<uint64_t>(count) * kGlyphSize > data.size() - kHeaderSize)
        return fail("glyph count larger than the data");
    float* fields[] = {&font.ascent,          &font.descent,         &font.lineAdvance,
                       &font.charSpacing,     &font.lineSpacing,     &font.originX,
                       &font.originY,         &font.underlineOffset, &font.underlineThickness,
                       &font.justifyThreshold};
    for (int i = 0; i < 10; ++i)
        *fields[i] = GetF32(p + 20 + 4 * i);
    size_t at = kHeaderSize;
    font.glyphs.resize(static_cast<size_t>(count));
    for (Glyph& g : font.glyphs) {
        const uint8_t* r = p + at;
        // Only bytes 0 and 1 form the code; the two padding bytes are ignored.
        g.code = static_cast<uint16_t>(r[0] | (r[1] << 8));
        g.extra = static_cast<int32_t>(GetU32(r + 4));
        for (int i = 0; i < 4; ++i) {
            g.uv[i] = GetF32(r + 8 + 4 * i);
            g.box[i] = GetF32(r + 24 + 4 * i);
            g.metrics[i] = GetF32(r + 40 + 4 * i);
        }
        at += kGlyphSize;
    }
    // This subtraction cannot wrap, because the glyph check above keeps at within data.size().
    if (data.size() - at < 4)
        return fail("no kerning table");
    uint32_t pairs = GetU32(p + at);
    at += 4;
    if (static_cast<uint64_t>(pairs) * 8 > data.size() - at)
        return fail("kerning count larger than the data");
    font.kerning.resize(pairs);
    for (Kerning& k : font.kerning) {
        k.key = GetU32(p + at);
        k.amount = GetF32(p + at + 4);
        at += 8;
    }
    // The file must end exactly after the last kerning pair; any extra bytes make Read fail.
    if (at != data.size())
        return fail("trailing bytes after the kerning table");
    return true;
}

}  // namespace fontfile
