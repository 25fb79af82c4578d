// ScrollBar: a track and a thumb, each drawn as a top cap, a stretched middle and a bottom cap.
// The thumb shows the visible part of a content range; it shrinks while the content is
// overscrolled, never below 128 units, and fades in after it is shown.
#pragma once

#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/Sprites/Sprite.h"

class ScrollBar : public Renderable {
public:
    static constexpr f32 kMinThumbLength = 128.0f;

    ScrollBar();

    void Setup(VertexBuffer* vb);
    void SetRect(f32 x, f32 y, f32 width, f32 length);
    void SetRange(f32 lo, f32 hi);
    void SetPosition(f32 position) { m_position = position; }
    void SetAlpha(f32 alpha) { m_alpha = alpha; }
    void SetFade(f32 fade) { m_fade = fade; }
    f32 GetFade() const { return m_fade; }

    void Update(f32 dt);
    void Draw(Renderer* renderer) override;

    // The thumb's top and length for the current values; false when nothing is drawn.
    bool GetThumb(f32& top, f32& length) const;

private:
    void DrawColumn(Renderer* renderer, Sprite* parts, f32 top, f32 length, f32 alpha);

    Sprite m_track[3];  // top cap, middle, bottom cap
    Sprite m_thumb[3];
    f32 m_x, m_y, m_width, m_length;
    f32 m_lo, m_hi;
    f32 m_position;
    f32 m_alpha;
    f32 m_fade;
};
