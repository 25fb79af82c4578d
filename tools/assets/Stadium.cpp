// Backdrops (the stadium and one theme per skin), half-pipe front layers with the ramp's
// exact geometry, the crowd sheets, stars, light beams and the loading picture.
//
// World layout these images are drawn for (y grows downwards, screen 1024 units tall):
// backdrop 1024 x 1024 centred on (0, 0); light rig at y = -372 with lamps every 76 units
// from x = -338; stand rows at y = 39k - 109; half-pipe layer 1024 x 512 anchored
// bottom-centre at y = 512, lips at (+-250, 150), arcs of radius 158 about (+-92, 178);
// benches for the round's back crowd inside the bowl from y = 258 and a front stand for its
// front crowd from y = 374.
//
// Each theme is drawn as one scene reaching kBandWing units beyond the art on both sides: the
// art is the scene's middle 1024 columns, and the side band of a window wider than the game
// area shows what lies beyond (DrawBand), so that hills, roofs and stands run on into it.
#include "AssetGen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace assets {

namespace {

// The scene's extent in art units (the art spans 0..1024), with a margin for outlines.
constexpr int kBandWing = 512;
constexpr double kArtWidth = 1024;
constexpr double kSceneLeft = -kBandWing - 10, kSceneRight = kArtWidth + kBandWing + 10;
constexpr double kSceneWidth = kSceneRight - kSceneLeft;

double Ease(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

struct Theme {
    Rgb skyTop, skyLow, horizon, ground, accent, rampTop, rampLow, lip;
    bool stadium, stars, snow;
};

Theme GetTheme(const std::string& name) {
    Theme t{pal::kSkyTop,
            pal::kSkyLow,
            Hex(0x5B2A8C),
            pal::kStands,
            pal::kMagenta,
            pal::kRamp,
            Shade(pal::kRamp, 0.72),
            pal::kLip,
            false,
            true,
            false};
    if (name == "stadium")
        t.stadium = true;
    else if (name == "dusk")
        t.skyTop = Hex(0x1E1248), t.skyLow = Hex(0xC8507A), t.horizon = Hex(0xFF9E6B),
        t.ground = Hex(0x3A2160);
    else if (name == "beach")
        t.skyTop = Hex(0x2A1B5E), t.skyLow = Hex(0xFF7E79), t.horizon = Hex(0xFFD36E),
        t.ground = Hex(0xE9B77A), t.accent = Hex(0x2EC4F1), t.stars = false;
    else if (name == "city")
        t.skyTop = Hex(0x0E0A26), t.skyLow = Hex(0x2B2A6B), t.horizon = Hex(0x4A3C8F),
        t.ground = Hex(0x231A45), t.accent = Hex(0xFFD36E);
    else if (name == "snow")
        t.skyTop = Hex(0x14204A), t.skyLow = Hex(0x5E7AC0), t.horizon = Hex(0xBFD3F2),
        t.ground = Hex(0xE8F0FF), t.accent = Hex(0x2EC4F1), t.snow = true, t.rampTop = Hex(0xB0C4E6);
    else if (name == "neon")
        t.skyTop = Hex(0x0B0620), t.skyLow = Hex(0x240F4A), t.horizon = Hex(0x3A1C6B),
        t.ground = Hex(0x180C33), t.accent = Hex(0x8BE04E), t.stars = false;
    else if (name == "canyon")
        t.skyTop = Hex(0x24124A), t.skyLow = Hex(0xE0704A), t.horizon = Hex(0xFFB45E),
        t.ground = Hex(0x8C3B2E), t.accent = Hex(0xFFD36E);
    else if (name == "harbour")
        t.skyTop = Hex(0x0F1640), t.skyLow = Hex(0x35508E), t.horizon = Hex(0x6C8CC8),
        t.ground = Hex(0x1B2A5A), t.accent = Hex(0xFF3E9A);
    return t;
}

// Stars of the sky down to 0.7 of the horizon: count of them in [x0, x0 + width).
void Stars(cairo_t* cr, Rng& rng, int count, double x0, double width, double horizonY) {
    for (int i = 0; i < count; ++i) {
        double x = x0 + rng.Range(0, width), y = rng.Range(0, horizonY * 0.7), r = rng.Range(0.8, 2.2);
        SetColor(cr, pal::kWhite, rng.Range(0.35, 0.9));
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void Sky(cairo_t* cr, const Theme& t, double horizonY) {
    cairo_rectangle(cr, kSceneLeft, 0, kSceneWidth, 1024);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, horizonY);
    cairo_pattern_add_color_stop_rgb(p, 0, t.skyTop.r, t.skyTop.g, t.skyTop.b);
    cairo_pattern_add_color_stop_rgb(p, 0.7, t.skyLow.r, t.skyLow.g, t.skyLow.b);
    cairo_pattern_add_color_stop_rgb(p, 1, t.horizon.r, t.horizon.g, t.horizon.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    if (t.stars) {
        Rng rng(77);
        Stars(cr, rng, 90, 0, kArtWidth, horizonY);
        // as many to the unit beyond the art
        Rng band(78);
        Stars(cr, band, 45, -kBandWing, kBandWing, horizonY);
        Stars(cr, band, 45, kArtWidth, kBandWing, horizonY);
    }
}

// Light rig across the top: a truss with ten lamps at x = -338 + 76k (image x + 512).
void LightRig(cairo_t* cr, double y) {
    cairo_rectangle(cr, kSceneLeft, y - 14, kSceneWidth, 16);
    FillVertical(cr, y - 14, y + 2, Hex(0x4A3A78), Hex(0x2A1F4A));
    Outline(cr, 3);
    SetColor(cr, Hex(0x4A3A78));
    cairo_set_line_width(cr, 3);
    for (double x = -24 * std::ceil(kBandWing / 24.0); x < kArtWidth + kBandWing; x += 24) {
        cairo_move_to(cr, x, y - 14);
        cairo_line_to(cr, x + 12, y + 2);
        cairo_line_to(cr, x + 24, y - 14);
    }
    cairo_stroke(cr);
    for (int k = 0; k < 10; ++k) {
        double x = 512 - 338 + 76 * k;
        SoftDisc(cr, x, y + 8, 46, pal::kSpot, 0.45);
        RoundedRect(cr, x - 13, y - 6, 26, 20, 6);
        FillVertical(cr, y - 6, y + 14, Hex(0x3A2D66), Hex(0x1F173C));
        Outline(cr, 3);
        cairo_arc(cr, x, y + 12, 8, 0, M_PI);
        SetColor(cr, Shade(pal::kSpot, 1.3));
        cairo_fill(cr);
    }
}

// Tiered stands: bands every 39 units, rows at world y = 39k - 109 (image y + 512). Beyond the
// art the stands' top edge goes on down its curve and levels off lower in the band.
void Stands(cairo_t* cr, const Rgb& base, const Rgb& accent) {
    double top = 512 - 150, level = top + 70;
    cairo_move_to(cr, kSceneLeft, level);
    cairo_curve_to(cr, kSceneLeft + 200, level, -10 - 155, top + 50, -10, top + 30);
    cairo_curve_to(cr, 300, top - 10, 724, top - 10, 1034, top + 30);
    cairo_curve_to(cr, 1034 + 155, top + 50, kSceneRight - 200, level, kSceneRight, level);
    cairo_line_to(cr, kSceneRight, 700);
    cairo_line_to(cr, kSceneLeft, 700);
    cairo_close_path(cr);
    FillVertical(cr, top, 700, Shade(base, 0.8), Shade(base, 1.2));
    Outline(cr, 4);
    for (int k = 0; k < 8; ++k) {
        double y = 512 + 39 * k - 109;
        cairo_rectangle(cr, kSceneLeft, y - 2, kSceneWidth, 6);
        SetColor(cr, Shade(base, 0.6 + 0.05 * k));
        cairo_fill(cr);
        cairo_rectangle(cr, kSceneLeft, y - 4, kSceneWidth, 2);
        SetColor(cr, Shade(base, 1.4), 0.6);
        cairo_fill(cr);
    }
    // advertising-free banner ribbon with the accent colour
    cairo_rectangle(cr, kSceneLeft, 680, kSceneWidth, 22);
    FillVertical(cr, 680, 702, Shade(accent, 1.1), Shade(accent, 0.7));
    Outline(cr, 3);
    for (int i = -(kBandWing + 47) / 48; i < 22 + (kBandWing + 47) / 48; ++i) {
        cairo_arc(cr, 24 + i * 48, 691, 4, 0, 2 * M_PI);
        SetColor(cr, pal::kWhite, 0.7);
        cairo_fill(cr);
    }
}

// Beyond the art, a line of the band eases from the height where the art's line meets the
// picture's edge into the band's own, over kBandEase units.
constexpr double kBandEase = 200;

// One building from x to x + w with its roof h above the street, lit windows at random.
void Building(cairo_t* cr, const Theme& t, Rng& rng, double x, double w, double h) {
    double y = 700 - h;
    cairo_rectangle(cr, x, y, w, h + 330);
    FillVertical(cr, y, 700, Shade(t.ground, 1.35), t.ground);
    Outline(cr, 3);
    for (double wy = y + 18; wy < 680; wy += 28)
        for (double wx = x + 12; wx < x + w - 16; wx += 22)
            if (rng.Float() < 0.45) {
                cairo_rectangle(cr, wx, wy, 10, 14);
                SetColor(cr, pal::kSpot, rng.Range(0.5, 0.95));
                cairo_fill(cr);
            }
}

// The roofs of the art, then the band's: the street goes on, its buildings lower the farther
// they stand from the art, down to a low skyline of their own.
void CityRoofs(cairo_t* cr, const Theme& t) {
    Rng rng(5);
    double x = -20;
    while (x < 1040) {
        double w = rng.Range(60, 140), h = rng.Range(160, 420);
        Building(cr, t, rng, x, w, h);
        x += w + rng.Range(4, 18);
    }
    auto lower = [](double distance) { return Lerp(1.0, 0.5, Ease(distance / kBandEase)); };
    while (x < kSceneRight) {
        double w = rng.Range(60, 140), h = rng.Range(160, 420) * lower(x - kArtWidth);
        Building(cr, t, rng, x, w, h);
        x += w + rng.Range(4, 18);
    }
    Rng left(6);
    x = -20 - left.Range(4, 18);
    while (x > kSceneLeft) {
        double w = left.Range(60, 140), h = left.Range(160, 420) * lower(-x);
        Building(cr, t, left, x - w, w, h);
        x -= w + left.Range(4, 18);
    }
}

// A range of hills through a point every 64 units, the art's heights from the seed. Beyond the
// art the band's line starts at the height of the art's edge point and eases into a lower,
// gentler roll of its own, which ends level at the band's far end: wider windows stretch that
// end on.
void Hills(cairo_t* cr, const Theme& t, double baseY, double amp, uint32_t seed, const Rgb& c) {
    constexpr double kStep = 64;
    constexpr int kBandPoints = static_cast<int>(kBandWing / kStep);
    Rng rng(seed);
    std::vector<double> art;
    for (double x = 0; x <= kArtWidth; x += kStep)
        art.push_back(baseY - rng.Range(0, amp));
    Rng band(seed + 1000);
    const double level = baseY - 0.3 * amp;
    auto bandLine = [&](double edge) {
        std::vector<double> line;
        for (int k = 1; k <= kBandPoints; ++k) {
            double own = k >= kBandPoints - 1 ? level : baseY - amp * band.Range(0.15, 0.55);
            line.push_back(Lerp(edge, own, Ease(k * kStep / kBandEase)));
        }
        return line;
    };
    const std::vector<double> left = bandLine(art.front()), right = bandLine(art.back());
    cairo_move_to(cr, kSceneLeft, 1034);
    cairo_line_to(cr, kSceneLeft, left.back());
    for (int k = kBandPoints; k >= 1; --k)
        cairo_line_to(cr, -k * kStep, left[k - 1]);
    for (size_t i = 0; i < art.size(); ++i)
        cairo_line_to(cr, static_cast<double>(i) * kStep, art[i]);
    for (int k = 1; k <= kBandPoints; ++k)
        cairo_line_to(cr, kArtWidth + k * kStep, right[k - 1]);
    cairo_line_to(cr, kSceneRight, right.back());
    cairo_line_to(cr, kSceneRight, 1034);
    cairo_close_path(cr);
    FillVertical(cr, baseY - amp, 1024, Shade(c, 1.15), Shade(c, 0.8));
    Outline(cr, 3);
    (void)t;
}

void Sun(cairo_t* cr, double x, double y, double r, const Rgb& c) {
    SoftDisc(cr, x, y, r * 2.4, c, 0.5);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    FillVertical(cr, y - r, y + r, Shade(c, 1.3), c);
    cairo_new_path(cr);
}

// Glints on the water: count short strokes starting in [x0, x0 + width).
void Waves(cairo_t* cr, Rng& rng, int count, double x0, double width, double y) {
    for (int i = 0; i < count; ++i) {
        double sx = x0 + rng.Range(0, width), sy = rng.Range(y + 6, 760), w = rng.Range(20, 80);
        cairo_move_to(cr, sx, sy);
        cairo_line_to(cr, sx + w, sy);
        SetColor(cr, pal::kWhite, 0.35);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    }
}

void Sea(cairo_t* cr, double y, const Rgb& top, const Rgb& low) {
    cairo_rectangle(cr, kSceneLeft, y, kSceneWidth, 1024 - y);
    FillVertical(cr, y, 1024, top, low, false);
    Rng rng(9);
    Waves(cr, rng, 40, 0, kArtWidth, y);
    // beyond the art, ending short of the band's far end
    Rng band(10);
    Waves(cr, band, 16, -kBandWing + 20, kBandWing - 100, y);
    Waves(cr, band, 16, kArtWidth, kBandWing - 100, y);
}

void NeonGrid(cairo_t* cr, const Theme& t) {
    double hy = 560;
    cairo_rectangle(cr, kSceneLeft, hy, kSceneWidth, 464);
    FillVertical(cr, hy, 1024, t.ground, Shade(t.ground, 0.6), false);
    SetColor(cr, pal::kMagenta, 0.7);
    cairo_set_line_width(cr, 2.5);
    for (int i = -12; i <= 12; ++i) {
        cairo_move_to(cr, 512 + i * 20, hy);
        cairo_line_to(cr, 512 + i * 140, 1024);
    }
    for (double y = hy, step = 10; y < 1024; y += step, step *= 1.35) {
        cairo_move_to(cr, kSceneLeft, y);
        cairo_line_to(cr, kSceneRight, y);
    }
    cairo_stroke(cr);
    // six frames over the art, three more on either side beyond it
    for (int k = -3; k < 9; ++k) {
        const int odd = k & 1;
        RoundedRect(cr, 80 + k * 150, 200 + odd * 60, 90, 200, 14);
        SetColor(cr, odd ? pal::kCyan : pal::kLime, 0.85);
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
    }
}

// Four boats on the art, two more on either side beyond it.
void Boats(cairo_t* cr) {
    for (int k = -2; k < 6; ++k) {
        const int odd = k & 1;
        double x = 120 + k * 240, y = 610 + odd * 20;
        cairo_move_to(cr, x - 60, y);
        cairo_line_to(cr, x + 60, y);
        cairo_line_to(cr, x + 40, y + 24);
        cairo_line_to(cr, x - 40, y + 24);
        cairo_close_path(cr);
        SetColor(cr, odd ? pal::kMagenta : pal::kCyan);
        cairo_fill_preserve(cr);
        Outline(cr, 3);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x, y - 90);
        cairo_line_to(cr, x + 46, y - 8);
        cairo_close_path(cr);
        SetColor(cr, pal::kWhite, 0.95);
        cairo_fill_preserve(cr);
        Outline(cr, 3);
    }
}

// count flakes in [x0, x0 + width).
void Snowflakes(cairo_t* cr, Rng& rng, int count, double x0, double width) {
    for (int i = 0; i < count; ++i) {
        SetColor(cr, pal::kWhite, rng.Range(0.4, 0.95));
        cairo_arc(cr, x0 + rng.Range(0, width), rng.Range(0, 1024), rng.Range(1.5, 4), 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void Snowflakes(cairo_t* cr) {
    Rng rng(21);
    Snowflakes(cr, rng, 160, 0, kArtWidth);
    Rng band(22);
    Snowflakes(cr, band, 80, -kBandWing, kBandWing);
    Snowflakes(cr, band, 80, kArtWidth, kBandWing);
}

// The ramp's surface line in half-pipe image coordinates (x from 0, y from world y 0).
void RampSurfacePath(cairo_t* cr, double inset) {
    const double cx = 512;
    cairo_move_to(cr, kSceneLeft - 10, kLipY + inset);
    cairo_line_to(cr, cx - kLipX - inset * 0, kLipY + inset);
    cairo_line_to(cr, cx - kLipX + inset, kWallBottomY);
    cairo_arc_negative(cr, cx - kArcCentreX, kWallBottomY, kArcRadius - inset, M_PI, M_PI / 2);
    cairo_line_to(cr, cx + kArcCentreX, kFloorY - inset);
    cairo_arc_negative(cr, cx + kArcCentreX, kWallBottomY, kArcRadius - inset, M_PI / 2, 0);
    cairo_line_to(cr, cx + kLipX, kLipY + inset);
    cairo_line_to(cr, kSceneRight + 10, kLipY + inset);
}

// Seating of the round's back crowd block inside the bowl (backdrop image: world + 512 on
// both axes): one stepped bench a row, each a seat plank at the figures' hips and a riser
// down to the next row's plank, the last riser down to the bowl's floor. Each row's bench
// runs a seat and a half beyond its outermost figures; the ramp layer hides what passes
// its walls.
void BowlSeating(cairo_t* cr, const Theme& t) {
    const double cx = 512, cy = 512;
    const Rgb riser = Shade(pal::kStands, 1.25), plank = Shade(pal::kStands, 2.1);
    for (int r = 0; r < kBackRows; ++r) {
        const double y = cy + kBackRowsTop + r * kBackRowSpacing;
        const double half = (kBackRowSeats[r] - 1) * kSeatWidth / 2 + 1.5 * kSeatWidth;
        const double riserBottom = r + 1 < kBackRows ? y + kBackRowSpacing + 6 : cy + kFloorY;
        cairo_rectangle(cr, cx - half, y + 6, 2 * half, riserBottom - y - 6);
        FillVertical(cr, y + 6, riserBottom, riser, Shade(riser, 0.7));
        Outline(cr, 3);
        cairo_rectangle(cr, cx - half, y + 4, 2 * half, 5);
        SetColor(cr, plank);
        cairo_fill_preserve(cr);
        Outline(cr, 2);
        // seat marks: one notch between two seats
        SetColor(cr, t.accent, 0.55);
        for (double x = cx - half + kSeatWidth; x < cx + half - 4; x += kSeatWidth) {
            cairo_rectangle(cr, x - 1, y + 10, 2, 6);
            cairo_fill(cr);
        }
    }
}

// The front stand of the half-pipe layer (image y = world y, x = world + 512): a wall below
// the ramp's floor with the accent rail, then one stepped bench a row of the front crowd
// across the whole picture, whatever the screen's width.
void FrontStand(cairo_t* cr, const Theme& t) {
    const double top = kFrontRowsTop - 22;
    cairo_rectangle(cr, kSceneLeft, top, kSceneWidth, 532 - top);
    FillVertical(cr, top, 512, Shade(pal::kStands, 1.1), Shade(pal::kStands, 0.7), false);
    cairo_rectangle(cr, kSceneLeft, top - 4, kSceneWidth, 7);
    SetColor(cr, t.accent);
    cairo_fill_preserve(cr);
    Outline(cr, 2);
    const Rgb plank = Shade(pal::kStands, 2.1);
    for (int r = 0; r < kFrontRows; ++r) {
        const double y = kFrontRowsTop + r * kFrontRowSpacing;
        const double riserBottom = r + 1 < kFrontRows ? y + kFrontRowSpacing + 8 : 532;
        cairo_rectangle(cr, kSceneLeft, y + 8, kSceneWidth, riserBottom - y - 8);
        FillVertical(cr, y + 8, riserBottom, Shade(pal::kStands, 1.35 - 0.08 * r),
                     Shade(pal::kStands, 0.95 - 0.08 * r));
        Outline(cr, 2.5);
        cairo_rectangle(cr, kSceneLeft, y + 6, kSceneWidth, 5);
        SetColor(cr, plank);
        cairo_fill_preserve(cr);
        Outline(cr, 2);
        SetColor(cr, t.accent, 0.45);
        for (double x = 512 + kSeatWidth / 2; x < kSceneRight; x += kSeatWidth)
            for (double side : {-1.0, 1.0}) {
                cairo_rectangle(cr, 512 + side * (x - 512) - 1, y + 12, 2, 7);
                cairo_fill(cr);
            }
    }
}

// The game stretches the band's outer columns (and the sky's top row, the front stand's bottom
// row) over whatever of a window lies beyond the pictures. The outermost kEdgeWidth lines are made
// plain for that: each pixel is the per-channel median of the next kEdgeSample lines inwards, so
// a star, a snowflake or an outline near the edge leaves no streak across the window.
constexpr int kEdgeWidth = 4;
constexpr int kEdgeSample = 16;

enum class Edge { Left, Right, Top, Bottom };

void PlainEdge(Image& img, Edge edge) {
    cairo_surface_flush(img.surface);
    unsigned char* data = cairo_image_surface_get_data(img.surface);
    const int stride = cairo_image_surface_get_stride(img.surface);
    const bool columns = edge == Edge::Left || edge == Edge::Right;
    const int lines = columns ? img.h : img.w;
    auto pixel = [&](int along, int in) -> uint32_t* {
        // along: the position along the edge; in: lines from the edge inwards.
        int x = edge == Edge::Left ? in : edge == Edge::Right ? img.w - 1 - in : along;
        int y = edge == Edge::Top ? in : edge == Edge::Bottom ? img.h - 1 - in : along;
        if (columns)
            y = along;
        return reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride) + x;
    };
    for (int i = 0; i < lines; ++i) {
        uint32_t plain = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            unsigned char v[kEdgeSample];
            for (int k = 0; k < kEdgeSample; ++k)
                v[k] = static_cast<unsigned char>(*pixel(i, kEdgeWidth + k) >> shift);
            std::nth_element(v, v + kEdgeSample / 2, v + kEdgeSample);
            plain |= static_cast<uint32_t>(v[kEdgeSample / 2]) << shift;
        }
        for (int k = 0; k < kEdgeWidth; ++k)
            *pixel(i, k) = plain;
    }
    cairo_surface_mark_dirty(img.surface);
}

// A scene's canvas: the art's 0..1024 in the middle, kBandWing columns beyond it on each side.
Image SceneCanvas(int height, cairo_t*& cr) {
    Image img(static_cast<int>(kArtWidth) + 2 * kBandWing, height);
    cr = img.Context();
    cairo_translate(cr, kBandWing, 0);
    return img;
}

// Columns [x, x + w) of a picture as a picture of its own.
Image Columns(const Image& from, int x, int w) {
    Image img(w, from.h);
    cairo_t* cr = cairo_create(img.surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, from.surface, -x, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return img;
}

Image BackdropScene(const std::string& themeName) {
    Theme t = GetTheme(themeName);
    cairo_t* cr = nullptr;
    Image img = SceneCanvas(1024, cr);
    if (t.stadium) {
        Sky(cr, t, 360);
        // roof arches
        for (int i = 0; i < 2; ++i) {
            cairo_arc(cr, 512, 900 + i * 30, 760 - i * 20, M_PI * 1.08, M_PI * 1.92);
            SetColor(cr, Hex(0x4A3A78), 0.8);
            cairo_set_line_width(cr, 10);
            cairo_stroke(cr);
        }
        LightRig(cr, 140);
        // two big screens hung under the rig, inside the narrowest visible width
        for (int side = -1; side <= 1; side += 2) {
            double x = 512 + side * 150 - 85, y = 220;
            cairo_move_to(cr, x + 30, 150);
            cairo_line_to(cr, x + 30, y);
            cairo_move_to(cr, x + 140, 150);
            cairo_line_to(cr, x + 140, y);
            SetColor(cr, Hex(0x4A3A78));
            cairo_set_line_width(cr, 4);
            cairo_stroke(cr);
            RoundedRect(cr, x, y, 170, 100, 12);
            SetColor(cr, Hex(0x1F173C));
            cairo_fill_preserve(cr);
            Outline(cr, 4);
            cairo_save(cr);
            RoundedRect(cr, x + 10, y + 10, 150, 80, 6);
            cairo_clip(cr);
            FillVertical(cr, y + 10, y + 90, Hex(0x3A1C6B), Hex(0x120B2E), false);
            // an abstract replay: a ramp arc and a star burst in the accent colours
            cairo_arc_negative(cr, x + 85, y + 30, 50, M_PI, 0);
            SetColor(cr, side < 0 ? pal::kCyan : pal::kLime, 0.9);
            cairo_set_line_width(cr, 6);
            cairo_stroke(cr);
            SoftDisc(cr, x + 85, y + 40, 26, side < 0 ? pal::kMagenta : pal::kSpot, 0.9);
            for (double sx = x + 10; sx < x + 160; sx += 4) {
                cairo_move_to(cr, sx, y + 10);
                cairo_line_to(cr, sx, y + 90);
            }
            SetColor(cr, pal::kInk, 0.25);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        Stands(cr, pal::kStands, pal::kMagenta);
        // field floor
        cairo_rectangle(cr, kSceneLeft, 700, kSceneWidth, 324);
        FillVertical(cr, 700, 1024, Hex(0x2E1F57), Hex(0x1B1236), false);
        for (int i = 0; i < 10; ++i)
            SoftDisc(cr, 512 - 338 + 76 * i, 760, 70, pal::kSpot, 0.12);
    } else {
        double horizon = themeName == "city" ? 640 : 600;
        Sky(cr, t, horizon);
        if (themeName == "dusk") {
            Sun(cr, 700, 470, 90, Hex(0xFF9E6B));
            Hills(cr, t, 560, 120, 3, Hex(0x4A2A78));
            Hills(cr, t, 660, 80, 4, t.ground);
        } else if (themeName == "beach") {
            Sun(cr, 300, 440, 110, pal::kSpot);
            Sea(cr, 580, Hex(0x3C6FC0), Hex(0x213F86));
            cairo_rectangle(cr, kSceneLeft, 720, kSceneWidth, 304);
            FillVertical(cr, 720, 1024, t.ground, Shade(t.ground, 0.75), false);
            // palms
            for (int k = 0; k < 2; ++k) {
                double x = k ? 770 : 250, y = 740;
                cairo_move_to(cr, x, y);
                cairo_curve_to(cr, x + 10, y - 120, x - 10, y - 220, x + (k ? -30 : 30), y - 300);
                SetColor(cr, Hex(0x5A3A2A));
                cairo_set_line_width(cr, 18);
                cairo_stroke_preserve(cr);
                SetColor(cr, pal::kInk);
                cairo_set_line_width(cr, 3);
                cairo_stroke(cr);
                for (int l = 0; l < 5; ++l) {
                    double a = -M_PI / 2 + (l - 2) * 0.55;
                    double tx = x + (k ? -30 : 30), ty = y - 300;
                    cairo_move_to(cr, tx, ty);
                    cairo_curve_to(cr, tx + 80 * std::cos(a - 0.3), ty + 80 * std::sin(a - 0.3),
                                   tx + 130 * std::cos(a), ty + 130 * std::sin(a) + 40,
                                   tx + 150 * std::cos(a), ty + 150 * std::sin(a) + 70);
                    SetColor(cr, Hex(0x2E8C5A));
                    cairo_set_line_width(cr, 16);
                    cairo_stroke_preserve(cr);
                    SetColor(cr, pal::kInk);
                    cairo_set_line_width(cr, 2.5);
                    cairo_stroke(cr);
                }
            }
        } else if (themeName == "city") {
            cairo_arc(cr, 780, 220, 60, 0, 2 * M_PI);
            SetColor(cr, Hex(0xF4ECD0));
            cairo_fill(cr);
            CityRoofs(cr, t);
            cairo_rectangle(cr, kSceneLeft, 700, kSceneWidth, 324);
            FillVertical(cr, 700, 1024, Hex(0x2C2450), Hex(0x161029), false);
        } else if (themeName == "snow") {
            Hills(cr, t, 520, 220, 11, Hex(0x8FA6D8));
            Hills(cr, t, 640, 120, 12, t.ground);
            // nine firs on the art, four more on either side beyond it
            for (int k = -4; k < 13; ++k) {
                double x = 40 + k * 120, y = 700 + ((k + 12) % 3) * 12;
                cairo_move_to(cr, x, y - 110);
                cairo_line_to(cr, x + 40, y);
                cairo_line_to(cr, x - 40, y);
                cairo_close_path(cr);
                FillVertical(cr, y - 110, y, Hex(0x2E8C7A), Hex(0x1C5A50));
                Outline(cr, 3);
            }
            Snowflakes(cr);
        } else if (themeName == "neon")
            NeonGrid(cr, t);
        else if (themeName == "canyon") {
            Sun(cr, 512, 420, 120, pal::kSpot);
            Hills(cr, t, 560, 260, 31, Hex(0xB04E3A));
            Hills(cr, t, 690, 140, 32, t.ground);
        } else if (themeName == "harbour") {
            cairo_arc(cr, 250, 200, 50, 0, 2 * M_PI);
            SetColor(cr, Hex(0xF4ECD0));
            cairo_fill(cr);
            Sea(cr, 600, Hex(0x2B4A8C), Hex(0x142456));
            Boats(cr);
        }
    }
    BowlSeating(cr, t);
    cairo_destroy(cr);
    PlainEdge(img, Edge::Top);
    return img;
}

Image HalfPipeScene(const std::string& themeName) {
    Theme t = GetTheme(themeName);
    cairo_t* cr = nullptr;
    Image img = SceneCanvas(512, cr);
    // Everything below the surface line is the ramp body.
    RampSurfacePath(cr, 0);
    cairo_line_to(cr, kSceneRight + 10, 532);
    cairo_line_to(cr, kSceneLeft - 10, 532);
    cairo_close_path(cr);
    FillVertical(cr, kLipY, 512, t.rampTop, t.rampLow);
    cairo_new_path(cr);
    // plank rhythm inside the body
    cairo_save(cr);
    RampSurfacePath(cr, 0);
    cairo_line_to(cr, kSceneRight + 10, 532);
    cairo_line_to(cr, kSceneLeft - 10, 532);
    cairo_close_path(cr);
    cairo_clip(cr);
    SetColor(cr, Shade(t.rampLow, 0.8), 0.35);
    cairo_set_line_width(cr, 2);
    for (int i = 1; i < 8; ++i) {
        RampSurfacePath(cr, i * 22.0);
        cairo_stroke(cr);
    }
    for (double x = 8 - 46 * std::ceil(kBandWing / 46.0); x < kSceneRight; x += 46) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, 512);
    }
    SetColor(cr, Shade(t.rampLow, 0.85), 0.18);
    cairo_stroke(cr);
    cairo_restore(cr);
    FrontStand(cr, t);
    // the riding surface: a bright coping line with the lip edge
    RampSurfacePath(cr, 0);
    SetColor(cr, pal::kInk);
    cairo_set_line_width(cr, 9);
    cairo_stroke(cr);
    RampSurfacePath(cr, 0);
    SetColor(cr, Shade(t.rampTop, 1.2));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    for (int side = -1; side <= 1; side += 2) {
        // coping bars at the lips
        double x = 512 + side * kLipX;
        cairo_rectangle(cr, x - (side < 0 ? 10 : 0), kLipY - 3, 10, 10);
        cairo_arc(cr, x, kLipY + 1, 6, 0, 2 * M_PI);
        SetColor(cr, t.lip);
        cairo_fill_preserve(cr);
        Outline(cr, 3);
        // deck edge
        cairo_rectangle(cr, side < 0 ? kSceneLeft : x, kLipY + 2, side < 0 ? x - kSceneLeft : kSceneRight - x,
                        10);
        SetColor(cr, t.lip);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    PlainEdge(img, Edge::Bottom);
    return img;
}

}  // namespace

Image DrawBackdrop(const std::string& themeName) {
    return Columns(BackdropScene(themeName), kBandWing, static_cast<int>(kArtWidth));
}

Image DrawHalfPipe(const std::string& themeName) {
    return Columns(HalfPipeScene(themeName), kBandWing, static_cast<int>(kArtWidth));
}

// Both layers of the scene beyond the art, as the band shows them beside the game area (the
// backdrop centred on the area, the half-pipe layer on its bottom half): the right-hand side in
// columns 0..511, the left-hand one in 512..1023. Each side's edge next to the art is an edge of
// the picture, so the game's sampling never blends it with the other side.
Image DrawBand(const std::string& themeName) {
    Image scene = BackdropScene(themeName);
    Image front = HalfPipeScene(themeName);
    cairo_t* cr = cairo_create(scene.surface);
    cairo_set_source_surface(cr, front.surface, 0, 512);
    cairo_paint(cr);
    cairo_destroy(cr);
    PlainEdge(scene, Edge::Left);
    PlainEdge(scene, Edge::Right);
    Image band(2 * kBandWing, scene.h);
    cr = cairo_create(band.surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, scene.surface, -(kBandWing + kArtWidth), 0);
    cairo_rectangle(cr, 0, 0, kBandWing, scene.h);
    cairo_fill(cr);
    cairo_set_source_surface(cr, scene.surface, kBandWing, 0);
    cairo_rectangle(cr, kBandWing, 0, kBandWing, scene.h);
    cairo_fill(cr);
    cairo_destroy(cr);
    return band;
}

std::vector<Sprite> DrawStadiumSprites() {
    std::vector<Sprite> out;
    // The stadium's pictures are loaded for the whole game, where a band of their own would not
    // fit the memory kept for them: beside the game area the game stretches their plain outer
    // columns instead.
    Image back = DrawBackdrop("stadium"), front = DrawHalfPipe("stadium");
    for (Edge e : {Edge::Left, Edge::Right}) {
        PlainEdge(back, e);
        PlainEdge(front, e);
    }
    out.push_back({"stadium_bg", std::move(back)});
    out.push_back({"stadium_hp", std::move(front)});
    {
        // 7 x 4 cells of 32 x 44, 25 used: small seated spectators for the stands.
        Image img(224, 176);
        cairo_t* cr = img.Context();
        Rng rng(3);
        const Rgb shirts[] = {pal::kCyan,    pal::kLime,    pal::kMagenta, pal::kSpot,
                              Hex(0xFF8A3D), Hex(0x9A7CFF), pal::kWhite};
        const Rgb skins[] = {Hex(0xF2C9A0), Hex(0xD9A074), Hex(0xA86B45), Hex(0x6E4128), Hex(0xF5D9B8)};
        for (int c = 0; c < 25; ++c) {
            double ox = (c % 7) * 32 + 16, oy = (c / 7) * 44;
            Rgb shirt = Shade(shirts[c % 7], 0.6);
            Rgb skin = Shade(skins[(c * 3) % 5], 0.7);
            bool armsUp = (c % 3) == 0;
            if (armsUp) {
                cairo_move_to(cr, ox - 8, oy + 26);
                cairo_line_to(cr, ox - 12, oy + 12);
                cairo_move_to(cr, ox + 8, oy + 26);
                cairo_line_to(cr, ox + 12, oy + 12);
                SetColor(cr, skin);
                cairo_set_line_width(cr, 4);
                cairo_stroke(cr);
            }
            // the body's outline ends inside the cell: the next row's top pixel row is cut away
            RoundedRect(cr, ox - 10, oy + 21, 20, 21, 7);
            SetColor(cr, shirt);
            cairo_fill_preserve(cr);
            Outline(cr, 2);
            cairo_arc(cr, ox, oy + 15, 7.5, 0, 2 * M_PI);
            SetColor(cr, skin);
            cairo_fill_preserve(cr);
            Outline(cr, 2);
            if (rng.Float() < 0.5) {
                cairo_arc(cr, ox, oy + 13, 7.5, M_PI, 2 * M_PI);
                SetColor(cr, Shade(shirts[(c + 3) % 7], 0.6));
                cairo_fill(cr);
            }
        }
        cairo_destroy(cr);
        out.push_back({"crowd", std::move(img)});
    }
    {
        Image img(32, 32);
        cairo_t* cr = img.Context();
        SoftDisc(cr, 16, 16, 16, pal::kSpot, 0.7);
        SetColor(cr, pal::kWhite);
        cairo_move_to(cr, 16, 1);
        cairo_line_to(cr, 18, 14);
        cairo_line_to(cr, 31, 16);
        cairo_line_to(cr, 18, 18);
        cairo_line_to(cr, 16, 31);
        cairo_line_to(cr, 14, 18);
        cairo_line_to(cr, 1, 16);
        cairo_line_to(cr, 14, 14);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_destroy(cr);
        out.push_back({"star", std::move(img)});
    }
    {
        // A cone of light: narrow at the top-centre anchor, fading outwards and downwards.
        Image img(96, 256);
        cairo_t* cr = img.Context();
        cairo_move_to(cr, 40, 0);
        cairo_line_to(cr, 56, 0);
        cairo_line_to(cr, 96, 256);
        cairo_line_to(cr, 0, 256);
        cairo_close_path(cr);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 256);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.95, 0.75, 0.55);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.83, 0.43, 0.0);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        cairo_destroy(cr);
        out.push_back({"light_beam", std::move(img)});
    }
    return out;
}

Image DrawPeopleSheet() {
    // 45 types x 2 frames (arms down, arms up); types 25-44 are the back crowd: darker.
    const int cols = kPeopleColumns, cw = kPeopleCellW, ch = kPeopleCellH;
    Image img(512, 256);  // 16 x 6 cells
    cairo_t* cr = img.Context();
    const Rgb shirts[] = {pal::kCyan,    pal::kLime,    pal::kMagenta, pal::kSpot,
                          Hex(0xFF8A3D), Hex(0x9A7CFF), pal::kWhite,   Hex(0x3DDBB0)};
    const Rgb skins[] = {Hex(0xF2C9A0), Hex(0xD9A074), Hex(0xA86B45), Hex(0x6E4128), Hex(0xF5D9B8)};
    const Rgb hair[] = {Hex(0x2A1A10), Hex(0x7A4A20), Hex(0xE8C070), Hex(0x101010), Hex(0xB03A2A)};
    for (int type = 0; type < 45; ++type) {
        bool back = type >= 25;
        double dim = back ? 0.72 : 1.0;
        Rgb shirt = Shade(shirts[(type * 5) % 8], dim);
        Rgb skin = Shade(skins[(type * 7) % 5], dim);
        Rgb hairC = Shade(hair[(type * 3) % 5], dim);
        bool cap = (type % 4) == 1;
        for (int f = 0; f < 2; ++f) {
            int frame = type * 2 + f;
            double ox = (frame % cols) * cw + cw / 2.0, oy = (frame / cols) * ch;
            double bob = f ? -2 : 0;
            // arms
            cairo_set_line_width(cr, 4);
            SetColor(cr, skin);
            if (f) {
                cairo_move_to(cr, ox - 7, oy + 24 + bob);
                cairo_line_to(cr, ox - 12, oy + 8 + bob);
                cairo_move_to(cr, ox + 7, oy + 24 + bob);
                cairo_line_to(cr, ox + 12, oy + 8 + bob);
            } else {
                cairo_move_to(cr, ox - 8, oy + 24);
                cairo_line_to(cr, ox - 11, oy + 34);
                cairo_move_to(cr, ox + 8, oy + 24);
                cairo_line_to(cr, ox + 11, oy + 34);
            }
            cairo_stroke(cr);
            // body
            RoundedRect(cr, ox - 9, oy + 20 + bob, 18, 19 - bob, 6);
            SetColor(cr, shirt);
            cairo_fill_preserve(cr);
            Outline(cr, 2);
            // head
            cairo_arc(cr, ox, oy + 13 + bob, 7, 0, 2 * M_PI);
            SetColor(cr, skin);
            cairo_fill_preserve(cr);
            Outline(cr, 2);
            cairo_arc(cr, ox, oy + 12 + bob, 7, M_PI * 1.05, M_PI * 1.95);
            SetColor(cr, cap ? Shade(shirts[(type + 2) % 8], dim) : hairC);
            cairo_fill(cr);
            if (f) {
                cairo_arc(cr, ox, oy + 15 + bob, 2.2, 0, 2 * M_PI);  // cheering mouth
                SetColor(cr, pal::kInk);
                cairo_fill(cr);
            }
        }
    }
    cairo_destroy(cr);
    return img;
}

Image DrawLoadingPicture() {
    Image img(1024, 1024);
    cairo_t* cr = img.Context();
    cairo_rectangle(cr, 0, 0, 1024, 1024);
    cairo_pattern_t* p = cairo_pattern_create_radial(512, 440, 40, 512, 512, 700);
    cairo_pattern_add_color_stop_rgb(p, 0, pal::kSkyLow.r, pal::kSkyLow.g, pal::kSkyLow.b);
    cairo_pattern_add_color_stop_rgb(p, 1, pal::kSkyTop.r, pal::kSkyTop.g, pal::kSkyTop.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // rays
    RaysPath(cr, 512, 470, 24, 40, 760);
    SetColor(cr, pal::kSpot, 0.08);
    cairo_fill(cr);
    // a half-pipe silhouette with a skater in the air above it
    MiniRampPath(cr, 174, 850, 560, 30, 140, 320, 780);
    FillVertical(cr, 560, 780, pal::kRamp, Shade(pal::kRamp, 0.6));
    Outline(cr, 6);
    // the first skater flying over the bowl, arms out
    DrawHeroInAir(cr, 512, 470, -0.25, 2.8);
    for (int i = 0; i < 5; ++i)
        SoftDisc(cr, 330 + i * 90, 170 + (i % 2) * 40, 18, pal::kWhite, 0.8);
    cairo_destroy(cr);
    return img;
}

}  // namespace assets
