// Glyph images drawn with FreeType from the installed faces (implementation).
#include "GlyphRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <mutex>

namespace plat {

namespace {

const char* const kFaces[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
};
constexpr int kFaceCount = static_cast<int>(sizeof(kFaces) / sizeof(kFaces[0]));

// A face's file is read through a stream of our own rather than mapped whole: the faces are
// large (megabytes of kanji and hangul) and a name needs a few glyphs of them, and every page of
// a mapping the look-ups touch (with the kernel's read-ahead around it) would count as the
// game's memory.
unsigned long ReadFace(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    FILE* file = static_cast<FILE*>(stream->descriptor.pointer);
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        return count == 0 ? 1 : 0;  // a seek (count 0) reports failure with a non-zero result
    return count == 0 ? 0 : static_cast<unsigned long>(std::fread(buffer, 1, count, file));
}

void CloseFace(FT_Stream stream) {
    std::fclose(static_cast<FILE*>(stream->descriptor.pointer));
}

struct Faces {
    std::mutex lock;
    bool opened = false;
    FT_Library library = nullptr;
    FT_Face faces[kFaceCount] = {};
    FT_StreamRec streams[kFaceCount] = {};
    bool tried[kFaceCount] = {};

    bool OpenFace(int i) {
        FILE* file = std::fopen(kFaces[i], "rb");
        if (!file)
            return false;
        std::setvbuf(file, nullptr, _IOFBF, 4096);
        std::fseek(file, 0, SEEK_END);
        FT_StreamRec& stream = streams[i];
        stream.size = static_cast<unsigned long>(std::ftell(file));
        stream.descriptor.pointer = file;
        stream.read = ReadFace;
        stream.close = CloseFace;
        FT_Open_Args args = {};
        args.flags = FT_OPEN_STREAM;
        args.stream = &stream;
        if (FT_Open_Face(library, &args, 0, &faces[i]) != 0) {
            faces[i] = nullptr;  // FreeType closed the stream
            return false;
        }
        return true;
    }

    // Each face is opened when a character is first looked for past the faces before it; a
    // face that is missing is skipped.
    FT_Face FaceFor(uint32_t code) {
        if (!opened) {
            opened = true;
            if (FT_Init_FreeType(&library) != 0)
                library = nullptr;
        }
        if (!library)
            return nullptr;
        for (int i = 0; i < kFaceCount; ++i) {
            if (!tried[i]) {
                tried[i] = true;
                OpenFace(i);
            }
            if (faces[i] && FT_Get_Char_Index(faces[i], code) != 0)
                return faces[i];
        }
        return nullptr;
    }

    void Close() {
        for (int i = 0; i < kFaceCount; ++i) {
            if (faces[i])
                FT_Done_Face(faces[i]);  // closes its stream
            faces[i] = nullptr;
            tried[i] = false;
        }
        if (library)
            FT_Done_FreeType(library);
        library = nullptr;
        opened = false;
    }

    ~Faces() { Close(); }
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

void GlyphRasterizer_CloseFaces() {
    Faces& faces = SharedFaces();
    std::lock_guard<std::mutex> guard(faces.lock);
    faces.Close();
}

}  // namespace plat
