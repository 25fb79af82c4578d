// StatsFrame: frame, depth masks and shadow edges of a scrolling list window.
#include "Game/Menus/StatsFrame.h"

#include "Game/State/Globals.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/Renderer.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr f32 kMaskHeight = 129.0f;  // the masks reach this far above and below the window
constexpr f32 kMaskLeft = 8.0f;      // the masks start this far left of the window
constexpr f32 kShadowInset = 4.5f;   // pixels of the shadow picture that overlap the window
constexpr i32 kShaderTextured = 1;
constexpr i32 kShaderPlainColour = 10;
constexpr u32 kMaskColour = 0xFFFF0000;

void SetupMask(Sprite& mask, VertexBuffer* vb) {
    mask.SetVertexBuffer(vb);
    mask.SetAnimation(SpriteAnimation());
    mask.SetShader(kShaderPlainColour);
    mask.SetColor(kMaskColour);
    mask.SetAlpha(0.0f);
    mask.SetAnchor(0, 0);
}

// The mask over the area between the world corners a and b (at the list's depth), placed in the
// view's space: each corner moved along its ray from the eye to kMaskDepth nearer. False when the
// area is not in front of the eye.
bool FitMask(Sprite& mask, const Transform& view, Vector3 a, Vector3 b) {
    Transform::TransformCoord(view, a);
    Transform::TransformCoord(view, b);
    if (a.z + StatsFrame::kMaskDepth <= 0 || b.z + StatsFrame::kMaskDepth <= 0)
        return false;
    a = a * ((a.z + StatsFrame::kMaskDepth) / a.z);
    b = b * ((b.z + StatsFrame::kMaskDepth) / b.z);
    const Vector3 at(std::min(a.x, b.x), std::min(a.y, b.y), a.z);
    const f32 w = std::fabs(b.x - a.x), h = std::fabs(b.y - a.y);
    // Only when it changed: the vertices are written again only then.
    const f32* size = mask.GetSize();
    if (size[0] != w || size[1] != h)
        mask.SetSize(w, h);
    const Vector3 was = mask.GetPosition();
    if (was.x != at.x || was.y != at.y || was.z != at.z)
        mask.SetPosition(at);
    return true;
}
}  // namespace

void StatsFrame::Init(VertexBuffer* vb, const Vector3& origin, f32 width, f32 height, f32 maskWidthExtra) {
    const f32 left = origin.x - kMaskLeft, right = left + width + maskWidthExtra;
    SetupMask(m_topMask, vb);
    SetupMask(m_bottomMask, vb);
    m_topArea[0] = Vector3(left, origin.y - kMaskHeight, origin.z);
    m_topArea[1] = Vector3(right, origin.y, origin.z);
    m_bottomArea[0] = Vector3(left, origin.y + height, origin.z);
    m_bottomArea[1] = Vector3(right, origin.y + height + kMaskHeight, origin.z);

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
    const Transform view = renderer ? renderer->GetTransform(TRANSFORM_VIEW) : gViewTransform;
    const bool top = FitMask(m_topMask, view, m_topArea[0], m_topArea[1]);
    const bool bottom = FitMask(m_bottomMask, view, m_bottomArea[0], m_bottomArea[1]);
    if (renderer) {
        renderer->SetDepthTest(DEPTH_TEST_WRITE);
        renderer->SetTransform(TRANSFORM_VIEW, Transform::Identity());  // the masks are in view space
    }
    if (top)
        m_topMask.Draw(renderer);
    if (bottom)
        m_bottomMask.Draw(renderer);
    if (renderer)
        renderer->SetTransform(TRANSFORM_VIEW, view);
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
