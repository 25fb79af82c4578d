// GameUI as the replay view: seeking the recorded-frame ring, drawing one recorded frame of the
// scene, and the looping replay inset of the round's end with its depth-only clipping mask.
#include "Game/Round/GameUI.h"

#include "Game/Round/ReplayMath.h"
#include "Game/State/Globals.h"
#include "Tessam/Graphics/Graphics.h"

#include <cstring>

namespace {

constexpr f32 kInsetHalf = 146.0f;
constexpr f32 kInsetCentreY = -128.0f;
constexpr f32 kInsetFarDistance = 800.0f;
constexpr i32 kMaskVertices = 16;
constexpr i32 kMaskShader = 10;
// Outer corner k and inner corner k alternate; eight triangles fill the frame between them.
constexpr u32 kMaskIndices[24] = {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5, 4, 6, 5, 5, 6, 7, 6, 0, 7, 7, 0, 1};

void WriteMaskVertex(u8* at, f32 x, f32 y, f32 z) {
    const f32 position[3] = {x, y, z};
    std::memcpy(at, position, sizeof position);
    const u8 color[4] = {0xFF, 0xFF, 0xFF, 0x00};  // transparent white: only depth counts
    std::memcpy(at + 12, color, sizeof color);
    const f32 uv[2] = {0.0f, 0.0f};
    std::memcpy(at + 16, uv, sizeof uv);
}

}  // namespace

void GameUI::Seek(f32 t) {
    m_replayIndex = RingIndexBack(gFrameIndex, SeekRecordsBack(t), kFrameRingSize);
    f32 p = std::max(m_replaySeekTime, t);
    f32 d = p - t;
    m_background.Update(d);
    m_crowd[0].Update(d);
    m_replaySeekTime = t;
}

void GameUI::GetPosition(Vector3& out) {
    if (m_replayIndex >= 0 && m_replayIndex < gFrameRing.GetCount())
        out = gFrameRing[m_replayIndex].pos;
    else
        out = Vector3(0.0f, 0.0f, 0.0f);
}

void GameUI::DrawFrame(Renderer* r) {
    m_background.PostUpdate();
    m_background.DrawBackLayer(r);
    m_crowd[1].Draw(r);
    m_background.DrawFrontLayer(r);
    m_skater.PostUpdate();
    if (m_replayIndex >= 0 && m_replayIndex < gFrameRing.GetCount())
        m_skater.DrawRecordedFrame(gFrameRing[m_replayIndex], r);
    m_crowd[0].Draw(r);
}

void GameUI::DrawReplayInset(Renderer* r) {
    if (m_replayClock < 0.0f)
        return;
    f32 s = InsetScale(m_replayClock);
    i32 back = InsetRecordsBack(m_replayClock);
    m_replayClock = WrapInsetClock(m_replayClock);
    m_replayIndex = RingIndexBack(gFrameIndex, back, kFrameRingSize);
    if (s <= 0.0f)
        return;

    m_replayFrame.SetScale(s, s);
    m_replayFrame.SetPosition(Vector3(0.0f, kInsetCentreY, 0.0f));
    m_replayFrame.Draw(r);

    // The mask: depth only, around the inset square, so the scene drawn next shows only inside it.
    // Without room in the buffer the mask is skipped and the replay is drawn unclipped.
    r->SetDepthTest(DEPTH_TEST_WRITE);
    VertexBufferMap mask = m_vertexBuffer ? m_vertexBuffer->Allocate(kMaskVertices) : VertexBufferMap();
    if (mask.IsValid() && !mask.IsEmpty()) {
        VertexLock lock = mask.Lock(0, 8);
        f32 h = kInsetHalf * s;
        const f32 outer[4][2] = {{m_visibleMin.x, m_visibleMin.y},
                                 {m_visibleMax.x, m_visibleMin.y},
                                 {m_visibleMax.x, m_visibleMax.y},
                                 {m_visibleMin.x, m_visibleMax.y}};
        const f32 inner[4][2] = {
            {-h, kInsetCentreY - h}, {h, kInsetCentreY - h}, {h, kInsetCentreY + h}, {-h, kInsetCentreY + h}};
        for (i32 k = 0; k < 4; ++k) {
            WriteMaskVertex(lock.data + (2 * k) * lock.stride, outer[k][0], outer[k][1],
                            m_visibleMin.z - 1.0f);
            WriteMaskVertex(lock.data + (2 * k + 1) * lock.stride, inner[k][0], inner[k][1], -1.0f);
        }
        r->SetVertexBuffer(m_vertexBuffer);
        r->SetTexture(0, nullptr);
        r->SetShader(kMaskShader);
        r->DrawIndexed(mask.start, kMaskIndices, 8);
    }

    Transform savedView = r->GetTransform(TRANSFORM_VIEW);
    Transform savedProjection = r->GetTransform(TRANSFORM_PROJECTION);
    f32 k = kInsetHalf * 2.0f * s / (m_visibleMax.x - m_visibleMin.x);
    Transform view = gViewTransform;
    for (i32 row = 0; row < 2; ++row)
        for (i32 col = 0; col < 3; ++col)
            view.At(row, col) *= k;
    Vector3 p;
    GetPosition(p);
    f32 half = kInsetHalf * s / k;
    f32 c = p.y;
    if (p.y - half < m_visibleMin.y)
        c = m_visibleMin.y + half;
    if (c + half > m_visibleMax.y)
        c = m_visibleMax.y - half;
    view.e41 = 0.0f;
    view.e42 = -c * view.e22;
    view.e43 = kCameraDepth;
    Transform projection;
    // The eye stands in front of the inset's centre; the projection takes its offset in pixels.
    f32 pixels = GameAreaPixelsPerUnit(GetScreenWidthF(), GetScreenHeightF());
    BuildOffCentrePerspective(0.0f, -kInsetCentreY * s * pixels, kCameraDepth, kNearDivisor,
                              kInsetFarDistance, projection);
    r->SetTransform(TRANSFORM_VIEW, view);
    r->SetTransform(TRANSFORM_PROJECTION, projection);
    DrawFrame(r);
    // The recorded pose was written into the live skater's sprites: give them back the live
    // pose, so a drawing without an update in between still shows the skater where it is.
    m_skater.PostUpdate();
    r->SetDepthTest(DEPTH_OFF);
    r->SetTransform(TRANSFORM_VIEW, savedView);
    r->SetTransform(TRANSFORM_PROJECTION, savedProjection);
    // The mask's vertices are given back only once the batches that use them are drawn.
    r->Flush();
    mask.Release();
}
