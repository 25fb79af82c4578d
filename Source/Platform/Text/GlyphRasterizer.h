// Glyphs drawn at run time from the installed fonts, for the characters the game's bitmap fonts
// do not hold (a friend's name in any script). The faces are found as desktop programs find
// them, through fontconfig: the faces that cover the character, the three the game installs
// first where present (DejaVu Sans Bold for Latin, Greek, Cyrillic, Hebrew and Arabic, IPA P
// Gothic for kana and kanji, WenQuanYi Micro Hei for hangul and Chinese), then the others in
// fontconfig's order. Text is shaped with HarfBuzz over those faces (joining forms, ligatures,
// conjuncts, marks placed by the font's own tables) and glyphs are drawn by their index in the
// face with FreeType.
// Fontconfig is asked once, on a thread of its own (with a cold cache it can take seconds): until
// it has answered, Ready() is false and the look-ups find no face; nothing waits for it. The
// faces are opened for the text that needs them.
// FreeType, HarfBuzz and fontconfig stay behind this interface.
// Thread-safe: one lock around the faces, never held while fontconfig reads its configuration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// One glyph's coverage (0..255 a pixel, rows top to bottom) and its placement.
struct RasterGlyph {
    int width = 0;
    int height = 0;
    int left = 0;     // pen to the image's left edge, pixels
    int top = 0;      // baseline up to the image's top row, pixels
    int advance = 0;  // the face's own pen step alone, pixels (none for a mark)
    std::vector<uint8_t> coverage;
};

// A glyph of shaped text, in the order it is drawn (left to right).
struct ShapedGlyph {
    int face = -1;         // the face (GlyphRasterizer_FaceInfo); -1 where no face has the character
    uint32_t glyph = 0;    // the glyph's index in its face
    int cluster = 0;       // the index in the text of the first character it draws
    float advance = 0.0f;  // pen step, pixels
    float x = 0.0f;        // offset right of the pen, pixels
    float y = 0.0f;        // offset up from the baseline, pixels
};

// Where a face comes from.
struct FaceInfo {
    std::string file;
    int index = 0;  // the face's index in its file (a collection holds several)
    std::string family;
};

// Starts asking fontconfig for the faces, on a thread of its own (once; the next calls do
// nothing). The look-ups below start it too.
void GlyphRasterizer_StartListing();
// True once fontconfig has answered (with faces or without); never waits.
bool GlyphRasterizer_Ready();
// Shapes count characters of one direction (a run of the bidirectional algorithm), each with the
// first face that has it (a mark, a joiner or a space with the character before it), at
// pixelHeight pixels to the em. The glyphs go to out in drawing order, left to right. False (out
// empty) while the faces are not listed yet.
bool GlyphRasterizer_Shape(const uint32_t* text, int count, bool rightToLeft, int pixelHeight,
                           std::vector<ShapedGlyph>* out);
// The glyph drawn pixelHeight pixels to the em (a regular face's strokes thickened to the game's
// bold); false (out untouched) when it could not be drawn.
bool GlyphRasterizer_RenderGlyph(int face, uint32_t glyph, int pixelHeight, RasterGlyph* out);
// False for a face that is not listed.
bool GlyphRasterizer_FaceInfo(int face, FaceInfo* out);
// Closes the faces and FreeType with them; the next look-up opens them again. For once the
// glyphs at hand are made: an open face holds its tables (character maps of thousands of
// entries for kanji and hangul) for as long as it stays open.
void GlyphRasterizer_CloseFaces();

}  // namespace plat
