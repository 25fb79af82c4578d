// Small set-up helpers shared by the round's screens: text boxes and tween curves.
#include "Game/Round/RoundArt.h"

#include "Game/Effects/GameFont.h"
#include "Game/State/Globals.h"

namespace {
// One fixed tick, the same 0.0125 s as kReplayFrameSeconds, so curves advance in step with the
// recorded frames.
constexpr f32 kCurveStep = 0.0125f;
}

// The text is cleared last, so a box set up again drops whatever it showed before.
void SetupRoundText(TextBox& box, VertexBuffer* vb, const char* font, u32 alignment, i32 x, i32 y, i32 w,
                    i32 h, f32 scale) {
    box.SetVertexBuffer(vb);
    box.SetFont(FindGameFont(font));
    box.SetAlignment(alignment);
    box.SetBounds(x, y, w, h);
    box.SetScale(scale);
    box.SetText(L"");
}

void SetupRoundSprite(Sprite& sprite, VertexBuffer* vb, const char* region, i32 shader, f32 anchorX,
                      f32 anchorY) {
    sprite.SetVertexBuffer(vb);
    sprite.SetAnimation(GetSpriteRect(region));
    sprite.SetShader(shader);
    sprite.SetAnchor(anchorX, anchorY);
}

// The arguments go unchanged to MakeSpring, sampled at the fixed tick; the curve is returned by
// value.
Parametric SpringCurve(f32 k, f32 speed0, f32 c) {
    Parametric p;
    p.MakeSpring(k, speed0, c, kCurveStep);
    return p;
}

Parametric ExponentialCurve(f32 k) {
    Parametric p;
    p.MakeExponential(k, kCurveStep);
    return p;
}
