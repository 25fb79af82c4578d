// Fever: the animated title word shown during a chain of perfect landings. Each letter pops in
// 0.05 s after the one before it, then breathes; the whole word bounces on a repeating spring.
#pragma once

#include "Game/Effects/Effect.h"
#include "Game/Effects/Tween.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"

struct FeverGlyph {
    Sprite sprite;
    Vector3 offset;  // from the word's position
    f32 period;
    f32 phase;
};

class Fever : public Effect {
public:
    Fever();

    void Init(VertexBuffer* vb);
    void Start(const Vector3& pos, f32 delay);
    void Stop();

    void Update(f32 dt) override;
    void PostUpdate() override {}
    void Draw(Renderer* renderer) override;

    i32 GetGlyphCount() const { return m_glyphs.GetCount(); }
    const FeverGlyph& GetGlyph(i32 i) const { return m_glyphs[i]; }
    f32 GetTimer() const { return m_timer; }
    // The size factor of glyph i at the current timer (0 while it is not shown yet).
    f32 GetGlyphSize(i32 i) const;

private:
    ArrayFixed<FeverGlyph> m_glyphs;
    TextBox m_title;
    Tween m_tween;
    Vector3 m_position;
    f32 m_timer;
    f32 m_scale;
};
