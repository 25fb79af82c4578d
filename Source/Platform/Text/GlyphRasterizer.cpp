// Glyph images drawn with FreeType from the faces fontconfig finds (implementation).
#include "GlyphRasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <memory>
#include <mutex>

namespace plat {

namespace {

// The families of the faces the game installs, asked for first; the generic family after them
// brings in whatever else the system has.
const char* const kFamilies[] = {"DejaVu Sans", "IPAPGothic", "WenQuanYi Micro Hei", "sans-serif"};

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

// A face fontconfig offers: its file and the characters it covers, opened when first needed.
struct Candidate {
    std::string file;
    int index = 0;
    FcCharSet* charset = nullptr;  // our own copy
    bool tried = false;
    FT_Face face = nullptr;
    FT_StreamRec stream = {};
};

struct Faces {
    std::mutex lock;
    bool listed = false;
    std::unique_ptr<Candidate[]> candidates;
    int count = 0;
    FT_Library library = nullptr;
    bool libraryTried = false;

    // The faces in the order they are asked: the game's three, then fontconfig's choice for a
    // bold sans, each face only when it covers a character the ones before it do not. Asked
    // once: reading the configuration takes longer than drawing a page of glyphs, and the list
    // (names and character sets) is small, while the configuration is not.
    void List() {
        listed = true;
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config)
            return;
        FcPattern* pattern = FcPatternCreate();
        for (const char* family : kFamilies)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultMatch;
        FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
        if (sorted) {
            candidates = std::make_unique<Candidate[]>(static_cast<size_t>(sorted->nfont));
            for (int i = 0; i < sorted->nfont; ++i) {
                FcPattern* font = sorted->fonts[i];
                FcChar8* file = nullptr;
                FcCharSet* charset = nullptr;
                FcBool outline = FcFalse;
                if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
                    FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch ||
                    (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline))
                    continue;  // a bitmap face is drawn at its own sizes only
                Candidate& c = candidates[static_cast<size_t>(count++)];
                c.file = reinterpret_cast<const char*>(file);
                if (FcPatternGetInteger(font, FC_INDEX, 0, &c.index) != FcResultMatch)
                    c.index = 0;
                c.charset = FcCharSetCreate();
                FcCharSetMerge(c.charset, charset, nullptr);
            }
            FcFontSetDestroy(sorted);
        }
        FcConfigDestroy(config);
    }

    bool OpenFace(Candidate& c) {
        FILE* file = std::fopen(c.file.c_str(), "rb");
        if (!file)
            return false;
        std::setvbuf(file, nullptr, _IOFBF, 4096);
        std::fseek(file, 0, SEEK_END);
        c.stream.size = static_cast<unsigned long>(std::ftell(file));
        c.stream.descriptor.pointer = file;
        c.stream.read = ReadFace;
        c.stream.close = CloseFace;
        FT_Open_Args args = {};
        args.flags = FT_OPEN_STREAM;
        args.stream = &c.stream;
        if (FT_Open_Face(library, &args, c.index, &c.face) != 0) {
            c.face = nullptr;  // FreeType closed the stream
            return false;
        }
        return true;
    }

    // The first face that covers the character, opened on first use; one that cannot be opened
    // is passed over.
    FT_Face FaceFor(uint32_t code) {
        if (!listed)
            List();
        if (!libraryTried) {
            libraryTried = true;
            if (FT_Init_FreeType(&library) != 0)
                library = nullptr;
        }
        if (!library)
            return nullptr;
        for (int i = 0; i < count; ++i) {
            Candidate& c = candidates[static_cast<size_t>(i)];
            if (!FcCharSetHasChar(c.charset, code))
                continue;
            if (!c.tried) {
                c.tried = true;
                OpenFace(c);
            }
            if (c.face && FT_Get_Char_Index(c.face, code) != 0)
                return c.face;
        }
        return nullptr;
    }

    void Close() {
        for (int i = 0; i < count; ++i) {
            Candidate& c = candidates[static_cast<size_t>(i)];
            if (c.face)
                FT_Done_Face(c.face);  // closes its stream
            c.face = nullptr;
            c.tried = false;
        }
        if (library)
            FT_Done_FreeType(library);
        library = nullptr;
        libraryTried = false;
    }

    void Forget() {
        Close();
        for (int i = 0; i < count; ++i)
            FcCharSetDestroy(candidates[static_cast<size_t>(i)].charset);
        candidates.reset();
        count = 0;
        listed = false;
    }

    ~Faces() { Forget(); }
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

std::string GlyphRasterizer_FamilyOf(uint32_t code) {
    Faces& faces = SharedFaces();
    std::lock_guard<std::mutex> guard(faces.lock);
    FT_Face face = faces.FaceFor(code);
    return face && face->family_name ? face->family_name : "";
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
    // The game's text is bold: a regular face's strokes are thickened to match (a combining
    // mark, which does not advance, stays so).
    if (!(face->style_flags & FT_STYLE_FLAG_BOLD) && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        const FT_Pos strength = pixelHeight * 64 / 20;
        FT_Outline_Embolden(&slot->outline, strength);
        if (slot->advance.x != 0)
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

void GlyphRasterizer_ForgetFonts() {
    Faces& faces = SharedFaces();
    std::lock_guard<std::mutex> guard(faces.lock);
    faces.Forget();
}

}  // namespace plat
