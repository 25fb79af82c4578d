// StatsScroll: the finger-driven scrolling shared by the statistics and friends lists. The
// offset is 0 at the top and negative when scrolled down; dragging moves it with the finger,
// a release flings it once by the last movement, and beyond its range it resists the finger
// and springs back. A fixed-step Tick moves the shown offset towards the target.
#pragma once

#include "Tessam/Types.h"
#include "Tessam/Vector.h"

struct UIInputEvent;

class StatsScroll {
public:
    enum { kIdle = -1, kDragging = 2 };

    StatsScroll();

    // Back to the top, idle, nothing gathered.
    void Reset();

    // One fixed step. range: how far the content may scroll (>= 0); view: the list height.
    void Tick(f32 step, f32 range, f32 view);

    // One input step of the primary touch. down / wasDown: the touch is down now / was at the
    // previous step; y: its position in list units; a drag starts only on a new touch strictly
    // between top and bottom. Returns true while dragging.
    bool Touch(bool down, bool wasDown, f32 y, f32 top, f32 bottom);

    // The same from a widget-tree event: a press is a new touch, a move a held one, a release or
    // a cancel ends it; key events change nothing. The point is mapped into the scene first.
    bool OnEvent(const UIInputEvent* event, f32 top, f32 bottom);

    // A screen point (pixels) in scene units at the screen plane, through the current view.
    static Vector3 ScenePoint(i32 x, i32 y);

    // Moves the target (the shown offset follows at the settle rate).
    void SetTarget(f32 offset) { m_targetOffset = offset; }
    // Moves the list at once (shown and target).
    void JumpTo(f32 offset) { m_shownOffset = m_targetOffset = offset; }
    // The finger's movement since the last tick.
    void AddDrag(f32 dy) { m_dragDelta += dy; }

    f32 GetShown() const { return m_shownOffset; }
    f32 GetTarget() const { return m_targetOffset; }
    f32 GetFling() const { return m_flingVelocity; }
    f32 GetDragDelta() const { return m_dragDelta; }
    bool IsDragging() const { return m_touchState == kDragging; }

    // How much of the finger's movement applies at this target: 1 inside [-range, 0], 10 /
    // distance beyond an end (at most 1).
    static f32 RubberFactor(f32 target, f32 range);

private:
    f32 m_shownOffset;
    f32 m_targetOffset;
    f32 m_dragDelta;
    f32 m_flingVelocity;
    f32 m_lastY;
    i32 m_touchState;
};
