// Drawing helpers over cairo, atlas packing and file output for the asset generator.
#include "AssetGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace assets {

Rgb Hex(uint32_t rgb) {
    // Each byte of 0xRRGGBB becomes a 0..1 channel. Example: 0x804000 gives r = 128/255 ≈ 0.502, g
    // = 64/255 ≈ 0.251, b = 0.
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}

namespace pal {
// These are set by calling Hex during the dynamic initialisation of this file, not as compile-time
// constants.
const Rgb kInk = Hex(0x1B1530);
const Rgb kSkyTop = Hex(0x120B2E);
const Rgb kSkyLow = Hex(0x3A1C6B);
const Rgb kStands = Hex(0x2A1550);
const Rgb kSpot = Hex(0xFFD36E);
const Rgb kMagenta = Hex(0xFF3E9A);
const Rgb kRamp = Hex(0xC9D6EA);
const Rgb kLip = Hex(0x5B6B8C);
const Rgb kCoin = Hex(0xFFC83D);
const Rgb kCyan = Hex(0x2EC4F1);
const Rgb kLime = Hex(0x8BE04E);
const Rgb kPanel = Hex(0x24193F);
const Rgb kWhite = Hex(0xFFFFFF);
}  // namespace pal

Image::Image(int width, int height) : w(width), h(height) {
    // The CLEAR operator paints the whole ARGB32 surface to alpha 0, so every image starts fully
    // transparent.
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// The surface moves and the source is left null, so only one Image ever destroys it; copying is
// deleted for the same reason. The source's w and h stay as they were.
Image::Image(Image&& o) noexcept : surface(o.surface), w(o.w), h(o.h) {
    o.surface = nullptr;
}

Image& Image::operator=(Image&& o) noexcept {
    // The self-move check keeps the object from destroying the surface it is about to keep.
    if (this != &o) {
        if (surface)
            cairo_surface_destroy(surface);
        surface = o.surface;
        w = o.w;
        h = o.h;
        o.surface = nullptr;
    }
    return *this;
}

Image::~Image() {
    if (surface)
        cairo_surface_destroy(surface);
}

// Each call returns a new context with good antialiasing and round joins and caps. The caller must
// cairo_destroy it, and the surface must not be null.
cairo_t* Image::Context() const {
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    return cr;
}

void SetColor(cairo_t* cr, const Rgb& c, double a) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The radius is capped at half the shorter side so the corner arcs never overlap. Example: w
    // 40, h 20, r 15 gives r 10, a capsule. The corners are traced from the top right round the
    // rectangle, and the path is left unfilled.
    r = std::min(r, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Shade(const Rgb& c, double f) {
    // Factors up to 1 scale every channel toward black, so 0.8 keeps 80%. Above 1, the colour is
    // mixed toward white by f - 1, reaching pure white at f = 2 and staying there. Example: 1.35
    // moves it 35% of the way to white.
    if (f <= 1)
        return {c.r * f, c.g * f, c.b * f};
    double t = std::min(1.0, f - 1);
    return Mix(c, pal::kWhite, t);
}

void FillVertical(cairo_t* cr, double y0, double y1, const Rgb& top, const Rgb& bottom, bool preserve) {
    // The gradient runs along y only, from y0 to y1 in user space, so every x on a line gets the
    // same colour. With preserve the path survives, so the caller can stroke it next, for example
    // with Outline.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    if (preserve)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void Outline(cairo_t* cr, double width) {
    // The stroke consumes the current path and leaves the source set to ink.
    SetColor(cr, pal::kInk);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void SoftDisc(cairo_t* cr, double cx, double cy, double radius, const Rgb& c, double alpha) {
    // The radial fade has full alpha at the centre, 55% of it at 45% of the radius, and none at
    // the edge. It replaces the current source and consumes the path.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.45, c.r, c.g, c.b, alpha * 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void RaysPath(cairo_t* cr, double cx, double cy, int count, double halfWidth, double length) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The rotation comes before each ray, so the first ray already points one step round from
    // straight up and the last points straight up. Each ray is a triangle with its tip at the
    // centre and a base 2*halfWidth wide at distance length.
    for (int i = 0; i < count; ++i) {
        cairo_rotate(cr, 2 * M_PI / count);
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, -halfWidth, -length);
        cairo_line_to(cr, halfWidth, -length);
        cairo_close_path(cr);
    }
    cairo_restore(cr);  // the path stays in the coordinates it was made in
}

void MiniRampPath(cairo_t* cr, double left, double right, double top, double wall, double radius,
                  double floorWidth, double bottom) {
    // Example: left 0, right 400, floorWidth 100, radius 50 gives floorLeft 150 and floorRight
    // 250, so the left deck runs to x 100 before the wall drops. The negative arcs turn downward
    // in y-down coordinates and meet the floor at wallY + radius.
    const double floorLeft = (left + right - floorWidth) / 2, floorRight = floorLeft + floorWidth;
    const double wallY = top + wall;
    cairo_move_to(cr, left, top);
    cairo_line_to(cr, floorLeft - radius, top);
    cairo_line_to(cr, floorLeft - radius, wallY);
    cairo_arc_negative(cr, floorLeft, wallY, radius, M_PI, M_PI / 2);
    cairo_line_to(cr, floorRight, wallY + radius);
    cairo_arc_negative(cr, floorRight, wallY, radius, M_PI / 2, 0);
    cairo_line_to(cr, floorRight + radius, top);
    cairo_line_to(cr, right, top);
    cairo_line_to(cr, right, bottom);
    cairo_line_to(cr, left, bottom);
    cairo_close_path(cr);
}

namespace {

void Star(cairo_t* cr, double cx, double cy, double r0, double r1, int points, double rot) {
    cairo_new_sub_path(cr);
    // The star has 2*points vertices, alternating between radius r0 and r1. Angles run clockwise
    // from straight up, hence sin for x and cos subtracted from y. Example: points 5, rot 0 puts
    // vertex 0 at (cx, cy - r0) and vertex 1 at 36° with r1.
    for (int i = 0; i < points * 2; ++i) {
        double a = rot + i * M_PI / points;
        double r = (i % 2) ? r1 : r0;
        double x = cx + r * std::sin(a), y = cy - r * std::cos(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

void Person(cairo_t* cr, double cx, double cy, double s) {
    // The head is filled first. The body is a half disc from π to 2π, a dome above its flat edge
    // at cy + 0.28 s, drawn in its own sub-path.
    cairo_arc(cr, cx, cy - s * 0.22, s * 0.17, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy + s * 0.28, s * 0.3, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    cairo_fill(cr);
}

}  // namespace

void DrawIcon(cairo_t* cr, Icon icon, double cx, double cy, double s, const Rgb& color) {
    // save and restore hand the caller back its colour, width and caps. Coordinates use h = s/2,
    // and every shape's geometry here stays within 0.85 h of the centre. Stroke widths scale with
    // s.
    cairo_save(cr);
    SetColor(cr, color);
    cairo_set_line_width(cr, s * 0.12);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    double h = s / 2;
    switch (icon) {
        case Icon::Play:
            cairo_move_to(cr, cx - h * 0.55, cy - h * 0.75);
            cairo_line_to(cr, cx + h * 0.8, cy);
            cairo_line_to(cr, cx - h * 0.55, cy + h * 0.75);
            cairo_close_path(cr);
            // The triangle is filled and then stroked in the same colour, so the round join
            // softens its corners.
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, s * 0.08);
            cairo_stroke(cr);
            break;
        case Icon::Trophy:
            cairo_move_to(cr, cx - h * 0.6, cy - h * 0.7);
            cairo_line_to(cr, cx + h * 0.6, cy - h * 0.7);
            cairo_curve_to(cr, cx + h * 0.6, cy + h * 0.1, cx + h * 0.2, cy + h * 0.25, cx, cy + h * 0.25);
            cairo_curve_to(cr, cx - h * 0.2, cy + h * 0.25, cx - h * 0.6, cy + h * 0.1, cx - h * 0.6,
                           cy - h * 0.7);
            cairo_fill(cr);
            cairo_rectangle(cr, cx - h * 0.1, cy + h * 0.2, h * 0.2, h * 0.35);
            cairo_fill(cr);
            RoundedRect(cr, cx - h * 0.45, cy + h * 0.5, h * 0.9, h * 0.25, h * 0.06);
            cairo_fill(cr);
            cairo_set_line_width(cr, s * 0.07);
            // Each handle is stroked on its own, so no line joins it to the previous one. The left
            // arc spans π/2 to 3π/2, and the right arc runs negatively from π/2 to −π/2.
            cairo_arc(cr, cx - h * 0.6, cy - h * 0.35, h * 0.25, M_PI / 2, 3 * M_PI / 2);
            cairo_stroke(cr);
            cairo_arc_negative(cr, cx + h * 0.6, cy - h * 0.35, h * 0.25, M_PI / 2, -M_PI / 2);
            cairo_stroke(cr);
            break;
        case Icon::ThumbsUp:
            RoundedRect(cr, cx - h * 0.75, cy - h * 0.1, h * 0.3, h * 0.8, h * 0.06);
            cairo_fill(cr);
            cairo_move_to(cr, cx - h * 0.35, cy - h * 0.1);
            cairo_line_to(cr, cx - h * 0.05, cy - h * 0.55);
            cairo_line_to(cr, cx + h * 0.0, cy - h * 0.85);
            cairo_curve_to(cr, cx + h * 0.25, cy - h * 0.85, cx + h * 0.25, cy - h * 0.5, cx + h * 0.15,
                           cy - h * 0.2);
            cairo_line_to(cr, cx + h * 0.6, cy - h * 0.2);
            cairo_curve_to(cr, cx + h * 0.85, cy - h * 0.2, cx + h * 0.85, cy + h * 0.1, cx + h * 0.65,
                           cy + h * 0.15);
            cairo_curve_to(cr, cx + h * 0.8, cy + h * 0.3, cx + h * 0.7, cy + h * 0.5, cx + h * 0.55,
                           cy + h * 0.5);
            cairo_curve_to(cr, cx + h * 0.6, cy + h * 0.7, cx + h * 0.5, cy + h * 0.72, cx + h * 0.4,
                           cy + h * 0.72);
            cairo_line_to(cr, cx - h * 0.35, cy + h * 0.72);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Icon::Speaker:
        case Icon::SpeakerOff:
            cairo_move_to(cr, cx - h * 0.75, cy - h * 0.25);
            cairo_line_to(cr, cx - h * 0.4, cy - h * 0.25);
            cairo_line_to(cr, cx + h * 0.05, cy - h * 0.65);
            cairo_line_to(cr, cx + h * 0.05, cy + h * 0.65);
            cairo_line_to(cr, cx - h * 0.4, cy + h * 0.25);
            cairo_line_to(cr, cx - h * 0.75, cy + h * 0.25);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_set_line_width(cr, s * 0.08);
            // SpeakerOff shares the body, then draws a cross in place of the two sound arcs.
            if (icon == Icon::Speaker) {
                cairo_arc(cr, cx + h * 0.1, cy, h * 0.35, -M_PI / 4, M_PI / 4);
                cairo_stroke(cr);
                cairo_arc(cr, cx + h * 0.1, cy, h * 0.65, -M_PI / 4, M_PI / 4);
                cairo_stroke(cr);
            } else {
                cairo_move_to(cr, cx + h * 0.3, cy - h * 0.3);
                cairo_line_to(cr, cx + h * 0.8, cy + h * 0.3);
                cairo_move_to(cr, cx + h * 0.8, cy - h * 0.3);
                cairo_line_to(cr, cx + h * 0.3, cy + h * 0.3);
                cairo_stroke(cr);
            }
            break;
        case Icon::Share:
            cairo_move_to(cr, cx - h * 0.6, cy + h * 0.0);
            cairo_line_to(cr, cx - h * 0.6, cy + h * 0.7);
            cairo_line_to(cr, cx + h * 0.6, cy + h * 0.7);
            cairo_line_to(cr, cx + h * 0.6, cy + h * 0.0);
            cairo_stroke(cr);
            cairo_move_to(cr, cx, cy + h * 0.35);
            cairo_line_to(cr, cx, cy - h * 0.75);
            cairo_stroke(cr);
            cairo_move_to(cr, cx - h * 0.35, cy - h * 0.4);
            cairo_line_to(cr, cx, cy - h * 0.78);
            cairo_line_to(cr, cx + h * 0.35, cy - h * 0.4);
            cairo_stroke(cr);
            break;
        case Icon::Back:
            cairo_move_to(cr, cx + h * 0.6, cy);
            cairo_line_to(cr, cx - h * 0.55, cy);
            cairo_stroke(cr);
            cairo_move_to(cr, cx - h * 0.1, cy - h * 0.5);
            cairo_line_to(cr, cx - h * 0.6, cy);
            cairo_line_to(cr, cx - h * 0.1, cy + h * 0.5);
            cairo_stroke(cr);
            break;
        case Icon::Chart:
            for (int i = 0; i < 3; ++i) {
                // Bar heights are 0.5 h, 0.95 h and 1.4 h. All bars end at cy + 0.7 h and step
                // 0.55 h to the right.
                double bh = h * (0.5 + 0.45 * i);
                RoundedRect(cr, cx - h * 0.75 + i * h * 0.55, cy + h * 0.7 - bh, h * 0.38, bh, h * 0.06);
                cairo_fill(cr);
            }
            break;
        case Icon::People:
            Person(cr, cx - h * 0.35, cy, h * 1.0);
            Person(cr, cx + h * 0.35, cy, h * 1.0);
            break;
        case Icon::Controller:
            RoundedRect(cr, cx - h * 0.85, cy - h * 0.42, h * 1.7, h * 0.84, h * 0.36);
            cairo_fill(cr);
            // grips
            cairo_arc(cr, cx - h * 0.55, cy + h * 0.35, h * 0.28, 0, 2 * M_PI);
            cairo_arc(cr, cx + h * 0.55, cy + h * 0.35, h * 0.28, 0, 2 * M_PI);
            cairo_fill(cr);
            // The pad and buttons are drawn in translucent ink over the body, whatever colour was
            // asked for.
            SetColor(cr, pal::kInk, 0.85);
            cairo_rectangle(cr, cx - h * 0.66, cy - h * 0.06, h * 0.36, h * 0.12);
            cairo_rectangle(cr, cx - h * 0.54, cy - h * 0.18, h * 0.12, h * 0.36);
            cairo_fill(cr);
            cairo_arc(cr, cx + h * 0.38, cy - h * 0.1, h * 0.09, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_arc(cr, cx + h * 0.58, cy + h * 0.1, h * 0.09, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case Icon::Check:
            cairo_move_to(cr, cx - h * 0.6, cy);
            cairo_line_to(cr, cx - h * 0.15, cy + h * 0.45);
            cairo_line_to(cr, cx + h * 0.65, cy - h * 0.45);
            cairo_stroke(cr);
            break;
        case Icon::Cross:
            cairo_move_to(cr, cx - h * 0.5, cy - h * 0.5);
            cairo_line_to(cr, cx + h * 0.5, cy + h * 0.5);
            cairo_move_to(cr, cx + h * 0.5, cy - h * 0.5);
            cairo_line_to(cr, cx - h * 0.5, cy + h * 0.5);
            cairo_stroke(cr);
            break;
        case Icon::Video:
            RoundedRect(cr, cx - h * 0.8, cy - h * 0.5, h * 1.1, h * 1.0, h * 0.15);
            cairo_fill(cr);
            cairo_move_to(cr, cx + h * 0.35, cy - h * 0.1);
            cairo_line_to(cr, cx + h * 0.8, cy - h * 0.45);
            cairo_line_to(cr, cx + h * 0.8, cy + h * 0.45);
            cairo_line_to(cr, cx + h * 0.35, cy + h * 0.1);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Icon::Plus:
            cairo_move_to(cr, cx - h * 0.55, cy);
            cairo_line_to(cr, cx + h * 0.55, cy);
            cairo_move_to(cr, cx, cy - h * 0.55);
            cairo_line_to(cr, cx, cy + h * 0.55);
            cairo_stroke(cr);
            break;
        case Icon::Coin:
            // Coin ignores color: the coin palette, an ink outline, a darker inner ring, a lighter
            // star and a white highlight.
            cairo_arc(cr, cx, cy, h * 0.85, 0, 2 * M_PI);
            SetColor(cr, pal::kCoin);
            cairo_fill_preserve(cr);
            Outline(cr, s * 0.07);
            cairo_arc(cr, cx, cy, h * 0.55, 0, 2 * M_PI);
            SetColor(cr, Shade(pal::kCoin, 0.8));
            cairo_set_line_width(cr, s * 0.06);
            cairo_stroke(cr);
            Star(cr, cx, cy, h * 0.32, h * 0.14, 5, 0);
            SetColor(cr, Shade(pal::kCoin, 1.35));
            cairo_fill(cr);
            SoftDisc(cr, cx - h * 0.35, cy - h * 0.4, h * 0.3, pal::kWhite, 0.9);
            break;
    }
    cairo_restore(cr);
}

const Placed* Atlas::Find(const std::string& name) const {
    // The scan is linear and returns the first entry with the name, or null when there is none.
    // BuildAtlas relies on it for every sprite, so repeated names would share the first placement.
    for (const Placed& p : placed)
        if (p.name == name)
            return &p;
    return nullptr;
}

void MakeDirs(const std::string& path) {
    std::filesystem::create_directories(path);
}

void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::path p(path);
    // Parent folders are created first. Binary mode writes the text byte for byte, and any failure
    // exits with status 1.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary);
    if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size()))) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

void WritePng(const Image& img, const std::string& path) {
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    // Flushing makes sure cairo's pending drawing reaches the pixels before the PNG is written.
    cairo_surface_flush(img.surface);
    if (cairo_surface_write_to_png(img.surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

namespace {

// The atlas side that holds `used` pixels and a gap after them: a power of two where that is no
// larger, else `used` and the gap rounded up to four.
int AtlasSide(int used, int gap) {
    // The power of two starts at 64. Example: used 130, gap 2 gives pot 256 and tight (132 + 3) /
    // 4 * 4 = 132, so 132. With used 60, both are 64.
    int pot = 64;
    while (pot < used)
        pot *= 2;
    const int tight = (used + gap + 3) / 4 * 4;
    return std::min(pot, tight);
}

// Skyline packing at one width: each sprite (in the given order) goes where its top ends
// highest, the leftmost such place on a tie; a sprite keeps `gap` pixels from the ones above
// and beside it. Returns the rows used.
int PackSkyline(const std::vector<Sprite>& sprites, const std::vector<size_t>& order, int width, int gap,
                std::vector<Placed>& placed) {
    placed.clear();
    // The skyline: runs of columns [x, x + w) whose free space starts at row y.
    struct Run {
        int x, w, y;
    };
    // Runs stay sorted by x and together cover [0, width) with no gaps.
    std::vector<Run> sky = {{0, width, 0}};
    int used = 0;
    for (size_t i : order) {
        const Sprite& s = sprites[i];
        int bestY = -1, bestX = 0;
        size_t bestRun = 0;
        for (size_t r = 0; r < sky.size(); ++r) {
            // Runs are sorted by x, so once one start is too far right every later one is too.
            // BuildAtlas never tries a width below the widest sprite, so the first run always fits
            // and bestY gets set.
            if (sky[r].x + s.image.w > width)
                break;
            // The lowest row this sprite can start at, over every run it would span.
            int y = 0, covered = 0;
            for (size_t k = r; k < sky.size() && covered < s.image.w; ++k) {
                y = std::max(y, sky[k].y);
                covered += sky[k].w;
            }
            // Strictly lower only, so the leftmost place wins a tie.
            if (bestY < 0 || y < bestY) {
                bestY = y;
                bestX = sky[r].x;
                bestRun = r;
            }
        }
        placed.push_back({s.name, bestX, bestY, s.image.w, s.image.h});
        // used stops at the sprite's bottom without the gap; AtlasSide adds the gap when sizing.
        used = std::max(used, bestY + s.image.h);
        // The sprite and its gap become one run; the runs it covers shrink or go.
        const int right = std::min(width, bestX + s.image.w + gap);
        std::vector<Run> next(sky.begin(), sky.begin() + static_cast<long>(bestRun));
        next.push_back({bestX, right - bestX, bestY + s.image.h + gap});
        for (size_t k = bestRun; k < sky.size(); ++k) {
            const int end = sky[k].x + sky[k].w;
            if (end <= right)
                continue;
            const int x = std::max(sky[k].x, right);
            next.push_back({x, end - x, sky[k].y});
        }
        sky.swap(next);
    }
    return used;
}

}  // namespace

Atlas BuildAtlas(const std::string& imageName, std::vector<Sprite>& sprites, const std::string& pngPath,
                 const std::string& xmlPath, const std::string& rootName) {
    constexpr int gap = 2;
    std::vector<size_t> order(sprites.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Equal heights keep their input order, so the packing is reproducible. placed[k] always
    // belongs to sprites[order[k]].
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sprites[a].image.h > sprites[b].image.h; });
    int widest = 0;
    for (const Sprite& s : sprites)
        widest = std::max(widest, s.image.w);
    // The smallest picture that holds the sprites, the squarer one on a tie. Its sides need not be
    // powers of two: llvmpipe keeps every texel of an atlas for the whole game, and the rows a
    // power of two would add hold nothing. A gap of clear pixels stays to the right of and below
    // every sprite, so that filtering at its edge reads the same as inside the atlas.
    Atlas atlas;
    atlas.imageName = imageName;
    long bestArea = 0;
    // Every width that is a multiple of 4, from the widest sprite (at least 64) up to 2048, is
    // packed. Results taller than 4096 are rejected, and the first accepted one always wins
    // because bestArea starts at 0.
    for (int width = (std::max(widest, 64) + 3) / 4 * 4; width <= 2048; width += 4) {
        std::vector<Placed> placed;
        const int usedRows = PackSkyline(sprites, order, width, gap, placed);
        int usedColumns = 0;
        for (const Placed& p : placed)
            usedColumns = std::max(usedColumns, p.x + p.w);
        const int w = AtlasSide(usedColumns, gap), height = AtlasSide(usedRows, gap);
        if (height > 4096)
            continue;
        long a = long(w) * height;
        // The comparison is against the current best, so a tie in area goes to the shape with the
        // smaller difference between its sides.
        bool squarer = std::abs(w - height) < std::abs(atlas.width - atlas.height);
        if (bestArea == 0 || a < bestArea || (a == bestArea && squarer)) {
            bestArea = a;
            atlas.width = w;
            atlas.height = height;
            atlas.placed = placed;
        }
    }
    Image out(atlas.width, atlas.height);
    cairo_t* cr = out.Context();
    for (size_t k = 0; k < order.size(); ++k) {
        const Sprite& s = sprites[order[k]];
        const Placed& p = atlas.placed[k];
        cairo_set_source_surface(cr, s.image.surface, p.x, p.y);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    WritePng(out, pngPath);
    // The description lists sprites in the order they were drawn (stable, readable).
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" << rootName << " imagePath=\"" << imageName
        << "\">\n";
    // The description lists sprites in input order, with ".png" added to each name, and the
    // placement for each comes from Find.
    for (const Sprite& s : sprites) {
        const Placed* p = atlas.Find(s.name);
        xml << "  <Sprite n=\"" << s.name << ".png\" x=\"" << p->x << "\" y=\"" << p->y << "\" w=\"" << p->w
            << "\" h=\"" << p->h << "\"/>\n";
    }
    xml << "</" << rootName << ">\n";
    WriteText(xmlPath, xml.str());
    return atlas;
}

std::string XmlEscape(const std::string& s) {
    // Only the four characters below are replaced, and an apostrophe passes through unchanged.
    // Example: a<b & "c" becomes a&lt;b &amp; &quot;c&quot;.
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace assets
