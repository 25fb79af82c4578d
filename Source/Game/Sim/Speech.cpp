// Speech: placing a bubble around its line of text, and the delay, fade-in, hold and fade-out.
#include "Game/Sim/Speech.h"

#include "Game/Effects/GameFont.h"
#include "Game/State/Globals.h"

#include <cmath>

namespace {

constexpr f32 kBorder = 16.0f;
constexpr f32 kInset = 7.0f;
constexpr u32 kTextAlignment = 33;
constexpr f32 kPadX = 12.0f;  // the bubble is this much wider than its text
constexpr f32 kPadY = 4.0f;

}  // namespace

Speech::Speech() {}

void Speech::Init(VertexBuffer* vb) {
    bubble.Init(vb, GetSpriteRect("speech_bubble"), kBorder, kBorder, kInset);
    text.SetVertexBuffer(vb);
    text.SetFont(FindGameFont("bubble_text_21"));
    text.SetAlignment(kTextAlignment);
    text.SetText(L"");
    alpha = 0.0f;
    state = kStateIdle;
    timer = 0.0f;
    hold = 2.0f;
    SetActive(false);
}

// The text is set first because its measured width and height size the bubble: the box is kPadX
// wider and kPadY taller than the text, with the height floored at kMinTextHeight. For text 100
// wide and 20 high, h is 32 and the bubble is 112 by 36.
void Speech::Say(const wchar_t* line, const Vector3& pos, i32 flipX, i32 flipY, f32 holdSeconds, f32 delay) {
    text.SetText(line);
    const f32 w = static_cast<f32>(text.GetTextWidth());
    const f32 textHeight = static_cast<f32>(text.GetTextHeight());
    const f32 h = textHeight > kMinTextHeight ? textHeight : kMinTextHeight;
    Vector3 p = pos;
    // A mirrored bubble grows to the left of pos.
    if (flipX == 1)
        p.x -= w;
    const f32 size[2] = {w + kPadX, h + kPadY};
    bubble.SetSize(size);
    bubble.m_flipX = static_cast<u8>(flipX);
    bubble.RebuildUVs();
    bubble.m_flipY = static_cast<u8>(flipY);
    bubble.RebuildUVs();
    bubble.SetPosition(p);
    text.SetPosition(p);
    // The text bounds take the height plus 2, truncated, so an h of 32 gives 34.
    text.SetBounds(6, 0, 128, static_cast<i32>(std::trunc(h + 2.0f)));
    state = kStateFadingIn;
    // The timer starts at minus the delay, so Update keeps alpha at zero until the delay has run
    // out.
    timer = -delay;
    alpha = 0.0f;
    hold = holdSeconds;
    SetActive(true);
}

// Each visible phase starts with the timer negative (first the delay, then the hold) and fades
// over kFadeSeconds once the timer passes zero. On entering the hold, any overshoot past
// kFadeSeconds is dropped. With a delay of 0.5, alpha is 0.5 at 0.55 s and full at 0.6 s.
void Speech::Update(f32 dt) {
    timer += dt;
    if (state == kStateFadingIn && timer > 0.0f) {
        alpha = timer / kFadeSeconds < 1.0f ? timer / kFadeSeconds : 1.0f;
        if (timer >= kFadeSeconds) {
            state = kStateShowing;
            timer = -hold;
        }
    } else if (state == kStateShowing && timer > 0.0f) {
        alpha = 1.0f - (timer / kFadeSeconds < 1.0f ? timer / kFadeSeconds : 1.0f);
        if (timer >= kFadeSeconds) {
            state = kStateIdle;
            timer = 0.0f;
            // Going inactive makes DrawBubble and DrawLine skip this bubble until the next Say.
            SetActive(false);
        }
    }
}

void Speech::Draw(Renderer* r) {
    DrawBubble(r);
    DrawLine(r);
}

void Speech::DrawBubble(Renderer* r) {
    if (!IsActive())
        return;
    bubble.m_alpha = alpha;
    bubble.Draw(r);
}

void Speech::DrawLine(Renderer* r) {
    if (!IsActive())
        return;
    text.SetAlpha(alpha);
    text.Draw(r);
}
