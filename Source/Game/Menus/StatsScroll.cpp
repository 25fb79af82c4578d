// StatsScroll: drag, fling and spring-back of the statistics and friends lists.
#include "Game/Menus/StatsScroll.h"

#include "Game/State/Globals.h"
#include "Game/UI/UIElement.h"

#include <cmath>

namespace {
// The list never moves more than one view height beyond an end.
f32 ClampTo(f32 v, f32 lo, f32 hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

constexpr f32 kFlingScale = 24.0f;   // a release carries the list on by 24 x the last movement
constexpr f32 kSpringRate = 8.0f;    // per second, the target back into the range
constexpr f32 kSettleRate = 4.0f;    // per second, the shown offset towards the target
constexpr f32 kOutsideRate = 6.0f;   // the same while the shown offset lies beyond an end
constexpr f32 kRubberUnits = 10.0f;  // pulled 10 units beyond an end the finger still moves it fully
constexpr f32 kEpsilon = 1.1920929e-7f;
}  // namespace

StatsScroll::StatsScroll() {
    Reset();
}

void StatsScroll::Reset() {
    m_shownOffset = 0;
    m_targetOffset = 0;
    m_dragDelta = 0;
    m_flingVelocity = 0;
    m_lastY = 0;
    m_touchState = kIdle;
}

f32 StatsScroll::RubberFactor(f32 target, f32 range) {
    f32 over = 0;
    if (target > 0)
        over = target;
    else if (target < -range)
        over = -range - target;
    else
        return 1.0f;
    f32 f = kRubberUnits / over;
    return f < 1.0f ? f : 1.0f;
}

void StatsScroll::Tick(f32 step, f32 range, f32 view) {
    if (range < 0)
        range = 0;
    f32 f = RubberFactor(m_targetOffset, range);
    f32 rate;
    if (m_touchState == kDragging) {
        m_targetOffset = ClampTo(m_shownOffset + f * m_dragDelta, -range - view, view);
        m_shownOffset = m_targetOffset;
        rate = kSettleRate;
    } else {
        m_targetOffset = ClampTo(m_targetOffset + f * m_flingVelocity * kFlingScale, -range - view, view);
        m_flingVelocity = 0;
        f32 bound = ClampTo(m_targetOffset, -range, 0);
        m_targetOffset += (bound - m_targetOffset) * kSpringRate * step;
        rate = (m_shownOffset < -range || m_shownOffset > 0) ? kOutsideRate : kSettleRate;
    }
    if (std::fabs(m_dragDelta) >= kEpsilon)
        m_flingVelocity = m_dragDelta;
    m_dragDelta = 0;
    m_shownOffset += rate * (m_targetOffset - m_shownOffset) * step;
}

bool StatsScroll::Touch(bool down, bool wasDown, f32 y, f32 top, f32 bottom) {
    if (!down) {
        m_touchState = kIdle;
        return false;
    }
    if (m_touchState != kDragging) {
        if (!wasDown && y > top && y < bottom) {
            m_touchState = kDragging;
            m_lastY = y;
        }
    } else {
        m_dragDelta += y - m_lastY;
        m_lastY = y;
    }
    return m_touchState == kDragging;
}

bool StatsScroll::OnEvent(const UIInputEvent* event, f32 top, f32 bottom) {
    if (!event)
        return IsDragging();
    switch (event->type) {
        case kInputPressed:
            return Touch(true, false, ScenePoint(event->x, event->y).y, top, bottom);
        case kInputMoved:
            return Touch(true, true, ScenePoint(event->x, event->y).y, top, bottom);
        case kInputReleased:
        case kInputCancelled:
            return Touch(false, true, 0, top, bottom);
        default:
            return IsDragging();
    }
}

Vector3 StatsScroll::ScenePoint(i32 x, i32 y) {
    Transform m;
    MakeScreenView(gViewTransform, kCameraDepth, m);
    f32 fx = static_cast<f32>(x), fy = static_cast<f32>(y);
    return Vector3(m.e41 + fx * m.e11 + fy * m.e21, m.e42 + fx * m.e12 + fy * m.e22, 0.0f);
}
