// Glyphs drawn at run time for the characters a bitmap font does not hold (implementation).
#include "Tessam/Graphics/Text/FallbackGlyphs.h"

#include "Platform/Text/GlyphRasterizer.h"
#include "Tessam/Graphics/Surface.h"
#include "Tessam/Graphics/Text/BitMapFont.h"
#include "Tessam/Graphics/TextureMaker.h"
#include "Tessam/LineBreak.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

// A glyph made here: the fill, which knows its outline.
struct FallbackGlyphs::Layered : Glyph {
    Glyph* outline = nullptr;
};

namespace {

std::atomic<i32> gBatches{0};

// Glyph::flag of a fill and of an outline made here (the bitmap fonts' own say 1).
constexpr i32 kLayeredFlag = 2;
constexpr i32 kOutlineFlag = 3;

// The faces are closed once no batch holds them open.
void AfterNewGlyph() {
    if (gBatches.load() == 0)
        plat::GlyphRasterizer_CloseFaces();
}

bool RasterizerShape(const u32* text, i32 count, bool rightToLeft, i32 pixelHeight,
                     std::vector<plat::ShapedGlyph>* out) {
    return plat::GlyphRasterizer_Shape(text, count, rightToLeft, pixelHeight, out);
}

bool RasterizerRender(i32 face, u32 glyph, i32 pixelHeight, plat::RasterGlyph* out) {
    return plat::GlyphRasterizer_RenderGlyph(face, glyph, pixelHeight, out);
}

bool RasterizerReady() {
    return plat::GlyphRasterizer_Ready();
}

u64 FaceGlyphKey(i32 face, u32 glyph) {
    return (static_cast<u64>(static_cast<u32>(face + 1)) << 32) | glyph;
}

Glyph* NewGlyph(u32 code) {
    Glyph* g = new Glyph;
    std::memset(g, 0, sizeof(*g));
    g->code = static_cast<i32>(code);
    g->flag = 1;
    g->extra = -1;
    return g;
}

}  // namespace

FallbackGlyphs::Batch::Batch() {
    gBatches.fetch_add(1);
}

FallbackGlyphs::Batch::~Batch() {
    if (gBatches.fetch_sub(1) == 1)
        plat::GlyphRasterizer_CloseFaces();
}

FallbackGlyphs::FallbackGlyphs(i32 pixelHeight, i32 outline, const Source* source)
    : m_pixelHeight(std::clamp(pixelHeight, 4, 256)),
      m_outline(std::clamp(outline, 0, 8)),
      m_source(source ? *source : Source{RasterizerShape, RasterizerRender, RasterizerReady}) {
    std::memset(&m_pending, 0, sizeof(m_pending));
    m_pending.code = static_cast<i32>(kReplacement);
    m_pending.flag = 1;
    m_pending.extra = -1;
    m_pending.metrics[2] = static_cast<f32>(m_pixelHeight / 2);
    plat::GlyphRasterizer_StartListing();
}

FallbackGlyphs::~FallbackGlyphs() {
    for (Page& page : m_pages)
        delete page.texture;
    for (Glyph* glyph : m_owned)
        delete glyph;
    for (Layered* glyph : m_layered)
        delete glyph;
}

i32 FallbackGlyphs::GetGlyphCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_made;
}

i32 FallbackGlyphs::GetPageCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<i32>(m_pages.size());
}

i64 FallbackGlyphs::GetPixelBytes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pixelBytes;
}

bool FallbackGlyphs::TakesNoGlyph(u32 c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || IsTextWhitespace(c) || c == 0x2028 || c == 0x2029 ||
           IsInvisibleFormat(c) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF);
}

bool FallbackGlyphs::IsInvisibleFormat(u32 c) {
    // The format characters that are ignorable by default (those that show, such as the Arabic
    // number signs, are not among them).
    return c == 0x00AD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) ||
           c == 0xFEFF || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 ||
           (c >= 0xE0020 && c <= 0xE007F);
}

const Glyph* FallbackGlyphs::OutlineOf(const Glyph* fill) {
    return fill && fill->flag == kLayeredFlag ? static_cast<const Layered*>(fill)->outline : nullptr;
}

bool FallbackGlyphs::IsCoverage(const Glyph* g) {
    return g && (g->flag == kLayeredFlag || g->flag == kOutlineFlag);
}

bool FallbackGlyphs::IsOutline(const Glyph* g) {
    return g && g->flag == kOutlineFlag;
}

bool FallbackGlyphs::Shape(const u32* text, i32 count, bool rightToLeft,
                           std::vector<plat::ShapedGlyph>* out) {
    const bool listed = m_source.shape(text, count, rightToLeft, m_pixelHeight, out);
    AfterNewGlyph();
    return listed;
}

const Glyph* FallbackGlyphs::Get(u32 code) {
    if (TakesNoGlyph(code))
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_glyphs.find(code);
        if (found != m_glyphs.end())
            return found->second;
    }
    // The character alone, shaped: its face and glyph (none where no face has it).
    std::vector<plat::ShapedGlyph> shaped;
    if (!m_source.shape(&code, 1, false, m_pixelHeight, &shaped)) {
        AfterNewGlyph();
        return &m_pending;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_glyphs.find(code);
    if (found != m_glyphs.end())
        return found->second;
    const i32 face = code == kReplacement || shaped.empty() ? -1 : shaped[0].face;
    Layered* g = Find(face, face < 0 ? 0 : shaped[0].glyph, code);
    if (!g) {
        AfterNewGlyph();
        return &m_pending;
    }
    // A mark takes no room alone either, whatever width its face gives it (the kana voicing
    // marks of a Japanese face are full-width).
    if (face >= 0 && (shaped[0].advance == 0.0f || IsCombiningChar(code)) && g != Replacement())
        g->metrics[2] = 0.0f;
    if (m_made < kMaxGlyphs || g != Replacement())
        m_glyphs[code] = g;
    AfterNewGlyph();
    return g;
}

FallbackGlyphs::Layers FallbackGlyphs::GetShaped(i32 face, u32 glyph) {
    std::lock_guard<std::mutex> guard(m_lock);
    Layered* g = Find(face, glyph, 0);
    AfterNewGlyph();
    return g ? Layers{g, g->outline} : Layers{};
}

FallbackGlyphs::Layered* FallbackGlyphs::Find(i32 face, u32 glyph, u32 code) {
    if (face < 0)
        return Replacement();
    const u64 key = FaceGlyphKey(face, glyph);
    auto found = m_faceGlyphs.find(key);
    if (found != m_faceGlyphs.end())
        return found->second;
    // Past the cache's bound, or its glyph failing, the replacement glyph stands in for it.
    // (Room is kept for the replacement glyph itself.)
    const bool full = m_made >= kMaxGlyphs - (m_glyphs.count(kReplacement) ? 0 : 1);
    Layered* g = full ? nullptr : Make(face, glyph, code);
    // The faces not listed (again) since the text was shaped: nothing is kept.
    if (!g && !full && !m_source.ready())
        return nullptr;
    if (!g)
        g = Replacement();
    if (!full)
        m_faceGlyphs[key] = g;
    return g;
}

FallbackGlyphs::Layered* FallbackGlyphs::Make(i32 face, u32 glyph, u32 code) {
    plat::RasterGlyph raster;
    if (!m_source.render(face, glyph, m_pixelHeight, &raster))
        return nullptr;
    return FromCoverage(code, raster.coverage.data(), raster.width, raster.height, raster.left, raster.top,
                        raster.advance);
}

FallbackGlyphs::Layered* FallbackGlyphs::Replacement() {
    auto found = m_glyphs.find(kReplacement);
    if (found != m_glyphs.end())
        return found->second;
    Layered* g = nullptr;
    std::vector<plat::ShapedGlyph> shaped;
    const u32 code = kReplacement;
    bool listed = m_source.shape(&code, 1, false, m_pixelHeight, &shaped);
    if (listed && !shaped.empty() && shaped[0].face >= 0)
        g = Make(shaped[0].face, shaped[0].glyph, kReplacement);
    if (!g && listed && !m_source.ready())
        listed = false;
    if (!g)
        g = MakeBox(kReplacement);
    // A box made while the faces are not listed stands in once; the replacement kept is the
    // faces' own.
    if (listed)
        m_glyphs[kReplacement] = g;
    return g;
}

// A hollow box the size of a capital letter: what stands for a character when not even the
// replacement character could be drawn.
FallbackGlyphs::Layered* FallbackGlyphs::MakeBox(u32 code) {
    const i32 w = std::max(3, m_pixelHeight / 2), h = std::max(4, m_pixelHeight * 3 / 4);
    const i32 line = std::max(1, m_pixelHeight / 12);
    std::vector<u8> coverage(static_cast<size_t>(w * h), 0);
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            if (x < line || y < line || x >= w - line || y >= h - line)
                coverage[static_cast<size_t>(y * w + x)] = 255;
    return FromCoverage(code, coverage.data(), w, h, line, h, w + 2 * line);
}

FallbackGlyphs::Layered* FallbackGlyphs::FromCoverage(u32 code, const u8* coverage, i32 width, i32 height,
                                                      i32 left, i32 top, i32 advance) {
    Layered* g = new Layered;
    std::memset(static_cast<Glyph*>(g), 0, sizeof(Glyph));
    g->code = static_cast<i32>(code);
    g->flag = kLayeredFlag;
    g->extra = -1;
    // Alone, the outline widens a glyph that advances; a mark (no advance) stays over its letter.
    g->metrics[2] = static_cast<f32>(advance > 0 ? advance + m_outline : 0);
    m_layered.push_back(g);
    ++m_made;
    if (width < 1 || height < 1)
        return g;  // a glyph with no image still advances

    // The outline: covered wherever a covered pixel lies within its reach (under the fill too).
    const i32 o = m_outline;
    const i32 w = width + 2 * o, h = height + 2 * o;
    std::vector<u8> image(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x) {
            const i32 sx = x - o, sy = y - o;
            u8 reach = 0;
            for (i32 dy = -o; dy <= o; ++dy)
                for (i32 dx = -o; dx <= o; ++dx) {
                    const i32 cx = sx + dx, cy = sy + dy;
                    if (dx * dx + dy * dy <= o * o && cx >= 0 && cy >= 0 && cx < width && cy < height)
                        reach = std::max(reach, coverage[cy * width + cx]);
                }
            image[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = reach;
        }
    }
    Glyph* outline = NewGlyph(code);
    outline->flag = kOutlineFlag;
    m_owned.push_back(outline);
    if (!PutImage(outline, image.data(), w, h, left - o, top + o))
        return g;  // no image (no context on this thread): the glyph still advances
    g->outline = outline;
    // The fill: where the face covers.
    PutImage(g, coverage, width, height, left, top);
    return g;
}

bool FallbackGlyphs::PutImage(Glyph* g, const u8* image, i32 w, i32 h, i32 left, i32 top) {
    i32 px = 0, py = 0;
    Page* page = Place(w, h, &px, &py);
    if (!page)
        return false;
    if (page->surface) {
        u8* pixels = page->surface->Lock();
        const size_t pitch = page->surface->GetPitch();
        for (i32 y = 0; y < h; ++y)
            std::memcpy(pixels + static_cast<size_t>(py + y) * pitch + static_cast<size_t>(px),
                        image + static_cast<size_t>(y) * static_cast<size_t>(w), static_cast<size_t>(w));
        page->surface->Unlock();
    } else {
        auto* maker = dynamic_cast<TextureMaker*>(ResourceLoader::Instance()->FindMaker("texture"));
        if (!maker || !maker->UpdateTexture(page->texture, px, py, w, h, image))
            return false;
    }
    const f32 pw = static_cast<f32>(page->width), ph = static_cast<f32>(page->height);
    g->texture = page->texture;
    g->uv[0] = static_cast<f32>(px) / pw;
    g->uv[1] = static_cast<f32>(py) / ph;
    g->uv[2] = static_cast<f32>(px + w) / pw;
    g->uv[3] = static_cast<f32>(py + h) / ph;
    g->box[0] = static_cast<f32>(w);
    g->box[1] = static_cast<f32>(h);
    g->box[2] = static_cast<f32>(left);
    g->box[3] = static_cast<f32>(-top);
    return true;
}

FallbackGlyphs::Page* FallbackGlyphs::Place(i32 w, i32 h, i32* x, i32* y) {
    // A blank pixel is kept right of and below every image so filtering never blends two
    // neighbours.
    const i32 cw = w + 1, ch = h + 1;
    if (!m_pages.empty()) {
        Page& page = m_pages.back();
        if (page.x + cw > page.width) {
            page.x = 0;
            page.y += page.rowHeight;
            page.rowHeight = 0;
        }
        if (page.x + cw <= page.width && page.y + ch <= page.height) {
            *x = page.x;
            *y = page.y;
            page.x += cw;
            page.rowHeight = std::max(page.rowHeight, ch);
            return &page;
        }
    }
    // A new page, cleared; power-of-two sides (which GL may need).
    Page page;
    page.width = std::max(kPageSize, NextPowerOfTwo(cw));
    page.height = std::max(kPageSize, NextPowerOfTwo(ch));
    if (auto* maker = dynamic_cast<TextureMaker*>(ResourceLoader::Instance()->FindMaker("texture"))) {
        try {
            page.texture = maker->CreateCoverageTexture("fallback_glyphs", page.width, page.height);
        } catch (...) {
            page.texture = nullptr;  // no context on this thread
        }
        if (!page.texture)
            return nullptr;
    } else {
        Surface* surface = new Surface(static_cast<u32>(page.width), static_cast<u32>(page.height),
                                       PixelFormatA8(), "fallback_glyphs");
        std::memset(surface->Lock(), 0,
                    static_cast<size_t>(surface->GetPitch()) * static_cast<size_t>(page.height));
        surface->Unlock();
        page.texture = surface;
        page.surface = surface;
    }
    m_pixelBytes += static_cast<i64>(page.width) * page.height;
    page.x = cw;
    page.rowHeight = ch;
    *x = 0;
    *y = 0;
    m_pages.push_back(page);
    return &m_pages.back();
}
