// fontbuild: renders the game's bitmap fonts.
//
//   fontbuild --chars chars.txt --image out/fonts/fonts.png --atlas out/fontpack.xml
//             --psg-dir out/fonts [--image-name fonts.png]
//             NAME:PIXELS:OUTLINE:SHADOW:EMBOLDEN:face.ttf[:fallback.ttf...] ...
//
// PIXELS is the em height, or WIDTHxHEIGHT for a narrower (condensed) face: a title
// font that must fit a score in half a portrait screen is drawn that way.
//
// Every character of chars.txt (UTF-8) is rendered with the first face that has it,
// filled white with a dark outline and a soft drop shadow baked in, so text reads on any
// backdrop. All fonts share one PNG; each font gets its own region (listed in the atlas
// description) and its .psg uvs are relative to that region padded to power-of-two sides,
// which is how the game's font maker places them. Missing characters fail the build.
#include "FontFile.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

namespace {

constexpr int kGap = 2;
constexpr uint8_t kOutlineR = 0x1B, kOutlineG = 0x15, kOutlineB = 0x30;

struct FontSpec {
    std::string name;
    int pixels = 0;      // em height
    int pixelsWide = 0;  // em width (== pixels unless condensed)
    int outline = 0;
    int shadow = 0;
    bool embolden = false;
    std::vector<std::string> faces;
};

struct Bitmap {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;  // premultiplied, r g b a
};

struct RenderedGlyph {
    uint32_t code = 0;
    Bitmap bmp;
    int xOffset = 0, yOffset = 0, advance = 0;
    int x = 0, y = 0;  // place in the font's region
};

struct BuiltFont {
    FontSpec spec;
    std::vector<RenderedGlyph> glyphs;
    fontfile::Font file;
    int regionW = 0, regionH = 0;
    int atlasX = 0, atlasY = 0;
};

[[noreturn]] void Die(const std::string& msg) {
    std::fprintf(stderr, "fontbuild: %s\n", msg.c_str());
    std::exit(1);
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else
            cur += c;
    }
    out.push_back(cur);
    return out;
}

FontSpec ParseSpec(const std::string& text) {
    std::vector<std::string> parts = Split(text, ':');
    if (parts.size() < 6)
        Die("a font argument is NAME:PIXELS:OUTLINE:SHADOW:EMBOLDEN:FACE[:FALLBACK...]: " + text);
    FontSpec s;
    s.name = parts[0];
    s.pixels = std::atoi(parts[1].c_str());
    s.pixelsWide = s.pixels;
    if (size_t x = parts[1].find('x'); x != std::string::npos) {
        s.pixelsWide = std::atoi(parts[1].c_str());
        s.pixels = std::atoi(parts[1].c_str() + x + 1);
    }
    s.outline = std::atoi(parts[2].c_str());
    s.shadow = std::atoi(parts[3].c_str());
    s.embolden = parts[4] == "1";
    s.faces.assign(parts.begin() + 5, parts.end());
    if (s.name.empty() || s.pixels < 4 || s.pixels > 256 || s.pixelsWide < 4 || s.pixelsWide > 256 ||
        s.outline < 0 || s.outline > 16 || s.shadow < 0 || s.shadow > 16)
        Die("bad font argument: " + text);
    return s;
}

std::set<uint32_t> ReadChars(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Die("cannot read " + path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<uint32_t> chars;
    for (size_t i = 0; i < bytes.size();) {
        uint8_t c = static_cast<uint8_t>(bytes[i]);
        uint32_t cp;
        int len;
        if (c < 0x80)
            cp = c, len = 1;
        else if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, len = 2;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, len = 3;
        else if ((c & 0xF8) == 0xF0)
            cp = c & 0x07, len = 4;
        else
            Die(path + ": not UTF-8");
        if (i + len > bytes.size())
            Die(path + ": truncated UTF-8");
        for (int k = 1; k < len; ++k) {
            uint8_t cc = static_cast<uint8_t>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80)
                Die(path + ": not UTF-8");
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += len;
        if (cp < 32 || cp == 0x7F || cp == 0xFEFF)
            continue;
        if (cp > 0xFFFF)
            Die(path + ": character beyond 16 bits (glyph codes are 16-bit)");
        chars.insert(cp);
    }
    // Whitespace must have records: layout advances the pen by their glyphs.
    chars.insert(' ');
    return chars;
}

int PowerOfTwo(int v) {
    int p = 2;
    while (p < v)
        p *= 2;
    return p;
}

// White fill over a dark outline over a soft shadow, premultiplied.
Bitmap Compose(const std::vector<float>& cover, int bw, int bh, int outline, int shadow, int pad) {
    Bitmap b;
    b.w = bw + 2 * pad;
    b.h = bh + 2 * pad;
    std::vector<float> fill(size_t(b.w) * b.h, 0.f), edge(size_t(b.w) * b.h, 0.f),
        shade(size_t(b.w) * b.h, 0.f);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            fill[size_t(y + pad) * b.w + (x + pad)] = cover[size_t(y) * bw + x];
    if (outline > 0) {
        float radius = outline + 0.5f;
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) {
                float best = 0.f;
                for (int dy = -outline - 1; dy <= outline + 1; ++dy) {
                    int sy = y + dy;
                    if (sy < 0 || sy >= b.h)
                        continue;
                    for (int dx = -outline - 1; dx <= outline + 1; ++dx) {
                        int sx = x + dx;
                        if (sx < 0 || sx >= b.w)
                            continue;
                        float weight = std::clamp(radius - std::sqrt(float(dx * dx + dy * dy)), 0.f, 1.f);
                        best = std::max(best, fill[size_t(sy) * b.w + sx] * weight);
                    }
                }
                edge[size_t(y) * b.w + x] = best;
            }
    } else
        edge = fill;
    if (shadow > 0)
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) {
                int sy = y - shadow, sx = x - shadow / 2;
                if (sy >= 0 && sx >= 0)
                    shade[size_t(y) * b.w + x] = edge[size_t(sy) * b.w + sx] * 0.55f;
            }
    b.rgba.resize(size_t(b.w) * b.h * 4);
    for (size_t i = 0; i < size_t(b.w) * b.h; ++i) {
        float f = fill[i];
        float o = outline > 0 ? edge[i] : 0.f;
        float s = shade[i];
        float aOut = o + (1.f - o) * s;      // outline over shadow (both dark)
        float a = f + (1.f - f) * aOut;      // white fill on top
        float darkShare = (1.f - f) * aOut;  // premultiplied dark contribution
        float r = f * 255.f + darkShare * kOutlineR;
        float g = f * 255.f + darkShare * kOutlineG;
        float bl = f * 255.f + darkShare * kOutlineB;
        b.rgba[i * 4 + 0] = static_cast<uint8_t>(std::lround(std::min(r, 255.f)));
        b.rgba[i * 4 + 1] = static_cast<uint8_t>(std::lround(std::min(g, 255.f)));
        b.rgba[i * 4 + 2] = static_cast<uint8_t>(std::lround(std::min(bl, 255.f)));
        b.rgba[i * 4 + 3] = static_cast<uint8_t>(std::lround(std::min(a * 255.f, 255.f)));
    }
    return b;
}

class FaceSet {
public:
    FaceSet(FT_Library lib, const FontSpec& spec) {
        for (const std::string& path : spec.faces) {
            FT_Face face = nullptr;
            if (FT_New_Face(lib, path.c_str(), 0, &face) != 0)
                Die("cannot open face " + path);
            if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(spec.pixelsWide),
                                   static_cast<FT_UInt>(spec.pixels)) != 0)
                Die("cannot size face " + path);
            m_faces.push_back(face);
        }
    }
    ~FaceSet() {
        for (FT_Face f : m_faces)
            FT_Done_Face(f);
    }
    FT_Face Primary() const { return m_faces.front(); }
    // Index of the first face holding the character, -1 when none does.
    int Find(uint32_t cp) const {
        for (size_t i = 0; i < m_faces.size(); ++i)
            if (FT_Get_Char_Index(m_faces[i], cp) != 0)
                return static_cast<int>(i);
        return -1;
    }
    FT_Face Face(int i) const { return m_faces[size_t(i)]; }

private:
    std::vector<FT_Face> m_faces;
};

// Cuts the glyph's picture down to what it draws plus one clear pixel on each side (the
// filtered edge of its quad still fades to nothing), moving its offset to match: the padding
// that the shadow, falling one way, leaves empty on the other sides takes no atlas room.
void Trim(RenderedGlyph& g) {
    Bitmap& b = g.bmp;
    int left = b.w, top = b.h, right = -1, bottom = -1;
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x)
            if (b.rgba[(size_t(y) * b.w + x) * 4 + 3] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return;
    left = std::max(0, left - 1);
    top = std::max(0, top - 1);
    right = std::min(b.w - 1, right + 1);
    bottom = std::min(b.h - 1, bottom + 1);
    Bitmap cut;
    cut.w = right - left + 1;
    cut.h = bottom - top + 1;
    cut.rgba.resize(size_t(cut.w) * cut.h * 4);
    for (int y = 0; y < cut.h; ++y)
        std::memcpy(&cut.rgba[size_t(y) * cut.w * 4], &b.rgba[(size_t(y + top) * b.w + left) * 4],
                    size_t(cut.w) * 4);
    b = std::move(cut);
    g.xOffset += left;
    g.yOffset += top;
}

RenderedGlyph RenderGlyph(const FaceSet& faces, const FontSpec& spec, uint32_t cp) {
    int which = faces.Find(cp);
    bool space = cp == ' ' || cp == 0xA0 || cp == 0x3000;
    if (which < 0)
        Die("no face has character U+" +
            [&] {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04X", cp);
                return std::string(buf);
            }() +
            " for font " + spec.name);
    FT_Face face = faces.Face(which);
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0)
        Die("cannot load a glyph of " + spec.name);
    FT_GlyphSlot slot = face->glyph;
    bool faceIsBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    if (spec.embolden && !faceIsBold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline, spec.pixels * 64 / 22);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        Die("cannot render a glyph of " + spec.name);
    RenderedGlyph g;
    g.code = cp;
    int pad = spec.outline + spec.shadow + 1;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6) + spec.outline;
    if (space || slot->bitmap.width == 0 || slot->bitmap.rows == 0)
        return g;  // advance only
    int bw = static_cast<int>(slot->bitmap.width), bh = static_cast<int>(slot->bitmap.rows);
    std::vector<float> cover(size_t(bw) * bh);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            cover[size_t(y) * bw + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x] / 255.f;
    g.bmp = Compose(cover, bw, bh, spec.outline, spec.shadow, pad);
    g.xOffset = slot->bitmap_left - pad;
    g.yOffset = -slot->bitmap_top - pad;
    Trim(g);
    return g;
}

// Boxes on shelves `width` wide, in the given order, `gap` apart and from the edges; a box of
// no width takes no place. Sets each box's place and the size used (the far gaps included).
struct Shelves {
    std::vector<std::pair<int, int>> at;
    int usedW = 0, usedH = 0;
};
Shelves ShelfPack(const std::vector<std::pair<int, int>>& sizes, const std::vector<size_t>& order, int width,
                  int gap) {
    Shelves out;
    out.at.assign(sizes.size(), {0, 0});
    int x = gap, y = gap, shelf = 0;
    for (size_t i : order) {
        const auto [w, h] = sizes[i];
        if (w == 0)
            continue;
        if (x > gap && x + w + gap > width) {
            x = gap;
            y += shelf + gap;
            shelf = 0;
        }
        out.at[i] = {x, y};
        x += w + gap;
        shelf = std::max(shelf, h);
        out.usedW = std::max(out.usedW, x);
    }
    out.usedH = y + shelf + gap;
    return out;
}

// Indices 0..n-1, those that `before` puts first at the front, the others in their order.
template <typename Before>
std::vector<size_t> Ordered(size_t n, Before before) {
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), before);
    return order;
}

// The glyphs tallest first (by code on a tie) on shelves `width` wide.
void Pack(std::vector<RenderedGlyph>& glyphs, int width, int& usedW, int& usedH) {
    std::vector<std::pair<int, int>> sizes;
    for (const RenderedGlyph& g : glyphs)
        sizes.push_back({g.bmp.w, g.bmp.h});
    const Shelves s = ShelfPack(sizes,
                                Ordered(glyphs.size(),
                                        [&](size_t a, size_t b) {
                                            if (glyphs[a].bmp.h != glyphs[b].bmp.h)
                                                return glyphs[a].bmp.h > glyphs[b].bmp.h;
                                            return glyphs[a].code < glyphs[b].code;
                                        }),
                                width, kGap);
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i].bmp.w != 0)
            std::tie(glyphs[i].x, glyphs[i].y) = s.at[i];
    usedW = s.usedW;
    usedH = s.usedH;
}

// Every character of the font rendered; not placed yet.
BuiltFont RenderFont(FT_Library lib, const FontSpec& spec, const std::set<uint32_t>& chars) {
    BuiltFont font;
    font.spec = spec;
    FaceSet faces(lib, spec);
    for (uint32_t cp : chars)
        font.glyphs.push_back(RenderGlyph(faces, spec, cp));
    return font;
}

// One font's region: the width its glyphs are packed in and the size they take.
struct RegionOption {
    int width = 0, usedW = 0, usedH = 0;
};

// An image side that holds `used` pixels: the power of two where that is no larger, else `used`
// and two clear pixels after it, rounded up to four. llvmpipe keeps every texel of the font
// picture for the whole game, and the rows a power of two would add hold nothing.
int ImageSide(int used) {
    return std::min(PowerOfTwo(used), (used + 2 + 3) / 4 * 4);
}

// The places of the fonts' regions in one image: regions tallest first on shelves `imageW`
// wide; returns the image's height.
int PlaceRegions(const std::vector<RegionOption>& regions, int imageW, std::vector<std::pair<int, int>>& at) {
    std::vector<std::pair<int, int>> sizes;
    for (const RegionOption& r : regions)
        sizes.push_back({r.usedW, r.usedH});
    Shelves s = ShelfPack(
        sizes,
        Ordered(regions.size(), [&](size_t a, size_t b) { return regions[a].usedH > regions[b].usedH; }),
        imageW, 0);
    at = std::move(s.at);
    return ImageSide(s.usedH);
}

// Chooses each font's packing width and its region's place so that the one image they share
// has the smallest area (the squarer on a tie); sets the fonts' atlas places and returns the
// widths and the image's size.
std::vector<int> LayOutFonts(std::vector<BuiltFont>& fonts, int& imageW, int& imageH) {
    std::vector<std::vector<RegionOption>> options(fonts.size());
    for (size_t f = 0; f < fonts.size(); ++f) {
        for (int width = 128; width <= 4096; width *= 2) {
            RegionOption o;
            o.width = width;
            Pack(fonts[f].glyphs, width, o.usedW, o.usedH);
            if (o.usedH <= 4096)
                options[f].push_back(o);
        }
        if (options[f].empty())
            Die("font " + fonts[f].spec.name + " does not fit a 4096 texture");
    }
    std::vector<RegionOption> chosen(fonts.size()), best;
    std::vector<std::pair<int, int>> at, bestAt;
    long bestArea = 0;
    imageW = imageH = 0;
    std::function<void(size_t)> choose = [&](size_t f) {
        if (f < fonts.size()) {
            for (const RegionOption& o : options[f]) {
                chosen[f] = o;
                choose(f + 1);
            }
            return;
        }
        int widest = 0;
        for (const RegionOption& o : chosen)
            widest = std::max(widest, o.usedW);
        for (int shelf = PowerOfTwo(widest); shelf <= 4096; shelf *= 2) {
            const int h = PlaceRegions(chosen, shelf, at);
            int usedW = 0;
            for (size_t f = 0; f < chosen.size(); ++f)
                usedW = std::max(usedW, at[f].first + chosen[f].usedW);
            const int w = ImageSide(usedW);
            const long area = long(w) * h;
            if (h > 4096)
                continue;
            if (bestArea == 0 || area < bestArea ||
                (area == bestArea && std::abs(w - h) < std::abs(imageW - imageH))) {
                bestArea = area;
                imageW = w;
                imageH = h;
                best = chosen;
                bestAt = at;
            }
        }
    };
    choose(0);
    if (bestArea == 0)
        Die("the fonts do not fit a 4096 texture");
    std::vector<int> widths;
    for (size_t f = 0; f < fonts.size(); ++f) {
        fonts[f].atlasX = bestAt[f].first;
        fonts[f].atlasY = bestAt[f].second;
        widths.push_back(best[f].width);
    }
    return widths;
}

// Packs the font's glyphs `width` wide into its region and makes its file: uvs relative to the
// region padded to power-of-two sides.
void FinishFont(FT_Library lib, BuiltFont& font, const std::set<uint32_t>& chars, int width) {
    const FontSpec& spec = font.spec;
    FaceSet faces(lib, spec);
    int usedW = 0, usedH = 0;
    Pack(font.glyphs, width, usedW, usedH);
    font.regionW = usedW;
    font.regionH = usedH;
    const float pw = static_cast<float>(PowerOfTwo(usedW)), ph = static_cast<float>(PowerOfTwo(usedH));

    FT_Face primary = faces.Primary();
    const int pad = spec.outline + spec.shadow + 1;
    fontfile::Font& f = font.file;
    f.sizeA = spec.pixels;
    f.sizeB = spec.pixels;
    f.ascent = static_cast<float>((primary->size->metrics.ascender + 63) >> 6) + pad;
    f.descent = static_cast<float>(primary->size->metrics.descender >> 6) - pad;
    f.lineAdvance = static_cast<float>((primary->size->metrics.height + 32) >> 6);
    f.charSpacing = 0.f;
    f.lineSpacing = 0.f;
    f.originX = 0.f;
    f.originY = 0.f;
    FT_Fixed yScale = primary->size->metrics.y_scale;
    f.underlineOffset = static_cast<float>(FT_MulFix(primary->underline_position, yScale)) / 64.f;
    f.underlineThickness =
        std::max(1.f, std::round(static_cast<float>(FT_MulFix(primary->underline_thickness, yScale)) / 64.f));
    f.justifyThreshold = 0.75f;
    for (const RenderedGlyph& g : font.glyphs) {
        fontfile::Glyph rec;
        rec.code = static_cast<uint16_t>(g.code);
        rec.extra = 0;
        if (g.bmp.w > 0) {
            rec.uv[0] = g.x / pw;
            rec.uv[1] = g.y / ph;
            rec.uv[2] = (g.x + g.bmp.w) / pw;
            rec.uv[3] = (g.y + g.bmp.h) / ph;
            rec.box[0] = static_cast<float>(g.bmp.w);
            rec.box[1] = static_cast<float>(g.bmp.h);
            rec.box[2] = static_cast<float>(g.xOffset);
            rec.box[3] = static_cast<float>(g.yOffset);
        }
        rec.metrics[2] = static_cast<float>(g.advance);
        f.glyphs.push_back(rec);
    }
    // Kerning from the primary face only (pairs where both glyphs come from it).
    if (FT_HAS_KERNING(primary)) {
        std::vector<std::pair<uint32_t, FT_UInt>> own;
        for (uint32_t cp : chars)
            if (FT_UInt idx = FT_Get_Char_Index(primary, cp))
                own.emplace_back(cp, idx);
        for (const auto& a : own)
            for (const auto& b : own) {
                FT_Vector k;
                if (FT_Get_Kerning(primary, a.second, b.second, FT_KERNING_DEFAULT, &k) == 0 && k.x != 0)
                    f.kerning.push_back({(a.first << 16) | b.first, static_cast<float>(k.x) / 64.f});
            }
    }
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        Die("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    std::string charsPath, imagePath, atlasPath, psgDir, imageName = "fonts.png";
    std::vector<FontSpec> specs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                Die("missing value after " + a);
            return argv[++i];
        };
        if (a == "--chars")
            charsPath = next();
        else if (a == "--image")
            imagePath = next();
        else if (a == "--atlas")
            atlasPath = next();
        else if (a == "--psg-dir")
            psgDir = next();
        else if (a == "--image-name")
            imageName = next();
        else if (!a.empty() && a[0] == '-')
            Die("unknown option " + a);
        else
            specs.push_back(ParseSpec(a));
    }
    if (charsPath.empty() || imagePath.empty() || atlasPath.empty() || psgDir.empty() || specs.empty())
        Die("usage: fontbuild --chars FILE --image PNG --atlas XML --psg-dir DIR [--image-name NAME] "
            "SPEC...");

    std::set<uint32_t> chars = ReadChars(charsPath);
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0)
        Die("FreeType does not start");

    std::vector<BuiltFont> fonts;
    for (const FontSpec& s : specs)
        fonts.push_back(RenderFont(lib, s, chars));
    // The fonts' regions side by side and stacked in one image no larger than they need.
    int imgW = 0, imgH = 0;
    const std::vector<int> widths = LayOutFonts(fonts, imgW, imgH);
    for (size_t f = 0; f < fonts.size(); ++f)
        FinishFont(lib, fonts[f], chars, widths[f]);
    FT_Done_FreeType(lib);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, imgW, imgH);
    cairo_surface_flush(surface);
    uint8_t* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < imgH; ++y)
        std::fill(pixels + size_t(y) * stride, pixels + size_t(y) * stride + size_t(imgW) * 4, 0);
    for (const BuiltFont& f : fonts)
        for (const RenderedGlyph& g : f.glyphs)
            for (int y = 0; y < g.bmp.h; ++y)
                for (int x = 0; x < g.bmp.w; ++x) {
                    const uint8_t* s = &g.bmp.rgba[(size_t(y) * g.bmp.w + x) * 4];
                    uint32_t argb =
                        (uint32_t(s[3]) << 24) | (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2];
                    uint8_t* d =
                        pixels + size_t(f.atlasY + g.y + y) * stride + size_t(f.atlasX + g.x + x) * 4;
                    std::memcpy(d, &argb, 4);
                }
    cairo_surface_mark_dirty(surface);
    if (cairo_surface_write_to_png(surface, imagePath.c_str()) != CAIRO_STATUS_SUCCESS)
        Die("cannot write " + imagePath);
    cairo_surface_destroy(surface);

    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Fonts imagePath=\"" << imageName << "\">\n";
    for (const BuiltFont& f : fonts) {
        std::vector<uint8_t> psg = fontfile::Write(f.file);
        WriteFile(psgDir + "/" + f.spec.name + ".psg", std::string(psg.begin(), psg.end()));
        xml << "  <Font n=\"" << f.spec.name << "\" x=\"" << f.atlasX << "\" y=\"" << f.atlasY << "\" w=\""
            << f.regionW << "\" h=\"" << f.regionH << "\"/>\n";
        std::printf("fontbuild: %s %zu glyphs, %zu kerning pairs, region %dx%d\n", f.spec.name.c_str(),
                    f.glyphs.size(), f.file.kerning.size(), f.regionW, f.regionH);
    }
    xml << "</Fonts>\n";
    WriteFile(atlasPath, xml.str());
    return 0;
}
