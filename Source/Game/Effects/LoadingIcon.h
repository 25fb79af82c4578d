// LoadingIcon: a small cross of four pulsing dots for pages that wait on the network.
#pragma once

#include "Game/Effects/Effect.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/Geometry.h"
#include "Tessam/Graphics/Sprites/Sprite.h"

class LoadingIcon : public Effect {
public:
    LoadingIcon();

    void Init(VertexBuffer* vb);
    void Start(f32 radius);
    void Stop() { SetActive(false); }
    void SetPosition(const Vector3& position) { m_position = position; }

    void Update(f32 dt) override;
    // Places the dots; the owner calls it every frame.
    void PostUpdate() override;
    void Draw(Renderer* renderer) override;

    i32 GetPipCount() const { return m_pips.GetCount(); }
    const Sprite& GetPip(i32 i) const { return m_pips[i]; }

    static const u32 kPalette[4];

private:
    VertexBuffer* m_vertexBuffer;
    ArrayFixed<Sprite> m_pips;
    SpriteAnimation m_animation;
    f32 m_clock;
    f32 m_radius;
    Vector3 m_position;
};
