// Shared helpers of the widget tests (implementation).
#include "UITestSupport.h"

#include "Game/State/Globals.h"
#include "Tessam/Graphics/Graphics.h"

#include <cmath>

namespace uitest {

// The log is null until a test points it at a vector, and until then recorders only count their
// own calls.
std::vector<int>* Recorder::log = nullptr;

void SetScreen(int width, int height) {
    Graphics::SetScreenSize(width, height);
    gCamera.transform = Transform::Identity();
    gCamera.transform.e43 = -kCameraDepth;
    gCamera.depth = kCameraDepth;
    gCamera.screenWidth = static_cast<f32>(width);
    gCamera.screenHeight = static_cast<f32>(height);
    // The view is the camera's inverse, and InvertOrthogonal is enough because the camera is the
    // identity plus a translation.
    gViewTransform = gCamera.transform;
    Transform::InvertOrthogonal(gViewTransform);
    // One world unit is height / 1024 pixels, fewer in a window narrower than the game area.
    f32 s = GameAreaPixelsPerUnit(static_cast<f32>(width), static_cast<f32>(height));
    // Only the first two rows are scaled by s, and the other rows are left as they are.
    for (int c = 0; c < 3; ++c) {
        gViewTransform.At(0, c) *= s;
        gViewTransform.At(1, c) *= s;
    }
}

// The world vectors for a 1000-pixel step along x and along y are inverted by Cramer's rule. For
// example, ex = (2000, 0), ey = (0, -2000) and a world offset of (100, -50) give det = -4e6, x =
// 50 and y = 25.
void WorldToScreen(const Vector3& world, int& x, int& y) {
    // ScreenToWorld is affine in (x, y): solve it for the pixel.
    Vector3 o = ScreenToWorld(0, 0), ex = ScreenToWorld(1000, 0) - o, ey = ScreenToWorld(0, 1000) - o;
    f32 det = ex.x * ey.y - ex.y * ey.x;
    f32 dx = world.x - o.x, dy = world.y - o.y;
    x = static_cast<int>(std::lround(1000.0f * (dx * ey.y - dy * ey.x) / det));
    y = static_cast<int>(std::lround(1000.0f * (ex.x * dy - ex.y * dx) / det));
}

UIInputEvent TouchAt(i32 type, const Vector3& world) {
    UIInputEvent e{type, 0, 0, 0};
    WorldToScreen(world, e.x, e.y);
    return e;
}

void PressAt(UIElement& root, const Vector3& world) {
    int x, y;
    WorldToScreen(world, x, y);
    root.DispatchTouch(UITouchSample{x, y, 4, false}, UITouchSample{x, y, 0, false});
}

void ReleaseAt(UIElement& root, const Vector3& world, bool cancelled) {
    int x, y;
    WorldToScreen(world, x, y);
    // Only the release's first sample carries the cancelled flag.
    root.DispatchTouch(UITouchSample{x, y, 0, cancelled}, UITouchSample{x, y, 3, false});
}

// The type is recorded even when the event is not consumed.
bool Recorder::OnInput(const UIInputEvent* event) {
    seen.push_back(event->type);
    // The entry is the name times ten plus 1, so recorder 3 logs 31.
    if (log)
        log->push_back(name * 10 + 1);
    // consumes = 0b100 consumes only events of type 2.
    return (consumes & (1u << event->type)) != 0;
}

void Recorder::Tick(f32) {
    ++ticks;
    if (log)
        log->push_back(name * 10 + 2);
}

void Recorder::Update() {
    ++updates;
    if (log)
        log->push_back(name * 10 + 3);
}

void Recorder::Draw(Renderer*) {
    ++draws;
    if (log)
        log->push_back(name * 10 + 4);
}

}  // namespace uitest
