// LoadingIcon: the four pulsing dots (implementation).
#include "Game/Effects/LoadingIcon.h"

#include "Game/State/Globals.h"

#include <cmath>

namespace {
constexpr i32 kPipCount = 4;
constexpr i32 kPipRoom = 16;
constexpr i32 kPipShader = 8;
constexpr f32 kPipAlpha = 0.85f;
constexpr f32 kPi = 3.14159265f;
}  // namespace

const u32 LoadingIcon::kPalette[4] = {0xFF43A0FF, 0xFFBD2FF3, 0xFFFF3CA2, 0xFFFCDF0D};

LoadingIcon::LoadingIcon() : m_vertexBuffer(nullptr), m_clock(0.0f), m_radius(0.0f) {}

void LoadingIcon::Init(VertexBuffer* vb) {
    m_vertexBuffer = vb;
    m_clock = 0.0f;
    m_animation = GetSpriteRect("loading_pip");
    m_pips.Reserve(kPipRoom);
}

void LoadingIcon::Start(f32 radius) {
    m_radius = radius;
    m_pips.RemoveAll();
    for (i32 i = 0; i < kPipCount; ++i) {
        Sprite& pip = m_pips.AddDefault();
        pip.SetVertexBuffer(m_vertexBuffer);
        pip.SetAnimation(m_animation);
        pip.SetShader(kPipShader);
        pip.SetColor(kPalette[(i + 2) % kPipCount]);
        pip.SetAnchor(0.5f, 0.5f);
        pip.SetSize(2.0f * radius, 2.0f * radius);
    }
    m_clock = 0.0f;
    m_active = 1;
}

void LoadingIcon::Update(f32 dt) {
    if (m_active)
        m_clock += dt;
}

void LoadingIcon::PostUpdate() {
    if (!m_active)
        return;
    f32 n = static_cast<f32>(m_pips.GetCount());
    for (i32 i = 0; i < m_pips.GetCount(); ++i) {
        f32 fi = static_cast<f32>(i);
        f32 wave = 0.5f - 0.5f * std::cos(fi * kPi / n + m_clock * kPi / 2.0f);
        f32 scale = 1.0f - 0.5f * wave;
        f32 a = fi * 2.0f * kPi / n - kPi / 8.0f;
        Sprite& pip = m_pips[i];
        pip.SetAlpha(kPipAlpha);
        pip.SetScale(scale, scale);
        pip.SetPosition(Vector3(m_position.x + m_radius * std::cos(a), m_position.y - m_radius * std::sin(a),
                                m_position.z));
    }
}

void LoadingIcon::Draw(Renderer* renderer) {
    if (!m_active)
        return;
    for (Sprite& pip : m_pips)
        pip.Draw(renderer);
}
