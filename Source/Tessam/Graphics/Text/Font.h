// Font: the abstract font that text layout and text boxes use; BitMapFont is the one
// implementation. Glyph codes are unsigned 16-bit: every character of the Basic
// Multilingual Plane (Japanese included) can have a glyph, nothing beyond it can.
// Depends on: the resource model, ITexture.
#pragma once

#include "Tessam/Resources/Resource.h"
#include "Tessam/Types.h"

class ITexture;

// The font's line metrics (16 words).
struct FontMetrics {
    i32 sizeA;     // at least 1 in a loaded font; not read
    i32 sizeB;     // at least 1; an eighth of it is a text box's caret width
    i32 reserved;  // -1
    f32 ascent;    // top of a line to its baseline
    f32 descent;   // bottom of the line box (negative below the baseline)
    f32 lineAdvance;
    f32 charSpacing;  // after every character but a text's last
    f32 lineSpacing;  // between lines
    f32 originX, originY;
    f32 underlineOffset;
    f32 underlineThickness;
    f32 justifyThreshold;  // a line is stretched only from this fraction of the box width
    f32 unused[3];
};

// One character's image and placement.
struct Glyph {
    ITexture* texture;  // null marks the empty glyph
    i32 code;           // 0..65535
    f32 uv[4];          // uMin, vMin, uMax, vMax
    f32 box[4];         // width, height, xOffset, yOffset (top-left relative to the pen)
    f32 metrics[4];     // [2] is the advance
    i32 flag;
    i32 extra;

    bool IsEmpty() const { return texture == nullptr && code == 0; }
    f32 GetAdvance() const { return metrics[2]; }
};

// key: (first << 16) | second for a pair, first << 16 for first-then-anything, second alone
// for anything-then-second.
struct KerningPair {
    u32 key;
    f32 amount;
};

class Font : public IResource {
public:
    explicit Font(const char* name) : IResource(name) {}
    ~Font() override {}

    virtual void SetSpacing(f32 charSpacing, f32 lineSpacing) = 0;
    virtual void SetCharSpacing(f32 spacing) = 0;
    virtual void SetLineSpacing(f32 spacing) = 0;
    virtual const FontMetrics* GetMetrics() const = 0;
    virtual f32 GetKerning(u32 first, u32 second) const = 0;
    // Null when the font has no glyphs at all (a refused data file).
    virtual const Glyph* GetGlyph(u32 character) const = 0;
};

// True for a missing glyph: null or the empty glyph.
inline bool IsMissingGlyph(const Glyph* g) {
    return !g || g->IsEmpty();
}
