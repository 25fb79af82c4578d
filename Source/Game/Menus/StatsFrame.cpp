// StatsFrame: frame, depth masks and shadow edges of a scrolling list window.
#include "Game/Menus/StatsFrame.h"

#include "Game/State/Globals.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/Renderer.h"

namespace {
constexpr f32 kMaskHeight = 129.0f;  // the masks reach this far above and below the window
constexpr f32 kMaskLeft = 8.0f;      // the masks start this far left of the window
constexpr f32 kShadowInset = 4.5f;   // pixels of the shadow picture that overlap the window
constexpr i32 kShaderTextured = 1;
constexpr i32 kShaderPlainColour = 10;
constexpr u32 kMaskColour = 0xFFFF0000;

void SetupMask(Sprite& mask, VertexBuffer* vb, f32 x, f32 y, f32 width) {
    mask.SetVertexBuffer(vb);
    mask.SetAnimation(SpriteAnimation());
    mask.SetShader(kShaderPlainColour);
    mask.SetColor(kMaskColour);
    mask.SetAlpha(0.0f);
    mask.SetAnchor(0, 0);
    mask.SetSize(width * StatsFrame::kMaskScale, kMaskHeight * StatsFrame::kMaskScale);
    mask.SetPosition(Vector3(x * StatsFrame::kMaskScale, y * StatsFrame::kMaskScale, StatsFrame::kMaskDepth));
}
}  // namespace

void StatsFrame::Init(VertexBuffer* vb, const Vector3& origin, f32 width, f32 height, f32 maskWidthExtra) {
    f32 left = origin.x - kMaskLeft;
    SetupMask(m_topMask, vb, left, origin.y - kMaskHeight, width + maskWidthExtra);
    SetupMask(m_bottomMask, vb, left, origin.y + height, width + maskWidthExtra);

    // The picture holds two frames one above the other: 0 the shadow edge, 1 the background.
    SpriteAnimation pic = GetSpriteRect("friend_list_frame_shadow");
    pic.height /= 2;
    pic.dv *= 0.5f;
    pic.frames = 2;
    pic.framesX = 1;
    pic.framesY = 2;
    f32 h = static_cast<f32>(pic.height);
    f32 edge = h > 0 ? kShadowInset / h : 0.0f;

    Sprite* all[3] = {&m_frame, &m_topShadow, &m_bottomShadow};
    for (Sprite* s : all) {
        s->SetVertexBuffer(vb);
        s->SetAnimation(pic);
        s->SetShader(kShaderTextured);
        s->SetColor(0xFFFFFFFF);
    }
    m_frame.SetFrame(1);
    m_frame.SetSize(width, height);
    m_frame.SetPosition(origin);
    m_topShadow.SetAnchor(0, edge);
    m_topShadow.SetSize(width, h);
    m_topShadow.SetPosition(origin);
    m_bottomShadow.SetAnchor(0, 1.0f - edge);
    m_bottomShadow.SetSize(width, h);
    m_bottomShadow.SetFlipY(true);
    m_bottomShadow.SetPosition(Vector3(origin.x, origin.y + height, origin.z));
}

void StatsFrame::DrawBack(Renderer* renderer, f32 alpha) {
    m_frame.SetAlpha(alpha);
    m_frame.Draw(renderer);
}

void StatsFrame::DrawMasks(Renderer* renderer) {
    if (renderer)
        renderer->SetDepthTest(DEPTH_TEST_WRITE);
    m_topMask.Draw(renderer);
    m_bottomMask.Draw(renderer);
}

void StatsFrame::EndClip(Renderer* renderer) {
    if (renderer)
        renderer->SetDepthTest(DEPTH_OFF);
}

void StatsFrame::DrawShadows(Renderer* renderer, f32 alpha) {
    m_topShadow.SetAlpha(alpha);
    m_bottomShadow.SetAlpha(alpha);
    m_topShadow.Draw(renderer);
    m_bottomShadow.Draw(renderer);
}
