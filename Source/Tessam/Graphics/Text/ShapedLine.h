// ShapedLine: a line of text laid out as its readers read it, for a bitmap font whose characters
// it lacks are drawn from the installed faces. The line is put in order by the bidirectional
// algorithm (a Hebrew or Arabic name right to left, Latin and digits in it left to right); the
// characters the font lacks (with a letter of the font that carries a mark it lacks, and the
// spaces and joiners between them) are shaped over the installed faces, the rest keep the
// font's own glyphs. A line cut short for its room loses its logical end, and "…" stands where
// that end would be read (at the left of a right-to-left line).
// Depends on: BitMapFont, FallbackGlyphs, the platform's bidirectional order.
#pragma once

#include "Tessam/Graphics/Text/BitMapFont.h"

#include <vector>

// One glyph of a laid-out line, in drawing order (left to right).
struct PlacedGlyph {
    const Glyph* glyph = nullptr;    // null: nothing drawn (a space)
    const Glyph* outline = nullptr;  // drawn before every glyph of the line; null for the font's own
    f32 x = 0.0f;                    // the pen, from the line's start
    f32 y = 0.0f;                    // offset down from the baseline
    i32 index = 0;                   // the first character it draws, in the line
    i32 face = -1;                   // the installed face it comes from; -1: the font's own
    u32 id = 0;                      // its index in that face (the character for the font's own)
};

struct ShapedLayout {
    std::vector<PlacedGlyph> glyphs;
    f32 width = 0.0f;
    bool pending =
        false;  // the installed faces were not listed yet: nothing laid out, lay it out again later
};

// True when the line has a visible character the font does not hold, or an invisible format
// character, which takes no room here (and the font draws such characters from the installed
// faces).
bool LineNeedsShaping(const BitMapFont* font, const wchar_t* chars, i32 count);
// The line laid out with spacing after every glyph of the font's own and after every shaped run.
// While the installed faces are not listed, nothing of it is laid out (pending): a name is drawn
// whole or not yet.
void ShapeLine(BitMapFont* font, f32 spacing, const wchar_t* chars, i32 count, ShapedLayout* out);
// The same, cut at its logical end with "…" to fit within width (kept whole where it fits).
void ShapeLineToFit(BitMapFont* font, f32 spacing, const wchar_t* chars, i32 count, f32 width,
                    ShapedLayout* out);
