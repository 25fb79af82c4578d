// Fever: the popping, breathing title word (implementation).
#include "Game/Effects/Fever.h"

#include "Game/Effects/GameFont.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr f32 kTitleScale = 1.2f;
constexpr f32 kGlyphPeriod = 2.3561945f;  // 3 pi / 4
constexpr f32 kLetterDelaySeconds = 0.05f;
constexpr f32 kPopInSeconds = 0.075f;
constexpr f32 kBreathDepth = 0.15f;
constexpr f32 kBounceSeconds = 1.5f;
constexpr i32 kGlyphShader = 19;
constexpr u32 kTitleAlignment = 36;

f32 GlyphPhase(i32 i) {
    return static_cast<f32>(i) * (2.0f * 3.14159265f / kGlyphPeriod) / 3.0f;
}
}  // namespace

Fever::Fever() : m_timer(0.0f), m_scale(kTitleScale) {}

void Fever::Init(VertexBuffer* vb) {
    m_scale = kTitleScale;
    Font* font = FindGameFont("white_text_74");
    m_title.SetVertexBuffer(vb);
    m_title.SetFont(font);
    m_title.SetAlignment(kTitleAlignment);
    m_title.SetBounds(-256, -64, 512, 128);
    m_title.SetCharSpacing(0.0f);
    m_title.SetScale(m_scale);
    const CString<wchar_t>& word = GameStrings::Instance()->Get(L"Fever");
    m_title.SetText(word.GetBuffer());

    // The laid-out positions skip the characters the font has no glyph for (they are padded at
    // the end), so each letter takes the next position only when it has a glyph of its own; a
    // letter without one keeps its place in the popping order but shows nothing.
    Array<Vector3> positions;
    m_title.GetCharacterPositions(positions);
    m_glyphs.RemoveAll();
    const CString<wchar_t>& text = m_title.GetText();
    i32 placed = 0;
    for (i32 i = 0; i < text.GetLength(); ++i) {
        FeverGlyph& g = m_glyphs.AddDefault();
        const u32 c = static_cast<u32>(text[i]);
        const bool drawn = !IsMissingGlyph(m_title.GetGlyph(c)) && placed < positions.GetCount();
        SpriteAnimation picture = drawn ? GetGlyphAnimation(font, c) : ZeroSpriteAnimation();
        Vector3 position = drawn ? positions[placed++] : Vector3(0.0f, 0.0f, 0.0f);
        g.sprite.SetVertexBuffer(vb);
        g.sprite.SetAnimation(picture);
        g.sprite.SetShader(kGlyphShader);
        g.sprite.SetAnchor(0.5f, 0.5f);
        g.offset = position * m_scale + Vector3(static_cast<f32>(picture.width) / 2.0f,
                                                static_cast<f32>(picture.height) / 2.0f, 0.0f);
        g.period = kGlyphPeriod;
        g.phase = GlyphPhase(i);
    }
    m_timer = 0.0f;
    m_active = 0;
}

void Fever::Start(const Vector3& pos, f32 delay) {
    for (i32 i = 0; i < m_glyphs.GetCount(); ++i)
        m_glyphs[i].phase = GlyphPhase(i);
    Parametric spring;
    spring.MakeSpring(32.0f, 0.0f, 3.0f, 0.0125f);
    m_tween.Reset();
    m_tween.SetScale(Vector3(1.2f, 1.2f, 1.0f), Vector3(1.0f, 1.0f, 1.0f), spring, kBounceSeconds, 0.0f);
    m_position = pos;
    m_timer = -delay;
    m_active = 1;
}

void Fever::Stop() {
    m_timer = 0.0f;
    m_active = 0;
}

void Fever::Update(f32 dt) {
    if (!m_active)
        return;
    m_timer += dt;
    for (FeverGlyph& g : m_glyphs)
        g.phase += dt;
    // The spring bounce repeats every 0.75 s.
    m_tween.Advance(2.0f * dt);
    if (m_tween.GetClock() > kBounceSeconds)
        m_tween.SetClock(0.0f);
}

f32 Fever::GetGlyphSize(i32 i) const {
    f32 e = m_timer - kLetterDelaySeconds * static_cast<f32>(i);
    if (e < 0.0f)
        return 0.0f;
    f32 u = std::min(e / kPopInSeconds, 1.0f);
    const FeverGlyph& g = m_glyphs[i];
    f32 breath = 0.5f - 0.5f * std::cos(g.period * g.phase);
    return (1.0f - (1.0f - u) * (1.0f - u)) * (m_scale - kBreathDepth * breath);
}

void Fever::Draw(Renderer* renderer) {
    if (!m_active)
        return;
    for (i32 i = 0; i < m_glyphs.GetCount(); ++i) {
        // Letters appear in order: once one is not shown yet, none after it is.
        if (m_timer - kLetterDelaySeconds * static_cast<f32>(i) < 0.0f)
            break;
        f32 f = GetGlyphSize(i);
        Transform t = m_tween.GetTransform();
        for (i32 r = 0; r < 3; ++r)
            for (i32 c = 0; c < 3; ++c)
                t.At(r, c) *= f;
        FeverGlyph& g = m_glyphs[i];
        Vector3 at = g.offset + m_position;
        t.e41 = at.x;
        t.e42 = at.y;
        t.e43 = at.z;
        g.sprite.SetTransform(t);
        g.sprite.SetColor(0xFFFFFFFF);
        g.sprite.Draw(renderer);
    }
}
