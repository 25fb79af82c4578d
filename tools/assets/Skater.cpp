// Skater sheets: 15 poses in 122 x 108 cells, 8 columns. Unflipped art faces -x; the
// contact point (wheels on the surface) is the bottom-centre of the cell, where the wheels
// end one clear row above the edge, and the hips sit about 33 px above it (36 units at the
// game's 1.1 scale), the spin pivot. No pose reaches a cell's edge.
//   0-1 riding   2 climbing   3 take-off crouch   4 tucked (air spin, pre-landing)
//   5 landing, arms out   6-7 landed   8-10 bail (tumbling)   11-12 fallen
//   13 knocked down by the board   14 the board alone
#include "AssetGen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace assets {

namespace {

struct P {
    double x, y;
};

struct Pose {
    P head, neck, hip;
    P kneeF, footF, kneeB, footB;  // front (left, leading) and back leg
    P elbowF, handF, elbowB, handB;
    bool board;
    P boardAt;
    double boardAngle;
    double spin;  // whole-figure rotation about the hips (radians)
};

struct SkinLook {
    Rgb shirt, helmet, deck, trousers, skin, shoes;
    bool female;
};

SkinLook LookFor(const SkinInfo& s, int index) {
    static const uint32_t shirts[] = {0xFF3E9A, 0x2EC4F1, 0x8BE04E, 0xFF8A3D,
                                      0xFFD36E, 0x9A7CFF, 0x3DDBB0, 0xFF5A5A};
    static const uint32_t helmets[] = {0x2EC4F1, 0xFFD36E, 0xFF3E9A, 0xFFFFFF,
                                       0x8BE04E, 0x2EC4F1, 0xFF8A3D, 0xFFD36E};
    static const uint32_t decks[] = {0x8BE04E, 0xFF3E9A, 0xFFD36E, 0x2EC4F1,
                                     0xFF3E9A, 0x8BE04E, 0x9A7CFF, 0xFF3E9A};
    static const uint32_t skins[] = {0xF2C9A0, 0xA86B45, 0xD9A074, 0xF5D9B8,
                                     0x6E4128, 0xD9A074, 0xF2C9A0, 0xA86B45};
    int k = index % 8;
    return {Hex(shirts[k]), Hex(helmets[k]), Hex(decks[k]),    Hex(0x2B2345),
            Hex(skins[k]),  Hex(0xF4F4F8),   s.sex == "female"};
}

P Rot(P p, P c, double a) {
    double s = std::sin(a), co = std::cos(a);
    return {c.x + (p.x - c.x) * co - (p.y - c.y) * s, c.y + (p.x - c.x) * s + (p.y - c.y) * co};
}

void Limb(cairo_t* cr, P a, P b, P c, double width, const Rgb& col) {
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_line_to(cr, c.x, c.y);
    SetColor(cr, pal::kInk);
    cairo_set_line_width(cr, width + 5);
    cairo_stroke(cr);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_line_to(cr, c.x, c.y);
    SetColor(cr, col);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void Board(cairo_t* cr, P at, double angle, const SkinLook& look) {
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    cairo_rotate(cr, angle);
    for (int i = -1; i <= 1; i += 2) {
        cairo_arc(cr, i * 18, 6, 4.2, 0, 2 * M_PI);
        SetColor(cr, pal::kSpot);
        cairo_fill_preserve(cr);
        Outline(cr, 2.5);
    }
    cairo_move_to(cr, -30, -4);
    cairo_curve_to(cr, -34, -4, -35, -8, -33, -9);
    cairo_line_to(cr, -29, -2);
    RoundedRect(cr, -29, -3, 58, 6, 3);
    cairo_move_to(cr, 29, -2);
    cairo_line_to(cr, 33, -9);
    FillVertical(cr, -6, 3, Shade(look.deck, 1.2), Shade(look.deck, 0.75));
    Outline(cr, 3);
    cairo_restore(cr);
}

// The pose with its spin applied: every point turned about the hips.
Pose Turned(const Pose& pose) {
    Pose p = pose;
    if (p.spin != 0) {
        P c = p.hip;
        for (P* q : {&p.head, &p.neck, &p.kneeF, &p.footF, &p.kneeB, &p.footB, &p.elbowF, &p.handF, &p.elbowB,
                     &p.handB})
            *q = Rot(*q, c, p.spin);
    }
    return p;
}

void Figure(cairo_t* cr, const Pose& pose, const SkinLook& look) {
    Pose p = Turned(pose);
    // back arm and leg (shaded)
    Limb(cr, p.neck, p.elbowB, p.handB, 6, Shade(look.shirt, 0.7));
    Limb(cr, p.hip, p.kneeB, p.footB, 8, Shade(look.trousers, 0.8));
    cairo_arc(cr, p.footB.x, p.footB.y, 4, 0, 2 * M_PI);
    SetColor(cr, Shade(look.shoes, 0.8));
    cairo_fill(cr);
    if (p.board)
        Board(cr, p.boardAt, p.boardAngle, look);
    Limb(cr, p.hip, p.kneeF, p.footF, 8.5, look.trousers);
    // shoes
    for (P f : {p.footF}) {
        cairo_save(cr);
        cairo_translate(cr, f.x - 2, f.y);
        RoundedRect(cr, -6, -4, 13, 7, 3);
        SetColor(cr, look.shoes);
        cairo_fill_preserve(cr);
        Outline(cr, 2.5);
        cairo_restore(cr);
    }
    // torso
    double dx = p.neck.x - p.hip.x, dy = p.neck.y - p.hip.y;
    double len = std::sqrt(dx * dx + dy * dy), ang = std::atan2(dy, dx);
    cairo_save(cr);
    cairo_translate(cr, p.hip.x, p.hip.y);
    cairo_rotate(cr, ang);
    RoundedRect(cr, -4, -10, len + 8, 20, 9);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, -10, 0, 10);
    Rgb hi = Shade(look.shirt, 1.2), lo = Shade(look.shirt, 0.8);
    cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    Outline(cr, 3);
    // a stripe across the shirt
    cairo_rectangle(cr, len * 0.45, -9, 4, 18);
    SetColor(cr, pal::kWhite, 0.75);
    cairo_fill(cr);
    cairo_restore(cr);
    // head with helmet
    if (look.female) {
        // ponytail trailing behind (to +x)
        cairo_move_to(cr, p.head.x + 6, p.head.y - 2);
        cairo_curve_to(cr, p.head.x + 16, p.head.y - 4, p.head.x + 20, p.head.y + 6, p.head.x + 17,
                       p.head.y + 12);
        SetColor(cr, pal::kInk);
        cairo_set_line_width(cr, 8);
        cairo_stroke_preserve(cr);
        SetColor(cr, Hex(0x7A3A20));
        cairo_set_line_width(cr, 4.5);
        cairo_stroke(cr);
    }
    cairo_arc(cr, p.head.x, p.head.y, 10.5, 0, 2 * M_PI);
    SetColor(cr, look.skin);
    cairo_fill_preserve(cr);
    Outline(cr, 3);
    // helmet: top half plus a small visor towards -x
    cairo_new_path(cr);
    cairo_arc(cr, p.head.x, p.head.y - 1, 12, M_PI * 1.0, M_PI * 2.0);
    cairo_line_to(cr, p.head.x - 15, p.head.y - 1);
    cairo_close_path(cr);
    FillVertical(cr, p.head.y - 13, p.head.y, Shade(look.helmet, 1.25), Shade(look.helmet, 0.85));
    Outline(cr, 3);
    // eye (facing -x)
    cairo_arc(cr, p.head.x - 5, p.head.y + 3, 1.8, 0, 2 * M_PI);
    SetColor(cr, pal::kInk);
    cairo_fill(cr);
    // front arm
    Limb(cr, p.neck, p.elbowF, p.handF, 6, look.shirt);
    cairo_arc(cr, p.handF.x, p.handF.y, 3.5, 0, 2 * M_PI);
    SetColor(cr, look.skin);
    cairo_fill_preserve(cr);
    Outline(cr, 2);
}

// How far the drawing reaches past a pose's points: limbs with their ink outline, shoes,
// the torso around the hips and neck, the helmet with its visor and a ponytail, and the
// board (wheels below, tail and nose kicked up).
struct Reach {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    void Add(P p, double l, double t, double r, double b) {
        left = std::min(left, p.x - l);
        top = std::min(top, p.y - t);
        right = std::max(right, p.x + r);
        bottom = std::max(bottom, p.y + b);
    }
};

Reach ReachOf(const Pose& pose, bool figure) {
    Pose p = Turned(pose);
    Reach r;
    if (p.board)
        r.Add(p.boardAt, 37, 11, 37, 12);
    if (!figure)
        return r;
    for (P q : {p.kneeF, p.kneeB, p.elbowF, p.elbowB, p.handF, p.handB})
        r.Add(q, 8, 8, 8, 8);
    for (P q : {p.footF, p.footB})
        r.Add(q, 10, 8, 8, 8);
    for (P q : {p.hip, p.neck})
        r.Add(q, 13, 13, 13, 13);
    r.Add(p.head, 17, 15, 23, 18);
    return r;
}

// Every pose keeps one clear pixel on each side of its cell, so none is cut off and none
// bleeds into its neighbour when the sheet is filtered. A pose that would cross an edge
// is moved back whole; the contact poses end on the cell's last clear row.
Pose FitInCell(Pose pose, bool figure = true) {
    const double inset = 1.0, w = kSkaterCellW - inset, h = kSkaterCellH - inset;
    Reach r = ReachOf(pose, figure);
    double dx = r.left < inset ? inset - r.left : (r.right > w ? w - r.right : 0);
    double dy = r.bottom > h ? h - r.bottom : (r.top < inset ? inset - r.top : 0);
    for (P* q : {&pose.head, &pose.neck, &pose.hip, &pose.kneeF, &pose.footF, &pose.kneeB, &pose.footB,
                 &pose.elbowF, &pose.handF, &pose.elbowB, &pose.handB, &pose.boardAt}) {
        q->x += dx;
        q->y += dy;
    }
    return pose;
}

// Pose table in cell coordinates (contact at (61, 108)), before fitting into the cell.
Pose MakePose(int frame) {
    const P board{61, 97.5};
    Pose r{};
    r.board = true;
    r.boardAt = board;
    switch (frame) {
        case 0:
        case 1: {
            double b = frame ? 2 : 0;
            r = {{55, 26 + b},
                 {58, 42 + b},
                 {63, 72 + b},
                 {47, 82 + b},
                 {44, 94},
                 {78, 84 + b},
                 {80, 94},
                 {45, 54 + b},
                 {34, 64 + b},
                 {74, 56 + b},
                 {88, 62 + b},
                 true,
                 board,
                 0,
                 0};
            break;
        }
        case 2:  // climbing: leaning into the wall, deeper knees
            r = {{48, 34}, {53, 48}, {64, 75}, {46, 82}, {42, 94}, {80, 84}, {82, 94}, {40, 56},
                 {30, 48}, {70, 60}, {84, 70}, true,     board,    0,        0};
            break;
        case 3:  // take-off crouch
            r = {{54, 44}, {58, 57}, {66, 80}, {46, 84}, {43, 94}, {84, 86}, {81, 94}, {44, 66},
                 {38, 80}, {76, 68}, {86, 80}, true,     board,    0,        0};
            break;
        case 4:  // tucked, grabbing the board
            r = {{50, 40}, {56, 52}, {66, 72}, {46, 70}, {44, 88}, {82, 72}, {80, 88}, {44, 62},
                 {50, 88}, {72, 64}, {70, 86}, true,     {61, 95}, 0,        0};
            break;
        case 5:  // landing, arms wide
            r = {{55, 24}, {58, 40}, {62, 70}, {46, 81}, {43, 94}, {77, 82}, {80, 94}, {40, 38},
                 {22, 30}, {76, 38}, {96, 28}, true,     board,    0,        0};
            break;
        case 6:  // landed, arms out
            r = {{56, 23}, {58, 39}, {62, 69}, {48, 81}, {44, 94}, {76, 82}, {80, 94}, {42, 44},
                 {24, 44}, {74, 44}, {94, 42}, true,     board,    0,        0};
            break;
        case 7:  // landed, arms coming down
            r = {{56, 24}, {58, 40}, {62, 70}, {48, 81}, {44, 94}, {76, 82}, {80, 94}, {44, 52},
                 {32, 60}, {72, 52}, {86, 58}, true,     board,    0,        0};
            break;
        case 8:
        case 9:
        case 10:  // bail: flailing and tipping over backwards, board gone
        {
            double k = frame - 8;
            r = {{55, 30},         {58, 45}, {62, 72}, {48, 80},         {38, 90}, {76, 84}, {86, 92},
                 {42, 36 - k * 4}, {30, 24}, {76, 36}, {92, 26 + k * 6}, false,    board,    0,
                 0.45 + 0.45 * k};
            for (P* q : {&r.hip, &r.head, &r.neck, &r.kneeF, &r.footF, &r.kneeB, &r.footB, &r.elbowF,
                         &r.handF, &r.elbowB, &r.handB}) {
                q->y += k * 8;
                q->x -= k * 9;
            }
            break;
        }
        case 11:  // fallen flat
        case 12: {
            double lift = frame == 12 ? -6 : 0;
            r = {{96, 92 + lift}, {82, 95},  {54, 99},  {38, 92}, {20, 101}, {40, 100}, {22, 104}, {76, 88},
                 {70, 80},        {84, 102}, {98, 104}, false,    board,     0,         0};
            break;
        }
        case 13:  // knocked down, sitting back
            r = {{80, 62},  {74, 76}, {60, 98},  {42, 86}, {26, 100}, {46, 92}, {30, 104}, {84, 88},
                 {92, 102}, {70, 90}, {80, 104}, false,    board,     0,        0};
            break;
        case 14:  // the board alone
            return FitInCell(r, false);
        default:
            break;
    }
    return FitInCell(r);
}

}  // namespace

namespace {
int SkinIndex(const SkinInfo& skin) {
    return skin.res.rfind("skin", 0) == 0 ? std::atoi(skin.res.c_str() + 4) : 0;
}
}  // namespace

void DrawSkaterPose(cairo_t* cr, const SkinInfo& skin, int frame) {
    SkinLook look = LookFor(skin, SkinIndex(skin));
    Pose pose = MakePose(frame);
    if (frame == 14)
        Board(cr, pose.boardAt, pose.boardAngle, look);
    else
        Figure(cr, pose, look);
}

void DrawHeroInAir(cairo_t* cr, double x, double y, double angle, double scale) {
    const SkinInfo hero{"", "skin0", "male", "dusk", 0};
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -kSkaterCellW / 2.0, -kSkaterCellH);
    DrawSkaterPose(cr, hero, 5);
    cairo_restore(cr);
}

Image DrawSkaterSheet(const SkinInfo& skin) {
    Image img(1024, 256);  // 8 x 2 cells of 122 x 108 in a power-of-two image
    cairo_t* cr = img.Context();
    for (int f = 0; f < kSkaterFrames; ++f) {
        cairo_save(cr);
        cairo_translate(cr, (f % kSkaterColumns) * kSkaterCellW, (f / kSkaterColumns) * kSkaterCellH);
        cairo_rectangle(cr, 0, 0, kSkaterCellW, kSkaterCellH);
        cairo_clip(cr);
        DrawSkaterPose(cr, skin, f);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    return img;
}

std::vector<Sprite> DrawSkinPackSprites(const std::vector<SkinInfo>& skins) {
    // location<i>: two 140 x 140 cards side by side: available, locked.
    std::vector<Sprite> out;
    for (size_t i = 0; i < skins.size(); ++i) {
        const SkinInfo& s = skins[i];
        Image card(280, 140);
        cairo_t* cr = card.Context();
        Image bg = DrawBackdrop(s.theme);
        Image sheet = DrawSkaterSheet(s);
        for (int f = 0; f < 2; ++f) {
            double ox = f * 140;
            cairo_save(cr);
            RoundedRect(cr, ox + 6, 6, 128, 128, 30);
            cairo_clip_preserve(cr);
            cairo_save(cr);
            cairo_translate(cr, ox + 6, 6);
            cairo_scale(cr, 128.0 / 600, 128.0 / 600);
            cairo_set_source_surface(cr, bg.surface, -212, -300);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_save(cr);
            cairo_translate(cr, ox + 70 - 61 * 1.1, 128 - 108 * 1.1 + 2);
            cairo_scale(cr, 1.1, 1.1);
            cairo_set_source_surface(cr, sheet.surface, -5 * kSkaterCellW, 0);  // frame 5, arms wide
            cairo_rectangle(cr, 0, 0, kSkaterCellW, kSkaterCellH);
            cairo_fill(cr);
            cairo_restore(cr);
            if (f == 1) {
                cairo_rectangle(cr, ox, 0, 140, 140);
                SetColor(cr, pal::kInk, 0.62);
                cairo_fill(cr);
                // padlock
                RoundedRect(cr, ox + 48, 66, 44, 36, 8);
                SetColor(cr, pal::kSpot);
                cairo_fill_preserve(cr);
                Outline(cr, 3.5);
                cairo_arc(cr, ox + 70, 66, 14, M_PI, 2 * M_PI);
                SetColor(cr, pal::kSpot);
                cairo_set_line_width(cr, 6);
                cairo_stroke(cr);
                cairo_arc(cr, ox + 70, 82, 5, 0, 2 * M_PI);
                SetColor(cr, pal::kInk);
                cairo_fill(cr);
            }
            cairo_restore(cr);
            RoundedRect(cr, ox + 6, 6, 128, 128, 30);
            SetColor(cr, f ? Shade(pal::kCyan, 0.5) : pal::kCyan);
            cairo_set_line_width(cr, 6);
            cairo_stroke_preserve(cr);
            Outline(cr, 2);
        }
        cairo_destroy(cr);
        out.push_back({"location" + std::to_string(i), std::move(card)});
    }
    return out;
}

Image DrawFriendSkinIcons(const std::vector<SkinInfo>& skins, int cell) {
    int width = 64;
    while (width < cell * static_cast<int>(skins.size()))
        width *= 2;
    Image img(width, cell);
    cairo_t* cr = img.Context();
    for (size_t i = 0; i < skins.size(); ++i) {
        SkinLook look = LookFor(skins[i], static_cast<int>(i));
        double ox = cell * static_cast<double>(i), c = cell / 2.0;
        RoundedRect(cr, ox + 3, 3, cell - 6, cell - 6, cell / 4.0);
        FillVertical(cr, 3, cell - 3, Shade(look.shirt, 1.1), Shade(look.shirt, 0.7));
        Outline(cr, 3);
        // a helmeted head
        cairo_arc(cr, ox + c, c + 4, cell * 0.24, 0, 2 * M_PI);
        SetColor(cr, look.skin);
        cairo_fill_preserve(cr);
        Outline(cr, 3);
        cairo_new_path(cr);
        cairo_arc(cr, ox + c, c + 2, cell * 0.27, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        FillVertical(cr, c - cell * 0.27, c + 2, Shade(look.helmet, 1.2), look.helmet);
        Outline(cr, 3);
    }
    cairo_destroy(cr);
    return img;
}

}  // namespace assets
