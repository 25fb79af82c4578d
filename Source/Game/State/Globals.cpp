// The game's process-wide values (generators, camera, view and projection, monitors, pause flag,
// tick multiplier, scene request) and the camera and projection helpers.
#include "Game/State/Globals.h"

#include "Game/State/GameLayer.h"
#include "Tessam/Graphics/Graphics.h"

#include <algorithm>

// Built before main in this order, destroyed at exit in the reverse order.
RNGTwister gGameRNG;
FastRNG gFastRNG;
// Identity transform at the camera depth; the screen size fields start at 0.
GameCamera gCamera = {Transform::Identity(), kCameraDepth, 0.0f, 0.0f};
Transform gViewTransform = Transform::Identity();
Transform gProjection = Transform::Identity();
ScoreMonitor gScoreMonitor;
CloudMonitor gCloudMonitor;
XmlDocument gResourcesXml;
FacebookMonitor gFacebookMonitor;

namespace {
bool gGamePaused = false;
// SetTickMultiplier changes only the pending value. GetTickMultiplier keeps returning the old one
// until ApplyTickMultiplier copies it over.
f32 gTickMultiplierPending = 1.0f;
f32 gTickMultiplierActive = 1.0f;
i32 gSceneRequest = 0;
// Not owned. It stays null until SetGameAppLayer is called.
AppLayer* gAppLayer = nullptr;
}  // namespace

void SetGameAppLayer(AppLayer* appLayer) {
    gAppLayer = appLayer;
}

AppLayer* GetAppLayer() {
    return gAppLayer;
}

void SetGamePaused(bool paused) {
    gGamePaused = paused;
}

bool IsGamePaused() {
    return gGamePaused;
}

void SetTickMultiplier(f32 multiplier) {
    gTickMultiplierPending = multiplier;
}

void ApplyTickMultiplier() {
    gTickMultiplierActive = gTickMultiplierPending;
}

f32 GetTickMultiplier() {
    return gTickMultiplierActive;
}

void RequestScene(i32 sceneId) {
    gSceneRequest = sceneId;
}

i32 GetSceneRequest() {
    return gSceneRequest;
}

f32 GetScreenWidthF() {
    return static_cast<f32>(Graphics::GetScreenWidth());
}

f32 GetScreenHeightF() {
    return static_cast<f32>(Graphics::GetScreenHeight());
}

void MakeScreenView(const Transform& source, f32 depth, Transform& out) {
    out = source;
    out.e41 += GetScreenWidthF() / 2.0f;
    out.e42 += GetScreenHeightF() / 2.0f;
    out.e43 -= depth;
    Transform::InvertOrthogonal(out);
}

void BuildPerspective(f32 depth, f32 nearDivisor, f32 farDistance, Transform& out) {
    f32 w = GetScreenWidthF();
    f32 h = GetScreenHeightF();
    // With depth 640 and divisor 100, the near plane is at 6.4.
    f32 n = depth / nearDivisor;
    f32 f = farDistance;
    out = Transform();
    // e34 = 1 puts view z into w. A point at z = depth and x = w/2 then lands at x = 1 after the
    // divide. e22 is negative because screen y grows downwards.
    out.e11 = 2.0f * depth / w;
    out.e22 = -2.0f * depth / h;
    out.e33 = f / (f - n);
    out.e34 = 1.0f;
    out.e43 = 2.0f * n * f / (n - f);
}

void BuildOffCentrePerspective(f32 x, f32 y, f32 depth, f32 nearDivisor, f32 farDistance, Transform& out) {
    BuildPerspective(depth, nearDivisor, farDistance, out);
    // After the divide by z these terms add a constant offset in normalised coordinates, moving
    // the whole picture by (-x, -y) pixels.
    out.e31 = -2.0f * x / GetScreenWidthF();
    out.e32 = 2.0f * y / GetScreenHeightF();
}

f32 GameAreaPixelsPerUnit(f32 w, f32 h) {
    // For 768 x 1024 the values are min(1, 1.125) = 1. For 600 x 1024, 600 / 682.67 gives about
    // 0.88, so the picture shrinks to keep the minimum width.
    return std::min(h / kScreenWorldHeight, w / kGameAreaMinWidth);
}

void GetWindowRect(const Transform& view, Vector<float, 3>& a, Vector<float, 3>& b) {
    Transform m;
    MakeScreenView(view, kCameraDepth, m);
    // The window's pixel corners (0, 0) and (w, h) are mapped to the world.
    a = Vector<float, 3>(0.0f, 0.0f, 0.0f);
    b = Vector<float, 3>(GetScreenWidthF(), GetScreenHeightF(), 0.0f);
    Transform::TransformCoord(m, a);
    Transform::TransformCoord(m, b);
}

void GetVisibleScreenRect(const Transform& view, Vector<float, 3>& a, Vector<float, 3>& b) {
    GetWindowRect(view, a, b);
    // The area keeps the window's centre; a view that scrolls moves it with the window.
    Vector<float, 3> centre = (a + b) * 0.5f;
    // Example: a window 1536 units wide gives a half width of 768, capped to 512.
    f32 halfWidth = std::min((b.x - a.x) * 0.5f, kGameAreaMaxWidth * 0.5f);
    f32 halfHeight = std::min((b.y - a.y) * 0.5f, kScreenWorldHeight * 0.5f);
    a = Vector<float, 3>(centre.x - halfWidth, centre.y - halfHeight, a.z);
    b = Vector<float, 3>(centre.x + halfWidth, centre.y + halfHeight, b.z);
}

Transform CameraView(const Transform& view) {
    Transform still = view;
    // The translation is dropped and z is set to the camera depth, so only rotation and scale
    // remain.
    still.e41 = 0.0f;
    still.e42 = 0.0f;
    still.e43 = kCameraDepth;
    return still;
}

// Reads a rectangle of the camera's own view into a and b; true when it changed (see
// FollowGameArea).
static bool FollowRect(void (*read)(const Transform&, Vector<float, 3>&, Vector<float, 3>&),
                       Vector<float, 3>& a, Vector<float, 3>& b) {
    Vector<float, 3> min, max;
    read(CameraView(gViewTransform), min, max);
    // A rectangle with no width or height (a minimised window) counts as no change and leaves a
    // and b as they were.
    if (!(max.x > min.x && max.y > min.y))
        return false;
    // Floats are compared exactly, so any difference at all counts as a change.
    if (min.x == a.x && min.y == a.y && max.x == b.x && max.y == b.y)
        return false;
    a = min;
    b = max;
    return true;
}

bool FollowGameArea(Vector<float, 3>& visibleMin, Vector<float, 3>& visibleMax) {
    return FollowRect(GetVisibleScreenRect, visibleMin, visibleMax);
}

bool FollowWindow(Vector<float, 3>& windowMin, Vector<float, 3>& windowMax) {
    return FollowRect(GetWindowRect, windowMin, windowMax);
}
