// FallbackGlyphs: the glyphs of a bitmap font for the characters it does not hold, drawn on
// first use from the installed faces (the platform's glyph rasterizer) in the font's style:
// white with a dark outline, at the font's size. A name is then shown in the script it is
// written in; a character that no face has, or whose glyph could not be drawn, is shown as the
// replacement character (U+FFFD, or a hollow box where even that cannot be drawn), never
// dropped. A combining mark keeps its zero advance: it is drawn over the letter before it.
// Text is shaped over the installed faces (joining forms, ligatures, marks placed by the font),
// and a glyph is made once per face and glyph index: the same image serves a character alone
// and every shaped text that uses it. A glyph has two images, its dark outline and its white
// fill: a line draws every outline before any fill, so joined letters and marks over their
// letters are not cut by their neighbours' outlines.
// Until the installed faces are listed (fontconfig answers on a thread of its own), a character
// gets a pending glyph that draws nothing and is not kept: it is drawn once they are there.
// The faces are opened for a new character and closed after it, unless a Batch is alive: a
// page lays out its names inside one, so the faces are opened once for all of them.
// The glyphs are packed side by side into shared page textures (a page is one texture for
// dozens of glyphs, so a line of them draws as one batch), made once and kept until the font
// goes, so the glyph pointers text boxes hold stay valid. At most kMaxGlyphs are made;
// characters past that get the replacement glyph. A page holds coverage only, one byte a pixel
// (a quarter of the memory of colour): the text box draws a fill in white and an outline in
// kOutlineColor through the coverage presets. Pages are made and written by the "texture" maker
// registered with the resource loader; without one (tests) a page is a CPU surface of format A8.
// Depends on: Font, Surface, TextureMaker, ResourceLoader, the platform's glyph rasterizer.
#pragma once

#include "Tessam/Graphics/Text/Font.h"

#include <mutex>
#include <unordered_map>
#include <vector>

class ITexture;
class Surface;

namespace plat {
struct RasterGlyph;
struct ShapedGlyph;
}  // namespace plat

class FallbackGlyphs {
public:
    // Where the glyphs' images come from: the platform's rasterizer unless a test gives its own.
    struct Source {
        // Shapes a run of one direction; false while the faces are not listed yet.
        bool (*shape)(const u32* text, i32 count, bool rightToLeft, i32 pixelHeight,
                      std::vector<plat::ShapedGlyph>* out);
        bool (*render)(i32 face, u32 glyph, i32 pixelHeight, plat::RasterGlyph* out);
        // True once the faces are listed (with faces or without).
        bool (*ready)();
    };

    // A drawn glyph: the white fill, and the dark outline drawn under it (null for the font's
    // own glyphs and for a glyph with no image).
    struct Layers {
        const Glyph* fill = nullptr;
        const Glyph* outline = nullptr;
    };

    // While one lives (on any thread), the faces stay open between new characters; the last
    // one to end closes them. An open face holds its character maps, so a batch spans the
    // layout of a page's names, not the page's life.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

    static constexpr i32 kMaxGlyphs = 512;
    // The outline's colour (the bitmap fonts' own), as a text box's colours are given: 0xRRGGBB.
    static constexpr u32 kOutlineColor = 0x1B1530;
    static constexpr u32 kReplacement = 0xFFFD;
    // A page's sides; a glyph larger than that gets a page of its own size.
    static constexpr i32 kPageSize = 256;

    // Glyphs pixelHeight pixels to the em with an outline of outline pixels.
    FallbackGlyphs(i32 pixelHeight, i32 outline, const Source* source = nullptr);
    ~FallbackGlyphs();

    // The glyph of a visible character alone (its fill; OutlineOf gives its outline); null for
    // whitespace, control and line characters (which take no glyph). Its advance is the one it
    // takes alone, outline included. Safe from any thread; a texture is made on the calling
    // thread.
    const Glyph* Get(u32 code);
    // Whitespace, controls, the line and paragraph separators and the invisible format
    // characters.
    static bool TakesNoGlyph(u32 c);
    // The invisible format characters: the bidirectional embeddings, overrides and isolates and
    // their ends, the direction marks, the zero-width space, the joiners, the word joiner and
    // the invisible operators, the soft hyphen, the byte order mark, the tags. They take no
    // glyph and no room, though a joiner still joins or parts the letters on either side.
    static bool IsInvisibleFormat(u32 c);
    // The outline under a glyph Get or GetShaped gave; null for any other glyph.
    static const Glyph* OutlineOf(const Glyph* fill);
    // Whether the glyph's image is coverage on a page of these glyphs (a fill or an outline made
    // here), and whether it is an outline (drawn in kOutlineColor; a fill is drawn white).
    static bool IsCoverage(const Glyph* g);
    static bool IsOutline(const Glyph* g);
    // Shapes a run of one direction at this size; false while the faces are not listed yet.
    bool Shape(const u32* text, i32 count, bool rightToLeft, std::vector<plat::ShapedGlyph>* out);
    // The images of a glyph of shaped text (face -1: the replacement glyph); none (fill null)
    // while its source says the faces are not listed.
    Layers GetShaped(i32 face, u32 glyph);
    i32 GetOutline() const { return m_outline; }

    i32 GetPixelHeight() const { return m_pixelHeight; }
    i32 GetGlyphCount() const;
    i32 GetPageCount() const;
    // Bytes of pixels held by the glyphs' pages.
    i64 GetPixelBytes() const;

    FallbackGlyphs(const FallbackGlyphs&) = delete;
    FallbackGlyphs& operator=(const FallbackGlyphs&) = delete;

private:
    // A shared texture filled in rows of glyphs, left to right, top to bottom.
    struct Page {
        ITexture* texture = nullptr;
        Surface* surface = nullptr;  // the texture itself when there is no maker
        i32 width = 0, height = 0;
        i32 x = 0, y = 0, rowHeight = 0;  // where the next glyph goes; the tallest in its row
    };
    // Room for a w x h image: the page and its top-left corner; null when no page could be made.
    Page* Place(i32 w, i32 h, i32* x, i32* y);
    struct Layered;
    // Under the lock: the glyph of a face, made on first use (the replacement past the bound or
    // where it fails); null while its source says the faces are not listed.
    Layered* Find(i32 face, u32 glyph, u32 code);
    // The glyph's images; null when it could not be drawn.
    Layered* Make(i32 face, u32 glyph, u32 code);
    // The replacement glyph, made on first use.
    Layered* Replacement();
    Layered* MakeBox(u32 code);
    Layered* FromCoverage(u32 code, const u8* coverage, i32 width, i32 height, i32 left, i32 top,
                          i32 advance);
    // One image on a page: the glyph's box and uvs set; false when no page could take it.
    bool PutImage(Glyph* g, const u8* image, i32 w, i32 h, i32 left, i32 top);

    i32 m_pixelHeight;
    i32 m_outline;
    Source m_source;
    mutable std::mutex m_lock;
    std::unordered_map<u32, Layered*> m_glyphs;      // by character, for Get
    std::unordered_map<u64, Layered*> m_faceGlyphs;  // by face and glyph index
    std::vector<Glyph*> m_owned;                     // the outlines
    std::vector<Layered*> m_layered;                 // the glyphs with their fills
    i32 m_made = 0;                                  // glyphs made (an outline and its fill are one)
    Glyph m_pending;                                 // what a character gets until the faces are listed
    std::vector<Page> m_pages;
    i64 m_pixelBytes = 0;
};
