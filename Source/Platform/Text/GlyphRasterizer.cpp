// Text shaped with HarfBuzz and glyphs drawn with FreeType from the faces fontconfig finds
// (implementation).
#include "GlyphRasterizer.h"

#include "GlyphFaces.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>
// An instrumented build is told so differently by each compiler: gcc defines
// __SANITIZE_ADDRESS__, clang answers __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define GLYPHS_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define GLYPHS_LEAK_CHECKED 1
#endif
#endif
#if defined(GLYPHS_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <thread>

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

// Fontconfig's objects point into their own memory by offsets, which the leak checker of an
// instrumented build cannot follow: a configuration still being read when the game ends (it
// does not wait for the listing) would be reported as leaked, and so would the character sets
// kept. What fontconfig allocates while one of these lives is not checked; the game's own
// listing, candidates and strings are, as any other memory.
struct FontconfigsOwn {
#if defined(GLYPHS_LEAK_CHECKED)
    FontconfigsOwn() {
        __lsan_disable();
    }
    ~FontconfigsOwn() {
        __lsan_enable();
    }
#else
    FontconfigsOwn() = default;
#endif
    FontconfigsOwn(const FontconfigsOwn&) = delete;
    FontconfigsOwn& operator=(const FontconfigsOwn&) = delete;
};

}  // namespace

namespace glyph_faces {

// A face fontconfig offers: its file and the characters it covers, opened when first needed.
struct Candidate {
    std::string file;
    int index = 0;
    std::string family;
    FcCharSet* charset = nullptr;  // our own copy
    bool tried = false;
    FT_Face face = nullptr;
    FT_StreamRec stream = {};
    hb_font_t* shaper = nullptr;  // HarfBuzz's view of the open face

    ~Candidate() {
        if (charset)
            FcCharSetDestroy(charset);
    }
};

// What fontconfig answered: the faces in the order they are asked.
struct Listing {
    std::unique_ptr<Candidate[]> candidates;
    int count = 0;
};

// The game's three, then fontconfig's choice for a bold sans, each face only when it covers a
// character the ones before it do not. Reading the configuration (and, with a cold cache,
// scanning every font file) takes from milliseconds to seconds; the list (names and character
// sets) is small, while the configuration is not, and is dropped once read.
std::unique_ptr<Listing> AskFontconfig() {
    auto listing = std::make_unique<Listing>();
    FcConfig* config = nullptr;
    FcFontSet* sorted = nullptr;
    {
        [[maybe_unused]] FontconfigsOwn unwatched;
        config = FcInitLoadConfigAndFonts();
        if (!config)
            return listing;
        FcPattern* pattern = FcPatternCreate();
        for (const char* family : kFamilies)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultMatch;
        sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
    }
    if (sorted) {
        listing->candidates = std::make_unique<Candidate[]>(static_cast<size_t>(sorted->nfont));
        for (int i = 0; i < sorted->nfont; ++i) {
            FcPattern* font = sorted->fonts[i];
            FcChar8* file = nullptr;
            FcChar8* family = nullptr;
            FcCharSet* charset = nullptr;
            FcBool outline = FcFalse;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
                FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch ||
                (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline))
                continue;  // a bitmap face is drawn at its own sizes only
            Candidate& c = listing->candidates[static_cast<size_t>(listing->count++)];
            c.file = reinterpret_cast<const char*>(file);
            if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
                c.family = reinterpret_cast<const char*>(family);
            if (FcPatternGetInteger(font, FC_INDEX, 0, &c.index) != FcResultMatch)
                c.index = 0;
            [[maybe_unused]] FontconfigsOwn unwatched;
            c.charset = FcCharSetCreate();
            FcCharSetMerge(c.charset, charset, nullptr);
        }
        FcFontSetDestroy(sorted);
    }
    FcConfigDestroy(config);
    return listing;
}

bool IsFormat(uint32_t c) {
    return hb_unicode_general_category(hb_unicode_funcs_get_default(), c) ==
           HB_UNICODE_GENERAL_CATEGORY_FORMAT;
}

// Characters that take the face of the one before them: marks, joiners and selectors (drawn
// with or on their letter) and spaces (a word's spacing is its script's).
bool FollowsItsBase(uint32_t c) {
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
        case HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR:
            return true;
        default:
            return c == 0x3099 || c == 0x309A;
    }
}

// Each character's script, for shaping: a character of no script of its own (a space, a digit,
// punctuation, a mark) takes the one before it, or at the start the first after it that has one.
// A face may hold several scripts (DejaVu has Hebrew and Arabic), and each is shaped by its own
// rules: an Arabic word after a Hebrew one is joined.
std::vector<hb_script_t> Scripts(const uint32_t* text, int count) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        scripts[static_cast<size_t>(i)] = hb_unicode_script(unicode, text[i]);
    auto ownScript = [](hb_script_t s) {
        return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
    };
    const auto first = std::find_if(scripts.begin(), scripts.end(), ownScript);
    hb_script_t last = first != scripts.end() ? *first : HB_SCRIPT_COMMON;
    for (hb_script_t& s : scripts) {
        if (!ownScript(s))
            s = last;
        last = s;
    }
    return scripts;
}

// What is listed and open (see GlyphFaces.h).
struct Faces {
    std::mutex lock;
    enum State { kNotStarted, kListing, kListed } state = kNotStarted;
    std::atomic<bool> ready{false};
    std::unique_ptr<Listing> listing;
    FT_Library library = nullptr;
    bool libraryTried = false;
    hb_buffer_t* buffer = nullptr;

    // Under the lock. The thread holds no lock while fontconfig works, and ends on its own: a
    // game that stops meanwhile does not wait for it.
    void StartListing() {
        if (state != kNotStarted)
            return;
        state = kListing;
        std::thread([this] {
            std::unique_ptr<Listing> answer = AskFontconfig();
            // The configuration (megabytes) was freed on this thread's own heap, which the game's
            // other allocations do not reuse: its pages go back to the system.
            malloc_trim(0);
            std::lock_guard<std::mutex> guard(lock);
            listing = std::move(answer);
            state = kListed;
            ready.store(true);
        }).detach();
    }

    int Count() const { return listing ? listing->count : 0; }
    Candidate& At(int i) { return listing->candidates[static_cast<size_t>(i)]; }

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
        // HarfBuzz reads the face's layout tables through FreeType (and so through the stream),
        // and its characters, advances and extents from FreeType too: its own font functions
        // would copy whole tables (a CJK face's outlines are megabytes) to place a mark. The
        // metrics are unhinted, as every shaper gives them.
        c.shaper = hb_ft_font_create_referenced(c.face);
        hb_ft_font_set_load_flags(c.shaper, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING);
        return true;
    }

    bool Library() {
        if (!libraryTried) {
            libraryTried = true;
            if (FT_Init_FreeType(&library) != 0)
                library = nullptr;
        }
        return library != nullptr;
    }

    // The face, opened on first use; null when it cannot be opened.
    Candidate* Open(int i) {
        if (i < 0 || i >= Count() || !Library())
            return nullptr;
        Candidate& c = At(i);
        if (!c.tried) {
            c.tried = true;
            OpenFace(c);
        }
        return c.face ? &c : nullptr;
    }

    bool Covers(int i, uint32_t code) {
        if (i < 0 || i >= Count() || !FcCharSetHasChar(At(i).charset, code))
            return false;
        Candidate* c = Open(i);
        return c && FT_Get_Char_Index(c->face, code) != 0;
    }

    // The first face that has the character; -1 when none has it.
    int FaceFor(uint32_t code) {
        for (int i = 0; i < Count(); ++i)
            if (Covers(i, code))
                return i;
        return -1;
    }

    void ShapeSegment(const uint32_t* text, int count, int start, int length, bool rightToLeft, int face,
                      hb_script_t script, int pixelHeight, std::vector<ShapedGlyph>* out) {
        Candidate* c = Open(face);
        if (!c || !c->shaper) {
            // No face has them: the replacement for each, but for the invisible ones.
            for (int i = 0; i < length; ++i) {
                const int at = start + (rightToLeft ? length - 1 - i : i);
                if (!IsFormat(text[at]))
                    out->push_back({-1, 0, at, 0.0f, 0.0f, 0.0f});
            }
            return;
        }
        if (!buffer)
            buffer = hb_buffer_create();
        hb_buffer_reset(buffer);
        // The whole text is the context: a letter joins (or not) as its neighbours outside the
        // segment say.
        hb_buffer_add_utf32(buffer, text, count, static_cast<unsigned>(start), length);
        hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, script);
        hb_buffer_guess_segment_properties(buffer);
        // A character that is not shown (a direction mark, a joiner, a soft hyphen) does its
        // work while the text is shaped and then leaves no glyph, rather than an empty one.
        hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
        FT_Set_Pixel_Sizes(c->face, 0, static_cast<FT_UInt>(pixelHeight));
        hb_ft_font_changed(c->shaper);
        hb_shape(c->shaper, buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
        for (unsigned i = 0; i < n; ++i)
            out->push_back({face, info[i].codepoint, static_cast<int>(info[i].cluster),
                            pos[i].x_advance / 64.0f, pos[i].x_offset / 64.0f, pos[i].y_offset / 64.0f});
    }

    void Shape(const uint32_t* text, int count, bool rightToLeft, int pixelHeight,
               std::vector<ShapedGlyph>* out) {
        std::vector<int> faceOf(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const int before = i > 0 ? faceOf[static_cast<size_t>(i - 1)] : -1;
            // An invisible joiner goes with its letter whether or not the face lists it.
            const bool follows =
                before >= 0 && FollowsItsBase(text[i]) && (Covers(before, text[i]) || IsFormat(text[i]));
            faceOf[static_cast<size_t>(i)] = follows ? before : FaceFor(text[i]);
        }
        // One at the start (a direction mark, the end of an isolate) goes with the letter after it.
        for (int i = count - 2; i >= 0; --i)
            if (faceOf[static_cast<size_t>(i)] < 0 && IsFormat(text[i]))
                faceOf[static_cast<size_t>(i)] = faceOf[static_cast<size_t>(i + 1)];
        const std::vector<hb_script_t> scriptOf = Scripts(text, count);
        // Segments of one face and one script; in a right-to-left run the last is drawn first.
        std::vector<std::pair<int, int>> segments;
        for (int i = 0; i < count;) {
            int j = i + 1;
            while (j < count && faceOf[static_cast<size_t>(j)] == faceOf[static_cast<size_t>(i)] &&
                   scriptOf[static_cast<size_t>(j)] == scriptOf[static_cast<size_t>(i)])
                ++j;
            segments.emplace_back(i, j - i);
            i = j;
        }
        if (rightToLeft)
            std::reverse(segments.begin(), segments.end());
        for (const auto& [start, length] : segments)
            ShapeSegment(text, count, start, length, rightToLeft, faceOf[static_cast<size_t>(start)],
                         scriptOf[static_cast<size_t>(start)], pixelHeight, out);
    }

    void Close() {
        for (int i = 0; i < Count(); ++i) {
            Candidate& c = At(i);
            if (c.shaper)
                hb_font_destroy(c.shaper);
            c.shaper = nullptr;
            if (c.face)
                FT_Done_Face(c.face);  // closes its stream
            c.face = nullptr;
            c.tried = false;
        }
        if (buffer)
            hb_buffer_destroy(buffer);
        buffer = nullptr;
        if (library)
            FT_Done_FreeType(library);
        library = nullptr;
        libraryTried = false;
    }
};

Faces* New() {
    return new Faces;
}

}  // namespace glyph_faces

namespace {

using glyph_faces::Candidate;
using glyph_faces::Faces;

// Under the lock: the faces are listed, or the listing is started and false returned.
bool Listed(Faces& faces) {
    if (faces.state == Faces::kListed)
        return true;
    faces.StartListing();
    return false;
}

}  // namespace

void GlyphRasterizer_StartListing() {
    Faces& faces = glyph_faces::Current();
    std::lock_guard<std::mutex> guard(faces.lock);
    faces.StartListing();
}

bool GlyphRasterizer_Ready() {
    Faces& faces = glyph_faces::Current();
    if (faces.ready.load())
        return true;
    std::lock_guard<std::mutex> guard(faces.lock);
    return Listed(faces);
}

bool GlyphRasterizer_Shape(const uint32_t* text, int count, bool rightToLeft, int pixelHeight,
                           std::vector<ShapedGlyph>* out) {
    out->clear();
    Faces& faces = glyph_faces::Current();
    std::lock_guard<std::mutex> guard(faces.lock);
    if (!Listed(faces))
        return false;
    if (text && count > 0 && pixelHeight >= 1 && pixelHeight <= 512)
        faces.Shape(text, count, rightToLeft, pixelHeight, out);
    return true;
}

bool GlyphRasterizer_FaceInfo(int face, FaceInfo* out) {
    Faces& faces = glyph_faces::Current();
    std::lock_guard<std::mutex> guard(faces.lock);
    if (faces.state != Faces::kListed || face < 0 || face >= faces.Count())
        return false;
    const Candidate& c = faces.At(face);
    out->file = c.file;
    out->index = c.index;
    out->family = c.family;
    return true;
}

bool GlyphRasterizer_RenderGlyph(int face, uint32_t glyph, int pixelHeight, RasterGlyph* out) {
    if (!out || pixelHeight < 1 || pixelHeight > 512)
        return false;
    Faces& faces = glyph_faces::Current();
    std::lock_guard<std::mutex> guard(faces.lock);
    if (faces.state != Faces::kListed)
        return false;
    Candidate* c = faces.Open(face);
    if (!c || FT_Set_Pixel_Sizes(c->face, 0, static_cast<FT_UInt>(pixelHeight)) != 0 ||
        FT_Load_Glyph(c->face, glyph, FT_LOAD_DEFAULT) != 0)
        return false;
    const FT_GlyphSlot slot = c->face->glyph;
    // The game's text is bold: a regular face's strokes are thickened to match (a mark, which
    // does not advance, stays so).
    if (!(c->face->style_flags & FT_STYLE_FLAG_BOLD) && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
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
    RasterGlyph image;
    image.width = static_cast<int>(bitmap.width);
    image.height = static_cast<int>(bitmap.rows);
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    image.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    image.coverage.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.coverage[static_cast<size_t>(y * image.width + x)] = bitmap.buffer[y * bitmap.pitch + x];
    *out = std::move(image);
    return true;
}

void GlyphRasterizer_CloseFaces() {
    Faces& faces = glyph_faces::Current();
    std::lock_guard<std::mutex> guard(faces.lock);
    const bool open = faces.library != nullptr;
    faces.Close();
    // What the faces held (their tables, caches and the shaper's) is spread over the heap
    // between the game's own allocations: hand the pages it freed back to the system.
    if (open)
        malloc_trim(0);
}

}  // namespace plat
