// Drives the round headless on the real pack, for the round's tests and its benchmark: a GL
// context of a portrait screen, the engine's makers and the game's resources loaded inline the
// way the loading screen loads them, the settings and the text table, the selected skin's
// pictures, the ramp and the camera (RoundWorld); and a GameUI run as the root of its widget
// tree at the fixed step with scripted touches and an autoplayer (RoundDriver).
#pragma once

#include "Game/Round/GameUI.h"

#include <string>

class Renderer;
class VertexBuffer;

namespace RoundWorld {

constexpr i32 kScreenWidth = 640;
constexpr i32 kScreenHeight = 960;
constexpr f32 kStep = 0.0125f;

// Creates the context, the device and the makers and loads everything; false with a message.
bool Create(std::string* error);
void Destroy();
// The scene's shared vertex buffer (8192 vertices, reset every frame) and renderer.
VertexBuffer* GetVertexBuffer();
Renderer* GetRenderer();
// The device's screen, its framebuffer and the camera at another window size (kScreenWidth x kScreenHeight
// at creation).
void SetScreenSize(i32 width, i32 height);
// The screen pixel of a world point at the screen plane.
void WorldToScreen(const Vector3& p, i32& x, i32& y);

}  // namespace RoundWorld

class RoundDriver {
public:
    explicit RoundDriver(GameUI& ui) : m_ui(ui) {}

    // One frame: ticks fixed steps, one update, and a drawing (after clearing, as the shell does)
    // when asked; then the shared buffer starts a new frame.
    void Frame(i32 ticks = 1, bool draw = false);
    // Clears and draws the screen with its children (the back button, the summary), or without.
    void Draw(bool children = true);
    // The first touch going down (a press) or up (a release) at a screen pixel, routed as input.
    void Touch(i32 x, i32 y, bool down);
    // A press, a frame, and a release.
    void Tap(i32 x, i32 y);
    // Taps the centre of a button; false when the point would miss it.
    bool TapButton(Button& button);
    // Taps once per jump while the spin is in the perfect window (or, in the tutorial's first
    // jump, once the jump is held for the tap).
    void AutoTap();
    // Taps until `landings` landings were made, then lets the skater fall; runs until the summary
    // is open. Draws every drawEvery-th frame (0: never). False at the frame limit.
    bool PlayUntilSummary(i32 landings, i32 drawEvery = 0, i32 frameLimit = 8000);
    // Runs frames until the screen reaches the state; false at the frame limit.
    bool RunUntilState(i32 state, i32 frameLimit);

private:
    GameUI& m_ui;
    i32 m_touchX = 0;
    i32 m_touchY = 0;
    bool m_tappedThisJump = false;
};
