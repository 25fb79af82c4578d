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

namespace {

std::atomic<i32> gBatches{0};

// The faces are closed once no batch holds them open.
void AfterNewGlyph() {
    if (gBatches.load() == 0)
        plat::GlyphRasterizer_CloseFaces();
}

// The outline's colour: the bitmap fonts' own.
constexpr u8 kOutlineR = 0x1B, kOutlineG = 0x15, kOutlineB = 0x30;

// Whitespace, controls, the line and paragraph separators and the invisible format characters
// (the zero-width space, joiners and direction marks, word joiner, byte order mark).
bool TakesNoGlyph(u32 c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || IsTextWhitespace(c) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || c > 0x10FFFF ||
           (c >= 0xD800 && c <= 0xDFFF);
}

bool RasterizerHas(u32 code) {
    return plat::GlyphRasterizer_Has(code);
}

bool RasterizerRender(u32 code, i32 pixelHeight, plat::RasterGlyph* out) {
    return plat::GlyphRasterizer_Render(code, pixelHeight, out);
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
      m_source(source ? *source : Source{RasterizerHas, RasterizerRender}) {}

FallbackGlyphs::~FallbackGlyphs() {
    for (Page& page : m_pages)
        delete page.texture;
    for (Glyph* glyph : m_owned)
        delete glyph;
}

i32 FallbackGlyphs::GetGlyphCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<i32>(m_owned.size());
}

i32 FallbackGlyphs::GetPageCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<i32>(m_pages.size());
}

i64 FallbackGlyphs::GetPixelBytes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pixelBytes;
}

const Glyph* FallbackGlyphs::Get(u32 code) {
    if (TakesNoGlyph(code))
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_glyphs.find(code);
    if (found != m_glyphs.end())
        return found->second;
    // Past the cache's bound, no face having it, or its glyph failing, the replacement glyph
    // stands in for it. (Room is kept for the replacement glyph itself.)
    const bool full = static_cast<i32>(m_owned.size()) >= kMaxGlyphs - (m_glyphs.count(kReplacement) ? 0 : 1);
    Glyph* g = !full && code != kReplacement && m_source.has(code) ? Make(code) : nullptr;
    if (!g)
        g = Replacement();
    if (!full)
        m_glyphs[code] = g;
    AfterNewGlyph();
    return g;
}

Glyph* FallbackGlyphs::Make(u32 code) {
    plat::RasterGlyph raster;
    if (!m_source.render(code, m_pixelHeight, &raster))
        return nullptr;
    return FromCoverage(code, raster.coverage.data(), raster.width, raster.height, raster.left, raster.top,
                        raster.advance);
}

Glyph* FallbackGlyphs::Replacement() {
    auto found = m_glyphs.find(kReplacement);
    if (found != m_glyphs.end())
        return found->second;
    Glyph* g = Make(kReplacement);
    if (!g)
        g = MakeBox(kReplacement);
    m_glyphs[kReplacement] = g;
    return g;
}

// A hollow box the size of a capital letter: what stands for a character when not even the
// replacement character could be drawn.
Glyph* FallbackGlyphs::MakeBox(u32 code) {
    const i32 w = std::max(3, m_pixelHeight / 2), h = std::max(4, m_pixelHeight * 3 / 4);
    const i32 line = std::max(1, m_pixelHeight / 12);
    std::vector<u8> coverage(static_cast<size_t>(w * h), 0);
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            if (x < line || y < line || x >= w - line || y >= h - line)
                coverage[static_cast<size_t>(y * w + x)] = 255;
    return FromCoverage(code, coverage.data(), w, h, line, h, w + 2 * line);
}

Glyph* FallbackGlyphs::FromCoverage(u32 code, const u8* coverage, i32 width, i32 height, i32 left, i32 top,
                                    i32 advance) {
    Glyph* g = new Glyph;
    std::memset(g, 0, sizeof(*g));
    g->code = static_cast<i32>(code);
    g->flag = 1;
    g->extra = -1;
    // The outline widens a glyph that advances; a mark (no advance) stays over its letter.
    g->metrics[2] = static_cast<f32>(advance > 0 ? advance + m_outline : 0);
    m_owned.push_back(g);
    if (width < 1 || height < 1)
        return g;  // a mark with no image still advances

    // The image with the outline around it: white where the face covers, the outline colour
    // where a covered pixel lies within the outline's reach. Bytes R, G, B, A, premultiplied.
    const i32 o = m_outline;
    const i32 w = width + 2 * o, h = height + 2 * o;
    std::vector<u8> image(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x) {
            const i32 sx = x - o, sy = y - o;
            const u8 fill = sx >= 0 && sy >= 0 && sx < width && sy < height ? coverage[sy * width + sx]
                                                                            : static_cast<u8>(0);
            u8 reach = 0;
            for (i32 dy = -o; dy <= o; ++dy)
                for (i32 dx = -o; dx <= o; ++dx) {
                    const i32 cx = sx + dx, cy = sy + dy;
                    if (dx * dx + dy * dy <= o * o && cx >= 0 && cy >= 0 && cx < width && cy < height)
                        reach = std::max(reach, coverage[cy * width + cx]);
                }
            const u32 alpha = std::max(fill, reach);
            u8* p =
                image.data() + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
            // fill over the outline: colour = fill x white + (alpha - fill) x outline
            p[0] = static_cast<u8>(fill + (alpha - fill) * kOutlineR / 255);
            p[1] = static_cast<u8>(fill + (alpha - fill) * kOutlineG / 255);
            p[2] = static_cast<u8>(fill + (alpha - fill) * kOutlineB / 255);
            p[3] = static_cast<u8>(alpha);
        }
    }

    i32 px = 0, py = 0;
    Page* page = Place(w, h, &px, &py);
    if (!page)
        return g;  // no image (no context on this thread): the glyph still advances
    if (page->surface) {
        u8* pixels = page->surface->Lock();
        const size_t pitch = page->surface->GetPitch();
        for (i32 y = 0; y < h; ++y)
            std::memcpy(pixels + static_cast<size_t>(py + y) * pitch + static_cast<size_t>(px) * 4,
                        image.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4,
                        static_cast<size_t>(w) * 4);
        page->surface->Unlock();
    } else {
        auto* maker = dynamic_cast<TextureMaker*>(ResourceLoader::Instance()->FindMaker("texture"));
        if (!maker || !maker->UpdateTexture(page->texture, px, py, w, h, image.data()))
            return g;
    }
    const f32 pw = static_cast<f32>(page->width), ph = static_cast<f32>(page->height);
    g->texture = page->texture;
    g->uv[0] = static_cast<f32>(px) / pw;
    g->uv[1] = static_cast<f32>(py) / ph;
    g->uv[2] = static_cast<f32>(px + w) / pw;
    g->uv[3] = static_cast<f32>(py + h) / ph;
    g->box[0] = static_cast<f32>(w);
    g->box[1] = static_cast<f32>(h);
    g->box[2] = static_cast<f32>(left - o);
    g->box[3] = static_cast<f32>(-top - o);
    return g;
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
    Surface* surface = new Surface(static_cast<u32>(page.width), static_cast<u32>(page.height),
                                   PixelFormatABGR32(), "fallback_glyphs");
    std::memset(surface->Lock(), 0,
                static_cast<size_t>(surface->GetPitch()) * static_cast<size_t>(page.height));
    surface->Unlock();
    page.texture = surface;
    page.surface = surface;
    if (auto* maker = dynamic_cast<TextureMaker*>(ResourceLoader::Instance()->FindMaker("texture"))) {
        try {
            page.texture = maker->CreateTextureFromSurface("fallback_glyphs", surface);
        } catch (...) {
            page.texture = nullptr;  // no context on this thread
        }
        page.surface = nullptr;
        delete surface;
        if (!page.texture)
            return nullptr;
    }
    m_pixelBytes += static_cast<i64>(page.width) * page.height * 4;
    page.x = cw;
    page.rowHeight = ch;
    *x = 0;
    *y = 0;
    m_pages.push_back(page);
    return &m_pages.back();
}
