// The UI atlas: buttons with pictograms, panels, nine-slices, scroll bar, particles.
// Pressed/off frames of two-frame buttons sit to the right of the normal frame.
#include "AssetGen.h"

#include <cmath>

namespace assets {

namespace {

double ButtonLip(double h) {
    return std::max(4.0, h * 0.08);
}

// A rounded, lit button body with a darker base lip; y0 is the top of the face.
void ButtonBody(cairo_t* cr, double x, double y, double w, double h, const Rgb& base, bool dim) {
    Rgb c = dim ? Shade(base, 0.62) : base;
    double r = h / 4;
    double lip = ButtonLip(h);
    RoundedRect(cr, x + 2, y + 2 + lip, w - 4, h - 4 - lip, r);
    SetColor(cr, Shade(c, 0.55));
    cairo_fill_preserve(cr);
    Outline(cr, 4);
    RoundedRect(cr, x + 2, y + 2, w - 4, h - 4 - lip, r);
    FillVertical(cr, y, y + h - lip, Shade(c, 1.25), c);
    Outline(cr, 4);
    // soft top-left highlight
    cairo_save(cr);
    RoundedRect(cr, x + 2, y + 2, w - 4, h - 4 - lip, r);
    cairo_clip(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x, y + (h - lip) * 0.5);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, dim ? 0.12 : 0.3);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    RoundedRect(cr, x + 8, y + 6, w - 16, (h - lip) * 0.45, r * 0.8);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

// A button body at x with its pictogram centred on the face; dim buttons get a greyer pictogram.
void ButtonWithIcon(cairo_t* cr, double x, double w, double h, const Rgb& base, bool dim, Icon icon) {
    ButtonBody(cr, x, 0, w, h, base, dim);
    DrawIcon(cr, icon, x + w / 2.0, (h - ButtonLip(h)) / 2.0, std::min(w, h) * 0.55,
             dim ? Shade(pal::kWhite, 0.7) : pal::kWhite);
}

Sprite IconButton(const std::string& name, int w, int h, const Rgb& colour, Icon icon) {
    Sprite s{name, Image(w, h)};
    cairo_t* cr = s.image.Context();
    ButtonWithIcon(cr, 0, w, h, colour, false, icon);
    cairo_destroy(cr);
    return s;
}

// Two frames side by side: normal, then selected/pressed/off.
Sprite TwoFrameButton(const std::string& name, int fw, int h, const Rgb& colour, const Rgb& selected,
                      Icon icon0, Icon icon1, bool secondDim) {
    Sprite s{name, Image(fw * 2, h)};
    cairo_t* cr = s.image.Context();
    ButtonWithIcon(cr, 0, fw, h, colour, false, icon0);
    ButtonWithIcon(cr, fw, fw, h, selected, secondDim, icon1);
    cairo_destroy(cr);
    return s;
}

// A rounded panel; the body fills the picture unless bodyTop and bodyH place it in a band.
Sprite Panel(const std::string& name, int w, int h, double inset, double radius, const Rgb& fill,
             double alpha, const Rgb& rim, int bodyTop = 0, int bodyH = -1) {
    Sprite s{name, Image(w, h)};
    cairo_t* cr = s.image.Context();
    if (bodyH < 0)
        bodyH = h;
    const double top = bodyTop + inset, bottom = bodyTop + bodyH - inset;
    RoundedRect(cr, inset, top, w - 2 * inset, bottom - top, radius);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, top, 0, bottom);
    cairo_pattern_add_color_stop_rgba(p, 0, Shade(fill, 1.25).r, Shade(fill, 1.25).g, Shade(fill, 1.25).b,
                                      alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, fill.r, fill.g, fill.b, alpha);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetColor(cr, rim);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    SetColor(cr, pal::kInk);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

// The new-skin panel, drawn centred on the screen. The skin card sits 171 above its centre
// (140 tall) and the OK button 50 below it (100 tall), with the title above the panel: so the
// body runs from 270 above the centre to 140 below it, and the rest of the picture is clear.
Sprite UnlockPanel() {
    Sprite s = Panel("unlock_bg", kUnlockPanelW, kUnlockPanelH, 6, 48, pal::kPanel, 0.94, pal::kSpot,
                     kUnlockPanelH / 2 - kUnlockBodyAbove, kUnlockBodyAbove + kUnlockBodyBelow);
    cairo_t* cr = s.image.Context();
    // a warm glow and rays behind the skin card
    const double cx = kUnlockPanelW / 2.0, cy = kUnlockPanelH / 2.0 - 171;
    cairo_save(cr);
    RoundedRect(cr, 6, kUnlockPanelH / 2.0 - kUnlockBodyAbove + 6, kUnlockPanelW - 12,
                kUnlockBodyAbove + kUnlockBodyBelow - 12, 44);
    cairo_clip(cr);
    RaysPath(cr, cx, cy, 16, 14, 150);
    SetColor(cr, pal::kSpot, 0.1);
    cairo_fill(cr);
    SoftDisc(cr, cx, cy, 110, pal::kSpot, 0.25);
    cairo_restore(cr);
    cairo_destroy(cr);
    return s;
}

Sprite SoftParticle(const std::string& name, int size, const Rgb& c, double hardness) {
    Sprite s{name, Image(size, size)};
    cairo_t* cr = s.image.Context();
    double r = size / 2.0;
    cairo_pattern_t* p = cairo_pattern_create_radial(r, r, 0, r, r, r);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, hardness, c.r, c.g, c.b, 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_destroy(cr);
    return s;
}

Sprite Logo() {
    // An emblem, no lettering: a badge with the half-pipe, a flying board and sparkles.
    // The menu hangs it 48 below the top edge and the skin button 28 below it, so its
    // height decides where the skin button lands: at kLogoH the button, its circle and the
    // new tag end above the score headers.
    const int w = 440, h = kLogoH;
    Sprite s{"logo", Image(w, h)};
    cairo_t* cr = s.image.Context();
    // drawn on a 440 x 240 design, scaled to fit the height and centred
    const double k = h / 240.0;
    cairo_translate(cr, w / 2.0 * (1 - k), 0);
    cairo_scale(cr, k, k);
    const double cx = w / 2.0, cy = 128;
    // rays behind the badge
    RaysPath(cr, cx, cy, 18, 16, 118);
    SetColor(cr, pal::kSpot, 0.3);
    cairo_fill(cr);
    // wide badge
    RoundedRect(cr, 24, 58, w - 48, 150, 60);
    FillVertical(cr, 58, 208, Hex(0x4A2A8C), pal::kPanel);
    Outline(cr, 6);
    RoundedRect(cr, 34, 68, w - 68, 130, 52);
    SetColor(cr, pal::kMagenta);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // the ramp inside the badge
    cairo_save(cr);
    RoundedRect(cr, 34, 68, w - 68, 130, 52);
    cairo_clip(cr);
    MiniRampPath(cr, 20, 420, 120, 0, 60, 100, 220);
    FillVertical(cr, 120, 200, pal::kRamp, Shade(pal::kRamp, 0.7));
    Outline(cr, 5);
    cairo_restore(cr);
    // the first skater in the air above the bowl, spilling out of the badge
    DrawHeroInAir(cr, cx + 6, 150, -0.22, 1.35);
    // motion arcs and sparkles
    SetColor(cr, pal::kWhite, 0.8);
    cairo_set_line_width(cr, 4);
    cairo_arc(cr, cx, 160, 110, M_PI * 1.18, M_PI * 1.36);
    cairo_stroke(cr);
    cairo_arc(cr, cx, 160, 126, M_PI * 1.2, M_PI * 1.32);
    cairo_stroke(cr);
    SoftDisc(cr, 92, 42, 20, pal::kWhite, 0.95);
    SoftDisc(cr, 352, 50, 16, pal::kWhite, 0.9);
    SoftDisc(cr, 330, 214, 14, pal::kSpot, 0.9);
    cairo_destroy(cr);
    return s;
}

Sprite TagNew() {
    Sprite s{"tag_new", Image(84, 84)};
    cairo_t* cr = s.image.Context();
    cairo_new_sub_path(cr);
    for (int i = 0; i < 24; ++i) {
        double a = i * M_PI / 12;
        double r = (i % 2) ? 30 : 39;
        double x = 42 + r * std::sin(a), y = 42 - r * std::cos(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    FillVertical(cr, 4, 80, Shade(pal::kMagenta, 1.2), Shade(pal::kMagenta, 0.8));
    Outline(cr, 4);
    DrawIcon(cr, Icon::Plus, 42, 42, 40, pal::kWhite);
    cairo_destroy(cr);
    return s;
}

// A ring just outside a 140-unit skin card.
Sprite SelectingCircle() {
    const int size = kSelectCircle;
    const double c = size / 2.0, r = c - 8;
    Sprite s{"selecting_circle", Image(size, size)};
    cairo_t* cr = s.image.Context();
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    SetColor(cr, pal::kInk);
    cairo_set_line_width(cr, 14);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    SetColor(cr, pal::kLime);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    for (int i = 0; i < 4; ++i) {
        double a = i * M_PI / 2 + M_PI / 4;
        SoftDisc(cr, c + r * std::cos(a), c + r * std::sin(a), 12, pal::kWhite, 0.9);
    }
    cairo_destroy(cr);
    return s;
}

Sprite PersonIcon(const std::string& name, const Rgb& back) {
    Sprite s{name, Image(96, 96)};
    cairo_t* cr = s.image.Context();
    RoundedRect(cr, 4, 4, 88, 88, 22);
    FillVertical(cr, 4, 92, Shade(back, 1.2), Shade(back, 0.8));
    Outline(cr, 4);
    cairo_save(cr);
    RoundedRect(cr, 4, 4, 88, 88, 22);
    cairo_clip(cr);
    SetColor(cr, pal::kWhite, 0.9);
    cairo_arc(cr, 48, 38, 17, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, 48, 96, 34, M_PI, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_destroy(cr);
    return s;
}

Sprite NetworkLogo() {
    // Generic "network" emblem: linked nodes in a rounded square.
    Sprite s{"network_logo", Image(160, 160)};
    cairo_t* cr = s.image.Context();
    RoundedRect(cr, 6, 6, 148, 148, 36);
    FillVertical(cr, 6, 154, Shade(pal::kCyan, 1.15), Shade(pal::kCyan, 0.7));
    Outline(cr, 5);
    double pts[4][2] = {{50, 56}, {112, 46}, {104, 112}, {48, 110}};
    SetColor(cr, pal::kWhite);
    cairo_set_line_width(cr, 7);
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            cairo_move_to(cr, pts[i][0], pts[i][1]);
            cairo_line_to(cr, pts[j][0], pts[j][1]);
        }
    cairo_stroke(cr);
    for (auto& p : pts) {
        cairo_arc(cr, p[0], p[1], 14, 0, 2 * M_PI);
        SetColor(cr, pal::kWhite);
        cairo_fill_preserve(cr);
        Outline(cr, 4);
    }
    cairo_destroy(cr);
    return s;
}

// The replay inset's frame: its hole is the 292-unit square the replay is drawn into, the
// rim a thin band round it, so the summary's share button (centred 56 below the screen's
// centre, 146 below the inset's) only sits on the rim's lower edge.
Sprite GifFrame() {
    const int size = kReplayInset + 2 * kReplayRim, rim = kReplayRim;
    Sprite s{"gif_frame", Image(size, size)};
    cairo_t* cr = s.image.Context();
    RoundedRect(cr, 1, 1, size - 2, size - 2, rim + 6);
    RoundedRect(cr, rim, rim, size - 2 * rim, size - 2 * rim, 6);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    FillVertical(cr, 4, size - 4, Shade(pal::kMagenta, 1.1), Shade(pal::kMagenta, 0.7));
    Outline(cr, 4);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (int i = 0; i < 4; ++i)
        SoftDisc(cr, (i % 2) ? size - rim / 2.0 : rim / 2.0, (i / 2) ? size - rim / 2.0 : rim / 2.0, 8,
                 pal::kSpot, 1.0);
    cairo_destroy(cr);
    return s;
}

Sprite Spacer() {
    Sprite s{"spacer", Image(420, 6)};
    cairo_t* cr = s.image.Context();
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 420, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 1, 420, 4);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_destroy(cr);
    return s;
}

Sprite ScrollBar() {
    // Left half: the track; right half: the thumb. Each a capsule cut into three rows of 32:
    // rounded top cap, straight middle (stretched by the game), rounded bottom cap.
    Sprite s{"scroll_bar", Image(32, 96)};
    cairo_t* cr = s.image.Context();
    for (int half = 0; half < 2; ++half) {
        RoundedRect(cr, half * 16 + 3, 1, 10, 94, 5);
        if (half)
            FillVertical(cr, 0, 96, Shade(pal::kCyan, 1.2), pal::kCyan, false);
        else {
            SetColor(cr, pal::kInk, 0.55);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    return s;
}

Sprite Exclaim() {
    Sprite s{"exclaim", Image(56, 72)};
    cairo_t* cr = s.image.Context();
    RoundedRect(cr, 4, 4, 48, 48, 16);
    cairo_move_to(cr, 20, 50);
    cairo_line_to(cr, 28, 68);
    cairo_line_to(cr, 36, 50);
    FillVertical(cr, 4, 68, Shade(pal::kSpot, 1.1), Shade(pal::kSpot, 0.85));
    Outline(cr, 4);
    cairo_new_path(cr);
    RoundedRect(cr, 23, 12, 10, 22, 5);
    SetColor(cr, pal::kInk);
    cairo_fill(cr);
    cairo_arc(cr, 28, 42, 5.5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

Sprite LoadingPip() {
    Sprite s{"loading_pip", Image(24, 24)};
    cairo_t* cr = s.image.Context();
    cairo_arc(cr, 12, 12, 10, 0, 2 * M_PI);
    SetColor(cr, pal::kWhite);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

Sprite Spark() {
    Sprite s{"spark_particle", Image(24, 24)};
    cairo_t* cr = s.image.Context();
    cairo_pattern_t* p = cairo_pattern_create_radial(12, 12, 0, 12, 12, 12);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 0.85, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.35, 1, 0.8, 0.25, 0.9);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.45, 0.05, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_destroy(cr);
    return s;
}

Sprite FrameShadow() {
    // Two frames stacked: 0 the shadow edge, 1 the list frame.
    Sprite s{"friend_list_frame_shadow", Image(64, 64)};
    cairo_t* cr = s.image.Context();
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 32);
    cairo_pattern_add_color_stop_rgba(p, 0, pal::kInk.r, pal::kInk.g, pal::kInk.b, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 1, pal::kInk.r, pal::kInk.g, pal::kInk.b, 0);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, 64, 32);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, 0, 32, 64, 32);
    SetColor(cr, pal::kPanel, 0.9);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

Sprite Tile(const std::string& name, const Rgb& c) {
    Sprite s{name, Image(32, 32)};
    cairo_t* cr = s.image.Context();
    cairo_rectangle(cr, 0, 0, 32, 32);
    SetColor(cr, Shade(c, 0.7));
    cairo_fill(cr);
    cairo_rectangle(cr, 1, 1, 30, 30);
    FillVertical(cr, 1, 31, Shade(c, 1.1), c, false);
    cairo_destroy(cr);
    return s;
}

Sprite WideButton(const std::string& name, const Rgb& colour, Icon a, Icon b) {
    const int w = 320, h = 96;
    Sprite s{name, Image(w, h)};
    cairo_t* cr = s.image.Context();
    ButtonBody(cr, 0, 0, w, h, colour, false);
    DrawIcon(cr, a, w / 2.0 - 40, 44, 56, pal::kWhite);
    DrawIcon(cr, b, w / 2.0 + 40, 44, 44, pal::kWhite);
    cairo_destroy(cr);
    return s;
}

}  // namespace

std::vector<Sprite> DrawUiSprites() {
    std::vector<Sprite> out;
    out.push_back(Logo());
    {
        Sprite cash{"cash", Image(56, 56)};
        cairo_t* cr = cash.image.Context();
        DrawIcon(cr, Icon::Coin, 28, 28, 52, pal::kWhite);
        cairo_destroy(cr);
        out.push_back(std::move(cash));
    }
    // The menu's option grid has 116-unit slots holding 112-unit buttons. The play button
    // spans two slots from the second (centred at -58, anchored at 18% of its width), so
    // at 208 wide it ends 5 units short of the video button in the fourth slot; it keeps
    // the grid's row height so it clears the row below.
    out.push_back(IconButton("play_button", kPlayButtonW, kGridButton, pal::kLime, Icon::Play));
    out.push_back(IconButton("trophy_button", 104, 104, pal::kCyan, Icon::Trophy));
    out.push_back(SelectingCircle());
    out.push_back(TagNew());
    out.push_back(IconButton("leaderboard_button", kGridButton, kGridButton, pal::kCyan, Icon::Trophy));
    out.push_back(IconButton("rate_button", kGridButton, kGridButton, pal::kCyan, Icon::ThumbsUp));
    out.push_back(IconButton("thumbsup_button", kGridButton, kGridButton, pal::kMagenta, Icon::People));
    out.push_back(TwoFrameButton("sound_button", kGridButton, kGridButton, pal::kCyan, pal::kCyan,
                                 Icon::Speaker, Icon::SpeakerOff, true));
    out.push_back(IconButton("back_button", 104, 104, pal::kCyan, Icon::Back));
    out.push_back(UnlockPanel());
    out.push_back(IconButton("ok_button", 168, 100, pal::kLime, Icon::Check));
    out.push_back(IconButton("yes_button", 168, 100, pal::kLime, Icon::Check));
    out.push_back(IconButton("no_button", 168, 100, pal::kMagenta, Icon::Cross));
    // One grid slot in the menu (and a corner button of the skin menu).
    out.push_back(IconButton("play_video_button", kGridButton, kGridButton, pal::kLime, Icon::Video));
    // The high-score tabs: three side by side on the narrowest screen (9:19.5, 472 units across).
    constexpr int kTabButtonWidth = 136;
    out.push_back(TwoFrameButton("stats_button", kTabButtonWidth, 88, Shade(pal::kCyan, 0.8), pal::kLime,
                                 Icon::Chart, Icon::Chart, false));
    out.push_back(TwoFrameButton("facebook_button", kTabButtonWidth, 88, Shade(pal::kCyan, 0.8), pal::kLime,
                                 Icon::People, Icon::People, false));
    out.push_back(TwoFrameButton("game_center_button", kTabButtonWidth, 88, Shade(pal::kCyan, 0.8),
                                 pal::kLime, Icon::Controller, Icon::Controller, false));
    {
        Sprite bg{"gamecenter_bg", Image(256, 256)};
        cairo_t* cr = bg.image.Context();
        SoftDisc(cr, 128, 128, 128, pal::kCyan, 0.55);
        DrawIcon(cr, Icon::Controller, 128, 128, 120, Shade(pal::kWhite, 0.95));
        cairo_destroy(cr);
        out.push_back(std::move(bg));
    }
    out.push_back(Tile("background_tile_purple_medium", Hex(0x3B2766)));
    out.push_back(Tile("background_tile_purple_light", Hex(0x5A3E94)));
    out.push_back(PersonIcon("friend_icon", Hex(0x6B4FB0)));
    out.push_back(PersonIcon("player_icon", Shade(pal::kCyan, 0.8)));
    out.push_back(WideButton("facebook_connect_button", pal::kCyan, Icon::People, Icon::Plus));
    out.push_back(WideButton("invite_friends_button", pal::kLime, Icon::Share, Icon::People));
    out.push_back(FrameShadow());
    out.push_back(NetworkLogo());
    out.push_back(GifFrame());
    // The summary stacks share (on the replay frame's lower rim) over play, 4 apart.
    out.push_back(IconButton("share_button", kShareButtonW, kShareButtonH, pal::kCyan, Icon::Share));
    out.push_back(Spacer());
    // Nine-slice: 100 px corners, art inset 20 px.
    out.push_back(Panel("popup_texture", 256, 256, 20, 56, pal::kPanel, 0.92, pal::kCyan));
    out.push_back(ScrollBar());
    out.push_back(Exclaim());
    out.push_back(SoftParticle("streak_particle", 32, pal::kWhite, 0.25));
    out.push_back(Spark());
    out.push_back(SoftParticle("fever_light", 32, pal::kWhite, 0.5));
    out.push_back(LoadingPip());
    // Nine-slice with 16 px corners; dark so the white bubble text reads.
    out.push_back(Panel("speech_bubble", 64, 64, 3, 16, Hex(0x2B1D4F), 0.95, pal::kWhite));
    return out;
}

Image DrawTutorialHand() {
    // Two frames of 58 x 96 from the top-left: pointing, pressing (with a tap ring).
    Image img(128, 128);
    cairo_t* cr = img.Context();
    for (int f = 0; f < 2; ++f) {
        double ox = f * 58, dy = f ? 8 : 0;
        if (f) {
            cairo_arc(cr, ox + 22, 14, 11, 0, 2 * M_PI);
            SetColor(cr, pal::kLime);
            cairo_set_line_width(cr, 4);
            cairo_stroke(cr);
        }
        // finger
        RoundedRect(cr, ox + 15, 8 + dy, 14, 44, 7);
        // palm
        RoundedRect(cr, ox + 12, 40 + dy, 40, 44, 14);
        SetColor(cr, pal::kWhite);
        cairo_fill_preserve(cr);
        Outline(cr, 3.5);
        RoundedRect(cr, ox + 15, 8 + dy, 14, 44, 7);
        SetColor(cr, pal::kWhite);
        cairo_fill_preserve(cr);
        Outline(cr, 3.5);
        for (int k = 0; k < 3; ++k) {
            RoundedRect(cr, ox + 29 + k * 7.5, 38 + dy, 8, 16, 4);
            SetColor(cr, Shade(pal::kWhite, 0.92));
            cairo_fill_preserve(cr);
            Outline(cr, 2.5);
        }
        RoundedRect(cr, ox + 16, 84 + dy * 0.5, 32, 8, 3);
        SetColor(cr, pal::kCyan);
        cairo_fill_preserve(cr);
        Outline(cr, 2.5);
    }
    cairo_destroy(cr);
    return img;
}

}  // namespace assets
