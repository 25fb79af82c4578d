// Speech: one speech bubble of the in-round crowd: a nine-slice box with a line of text that
// fades in after a delay, stays for a hold time and fades out. The in-round screen owns eight
// in an EffectList and chooses the lines; a bubble only shows them.
// Depends on: effects, the nine-slice box, text boxes, the game globals (regions).
#pragma once

#include "Game/Effects/Box9.h"
#include "Game/Effects/Effect.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Vector.h"

class VertexBuffer;
class Renderer;

class Speech : public Effect {
public:
    enum { kStateIdle = 1, kStateFadingIn = 2, kStateShowing = 3 };
    static constexpr f32 kFadeSeconds = 0.1f;
    static constexpr f32 kMinTextHeight = 32.0f;

    Speech();

    // Builds the bubble and the text box; idle and inactive.
    void Init(VertexBuffer* vb);
    // Shows text at pos (mirrored bubbles grow to the left of pos) after delay seconds, holds it
    // hold seconds, then fades it out; the bubble is active until it has faded out.
    void Say(const wchar_t* text, const Vector3& pos, i32 flipX, i32 flipY, f32 hold, f32 delay);

    void Update(f32 dt) override;
    void PostUpdate() override {}
    void Draw(Renderer* r) override;
    // The two halves of Draw: the box, and the line over it. The in-round screen draws every
    // box before any line, so where two bubbles overlap neither hides the other's line.
    void DrawBubble(Renderer* r);
    void DrawLine(Renderer* r);

    Box9 bubble;
    TextBox text;
    f32 alpha = 0.0f;
    i32 state = kStateIdle;  // 1 idle, 2 waiting or fading in, 3 holding or fading out
    f32 timer = 0.0f;        // negative while a delay or the hold runs
    f32 hold = 2.0f;         // seconds
};
