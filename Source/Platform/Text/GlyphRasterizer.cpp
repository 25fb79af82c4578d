// Glyph images drawn with FreeType from the installed faces (implementation).
#include "GlyphRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <mutex>

namespace plat {

namespace {

const char* const kFaces[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
};
constexpr int kFaceCount = static_cast<int>(sizeof(kFaces) / sizeof(kFaces[0]));

struct Faces {
    std::mutex lock;
    bool opened = false;
    FT_Library library = nullptr;
    FT_Face faces[kFaceCount] = {};

    // Opened on first use; a face that is missing is skipped.
    void Open() {
        if (opened)
            return;
        opened = true;
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return;
        }
        for (int i = 0; i < kFaceCount; ++i)
            if (FT_New_Face(library, kFaces[i], 0, &faces[i]) != 0)
                faces[i] = nullptr;
    }

    FT_Face FaceFor(uint32_t code) {
        Open();
        for (FT_Face face : faces)
            if (face && FT_Get_Char_Index(face, code) != 0)
                return face;
        return nullptr;
    }

    ~Faces() {
        for (FT_Face face : faces)
            if (face)
                FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

Faces& SharedFaces() {
    static Faces faces;
    return faces;
}

}  // namespace

bool GlyphRasterizer_Has(uint32_t code) {
    Faces& faces = SharedFaces();
    std::lock_guard<std::mutex> guard(faces.lock);
    return faces.FaceFor(code) != nullptr;
}

bool GlyphRasterizer_Render(uint32_t code, int pixelHeight, RasterGlyph* out) {
    if (!out || pixelHeight < 1 || pixelHeight > 512)
        return false;
    Faces& faces = SharedFaces();
    std::lock_guard<std::mutex> guard(faces.lock);
    FT_Face face = faces.FaceFor(code);
    if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0 ||
        FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    // The game's text is bold: a regular face's strokes are thickened to match.
    if (!(face->style_flags & FT_STYLE_FLAG_BOLD) && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        const FT_Pos strength = pixelHeight * 64 / 20;
        FT_Outline_Embolden(&slot->outline, strength);
        slot->advance.x += strength;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0)
        return false;
    RasterGlyph glyph;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height));
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
            glyph.coverage[static_cast<size_t>(y * glyph.width + x)] = bitmap.buffer[y * bitmap.pitch + x];
    *out = std::move(glyph);
    return true;
}

}  // namespace plat
