// Burst: the white pop of the skater's silhouette (implementation).
#include "Game/Effects/Burst.h"

#include "Game/Effects/SkinTextures.h"

#include <algorithm>

namespace {
constexpr f32 kBurstSeconds = 0.2f;
constexpr f32 kBurstAnchorY = 0.75f;
constexpr i32 kBurstShader = 8;
}  // namespace

Burst::Burst() : m_state(kDone), m_time(0.0f) {}

void Burst::Start(const Sprite& source, f32 delay) {
    m_sprite = source;
    // Move the anchor up the figure without moving the picture: shift the translation along the
    // sprite's own y axis by the same amount.
    const f32* anchor = source.GetAnchor();
    f32 shift = source.GetSize()[1] * (kBurstAnchorY - anchor[1]);
    Transform t = source.GetTransform();
    t.e41 += t.e21 * shift;
    t.e42 += t.e22 * shift;
    t.e43 += t.e23 * shift;
    m_sprite.SetTransform(t);
    m_sprite.SetAnchor(anchor[0], kBurstAnchorY);
    m_sprite.SetShader(kBurstShader);
    m_sprite.SetColor(0xFFFFFFFF);
    m_sprite.SetScale(1.0f, 1.0f);
    m_state = kPlaying;
    m_time = -delay;
    m_active = 1;
}

void Burst::Update(f32 dt) {
    if (m_state != kPlaying)
        return;
    m_time += dt;
    if (m_time > 0.0f) {
        f32 u = std::min(m_time / kBurstSeconds, 1.0f);
        f32 grow = 1.0f - u;
        f32 scale = 2.0f - grow * grow * grow;
        m_sprite.SetScale(scale, scale);
        m_sprite.SetAlpha(1.0f - u * u);
    }
    if (m_time >= kBurstSeconds) {
        m_state = kDone;
        m_time = 0.0f;
        m_active = 0;
    }
}

void Burst::Draw(Renderer* renderer) {
    // Nothing shows while the delay runs.
    if (m_state != kPlaying || m_time <= 0.0f)
        return;
    m_sprite.SetAnimation(GetSkinTextures()[kSkinSkater]);
    m_sprite.Draw(renderer);
}
