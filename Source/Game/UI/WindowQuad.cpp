// WindowQuad: the quad sized to the window and drawn through the camera's own view.
#include "Game/UI/WindowQuad.h"

#include "Game/State/Globals.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/Renderer.h"

void WindowQuad::Setup(VertexBuffer* vb, i32 shader, u32 color, f32 alpha) {
    SetVertexBuffer(vb);
    SetAnimation(ZeroSpriteAnimation());
    SetColor(color);
    SetShader(shader);
    SetAnchor(0.0f, 0.0f);
    SetAlpha(alpha);
}

void WindowQuad::Draw(Renderer* renderer) {
    const Transform view = renderer ? renderer->GetTransform(TRANSFORM_VIEW) : gViewTransform;
    const Transform still = CameraView(view);
    Vector3 a, b;
    GetWindowRect(still, a, b);
    // Only when it changed: the vertices are written again only then.
    const f32* size = GetSize();
    if (size[0] != b.x - a.x || size[1] != b.y - a.y)
        SetSize(b.x - a.x, b.y - a.y);
    const Vector3 at = GetPosition();
    if (at.x != a.x || at.y != a.y || at.z != a.z)
        SetPosition(a);
    if (!renderer) {
        Sprite::Draw(renderer);
        return;
    }
    renderer->SetTransform(TRANSFORM_VIEW, still);
    Sprite::Draw(renderer);
    renderer->SetTransform(TRANSFORM_VIEW, view);
}
