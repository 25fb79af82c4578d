// Shared helpers of the widget tests: the game's camera and view for a portrait screen as the
// scene director builds them, and the mapping of world points to the screen pixels that touches
// carry.
#pragma once

#include "Game/UI/UIElement.h"
#include "Tessam/Geometry.h"

#include <vector>

namespace uitest {

// A 640 x 1136 portrait screen (about 576.9 x 1024 world units) unless told otherwise.
void SetScreen(int width = 640, int height = 1136);
// The screen pixel (rounded) that ScreenToWorld maps onto the world point.
void WorldToScreen(const Vector3& world, int& x, int& y);

// A touch event at a world point.
UIInputEvent TouchAt(i32 type, const Vector3& world);

// Feeds the root a press and, when wanted, a release through the touch dispatch.
void PressAt(UIElement& root, const Vector3& world);
void ReleaseAt(UIElement& root, const Vector3& world, bool cancelled = false);

// An element that records the events it is given and consumes those of chosen types.
class Recorder : public UIElement {
public:
    explicit Recorder(int name = 0, u32 consumes = 0) : name(name), consumes(consumes) {}
    bool OnInput(const UIInputEvent* event) override;
    void Tick(f32 step) override;
    void Update() override;
    void Draw(Renderer* renderer) override;

    int name;
    u32 consumes;           // bit (1 << type) set: that type is consumed
    std::vector<i32> seen;  // event types
    int ticks = 0, updates = 0, draws = 0;
    // Shared log of every recorder's calls, in order: name x 10 + (1 input, 2 tick, 3 update, 4 draw).
    static std::vector<int>* log;
};

}  // namespace uitest
