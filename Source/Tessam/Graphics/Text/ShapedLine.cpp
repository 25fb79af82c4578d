// Lines laid out in reading order and shaped over the installed faces (implementation).
#include "Tessam/Graphics/Text/ShapedLine.h"

#include "Platform/Text/Bidi.h"
#include "Platform/Text/GlyphRasterizer.h"
#include "Tessam/LineBreak.h"

#include <algorithm>

static_assert(sizeof(wchar_t) == sizeof(u32), "a wide character is a code point");

namespace {

constexpr wchar_t kEllipsis = 0x2026;

// Which characters are shaped: those the font lacks, a letter of the font's that carries a mark
// it lacks, and the spaces and invisible format characters between two shaped characters (a
// word's spacing and joining are its script's; the shaper leaves out what takes no glyph).
std::vector<char> ShapedCharacters(const BitMapFont* font, const u32* text, i32 count) {
    std::vector<char> shaped(static_cast<size_t>(count), 0);
    // (A space the font lacks is shaped too: it still takes its room.)
    for (i32 i = 0; i < count; ++i)
        shaped[static_cast<size_t>(i)] =
            !font->GetOwnGlyph(text[i]) &&
            (!FallbackGlyphs::TakesNoGlyph(text[i]) || IsTextWhitespace(text[i]));
    for (i32 i = count - 1; i >= 1; --i)
        if (shaped[static_cast<size_t>(i)] && IsCombiningChar(text[i]) &&
            !FallbackGlyphs::TakesNoGlyph(text[i - 1]))
            shaped[static_cast<size_t>(i - 1)] = 1;
    for (i32 i = 1; i < count; ++i) {
        if (shaped[static_cast<size_t>(i)] || !shaped[static_cast<size_t>(i - 1)] ||
            !(IsTextWhitespace(text[i]) || FallbackGlyphs::IsInvisibleFormat(text[i])))
            continue;
        i32 k = i;
        while (k < count && !shaped[static_cast<size_t>(k)] &&
               (IsTextWhitespace(text[k]) || FallbackGlyphs::IsInvisibleFormat(text[k])))
            ++k;
        if (k < count && shaped[static_cast<size_t>(k)])
            for (i32 j = i; j < k; ++j)
                shaped[static_cast<size_t>(j)] = 1;
        i = k;
    }
    return shaped;
}

// A name is drawn whole or not yet: while the installed faces are listed, nothing of it (not
// even the characters of the font's own) is laid out.
void Pending(ShapedLayout* out) {
    out->glyphs.clear();
    out->width = 0.0f;
    out->pending = true;
}

}  // namespace

bool LineNeedsShaping(const BitMapFont* font, const wchar_t* chars, i32 count) {
    if (!font || !font->GetFallback())
        return false;
    for (i32 i = 0; i < count; ++i) {
        const u32 c = static_cast<u32>(chars[i]);
        if ((!FallbackGlyphs::TakesNoGlyph(c) && !font->GetOwnGlyph(c)) ||
            (FallbackGlyphs::IsInvisibleFormat(c) && !font->GetOwnGlyph(c)))
            return true;
    }
    return false;
}

void ShapeLine(BitMapFont* font, f32 spacing, const wchar_t* chars, i32 count, ShapedLayout* out) {
    out->glyphs.clear();
    out->width = 0.0f;
    out->pending = false;
    FallbackGlyphs* fallback = font ? font->GetFallback() : nullptr;
    if (!fallback || count < 1)
        return;
    const u32* text = reinterpret_cast<const u32*>(chars);
    const std::vector<char> shaped = ShapedCharacters(font, text, count);
    std::vector<plat::BidiRun> runs;
    plat::Bidi_VisualRuns(text, count, &runs);
    std::vector<plat::ShapedGlyph> glyphs;
    struct OwnGlyph {
        i32 index;
        u32 c;
        const Glyph* glyph;
    };
    std::vector<OwnGlyph> own;
    f32 pen = 0.0f, lastSpacing = 0.0f;
    for (const plat::BidiRun& run : runs) {
        // Pieces of one kind (shaped or the font's own), in reading order.
        std::vector<std::pair<i32, i32>> pieces;
        for (i32 i = run.start; i < run.start + run.count;) {
            i32 j = i + 1;
            while (j < run.start + run.count &&
                   shaped[static_cast<size_t>(j)] == shaped[static_cast<size_t>(i)])
                ++j;
            pieces.emplace_back(i, j - i);
            i = j;
        }
        if (run.rightToLeft)
            std::reverse(pieces.begin(), pieces.end());
        for (const auto& [start, length] : pieces) {
            if (shaped[static_cast<size_t>(start)]) {
                if (!fallback->Shape(text + start, length, run.rightToLeft, &glyphs)) {
                    Pending(out);
                    return;
                }
                for (const plat::ShapedGlyph& g : glyphs) {
                    const FallbackGlyphs::Layers layers = fallback->GetShaped(g.face, g.glyph);
                    if (!layers.fill) {
                        Pending(out);
                        return;
                    }
                    out->glyphs.push_back(
                        {layers.fill, layers.outline, pen + g.x, -g.y, start + g.cluster, g.face, g.glyph});
                    // A character no face has is shown as the replacement glyph, at its width.
                    pen += g.face < 0 ? layers.fill->GetAdvance() : g.advance;
                }
                // The outline takes room at the run's ends, as it does after the font's glyphs.
                lastSpacing = static_cast<f32>(fallback->GetOutline()) + spacing;
                pen += lastSpacing;
                continue;
            }
            // A control or an invisible format character has no glyph of the font's: no room,
            // and the letters on either side are kerned as neighbours.
            own.clear();
            for (i32 n = 0; n < length; ++n) {
                const i32 k = run.rightToLeft ? start + length - 1 - n : start + n;
                const u32 c = run.rightToLeft ? plat::Bidi_Mirror(text[k]) : text[k];
                if (const Glyph* g = font->GetOwnGlyph(c))
                    own.push_back({k, c, g});
            }
            for (size_t n = 0; n < own.size(); ++n) {
                const OwnGlyph& o = own[n];
                out->glyphs.push_back(
                    {o.glyph->texture ? o.glyph : nullptr, nullptr, pen, 0.0f, o.index, -1, o.c});
                lastSpacing = spacing + (n + 1 < own.size() ? font->GetKerning(o.c, own[n + 1].c) : 0.0f);
                pen += o.glyph->GetAdvance() + lastSpacing;
            }
        }
    }
    out->width = std::max(0.0f, pen - lastSpacing);
}

void ShapeLineToFit(BitMapFont* font, f32 spacing, const wchar_t* chars, i32 count, f32 width,
                    ShapedLayout* out) {
    ShapeLine(font, spacing, chars, count, out);
    if (out->width <= width || out->pending)
        return;
    // The longest start of the line (never cut between a letter and its marks) that fits with
    // the ellipsis after it; none fits: the ellipsis alone.
    std::vector<wchar_t> cut(chars, chars + count);
    ShapedLayout trial;
    auto layCut = [&](i32 n) {
        i32 end = n;
        while (end > 0 && IsTextWhitespace(static_cast<u32>(chars[end - 1])))
            --end;
        cut.assign(chars, chars + end);
        cut.push_back(kEllipsis);
        ShapeLine(font, spacing, cut.data(), static_cast<i32>(cut.size()), &trial);
    };
    i32 lo = 0, hi = count - 1;
    while (lo < hi) {
        const i32 mid = (lo + hi + 1) / 2;
        layCut(mid);
        if (trial.width <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    while (lo > 0 && IsCombiningChar(static_cast<u32>(chars[lo])))
        --lo;
    layCut(lo);
    *out = std::move(trial);
}
