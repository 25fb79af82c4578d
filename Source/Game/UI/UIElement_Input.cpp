// UIElement: building input events from the input devices on the root (implementation).
#include "Game/UI/UIElement.h"

#include "Tessam/InputDevicePool.h"
#include "Tessam/Shell/KeyboardDevice.h"
#include "Tessam/Shell/TouchDevice.h"
#include "Tessam/Shell/TypingDevice.h"

namespace {

// A delayed tap or an ended touch does not count as held.
bool IsDown(u8 motion) {
    return motion == TOUCH_MOVED || motion == TOUCH_BEGAN;
}

UITouchSample FirstTouch(const TouchState& state, bool cancelled) {
    return UITouchSample{state.axis[0][0], state.axis[0][1], state.motion[0], cancelled};
}

}  // namespace

bool UIElement::RouteToTarget(const UIInputEvent& event) {
    // Looked up on every call, so a modal element opened by one event receives the next one.
    return InputTarget()->RouteInput(&event);
}

void UIElement::DispatchTouch(const UITouchSample& now, const UITouchSample& prev) {
    if (m_parent)
        return;
    UIInputEvent event{0, 0, now.x, now.y};
    // Press: held now and nothing before. Release: held before and nothing now, with a platform
    // cancel turning it into kInputCancelled. Otherwise an event is sent only when the position
    // changed.
    if (IsDown(now.motion) && prev.motion == TOUCH_NONE)
        event.type = kInputPressed;
    else if (IsDown(prev.motion) && now.motion == TOUCH_NONE)
        event.type = now.cancelled ? kInputCancelled : kInputReleased;
    else if (now.x != prev.x || now.y != prev.y)
        event.type = kInputMoved;
    else
        return;
    // Taken before routing so that a change of modal element can be detected afterwards.
    UIElement* target = InputTarget();
    if (RouteToTarget(event))
        return;
    // The handling opened or closed a modal element: the new one gets the event once.
    if (InputTarget() != target)
        RouteToTarget(event);
}

void UIElement::DispatchKeys(const u8* now, const u8* prev, i32 count, i32 x, i32 y) {
    if (m_parent)
        return;
    for (i32 k = 0; k < count; ++k) {
        // The index k is the key code. Each key whose state changed gives one event, in index
        // order.
        bool down = now[k] != 0;
        bool wasDown = prev[k] != 0;
        if (down == wasDown)
            continue;
        UIInputEvent event{down ? kInputKeyDown : kInputKeyUp, k, x, y};
        RouteToTarget(event);
    }
}

void UIElement::DispatchTyped(i32 character, i32 x, i32 y) {
    // A negative character means nothing was typed; 0 is still routed.
    if (m_parent || character < 0)
        return;
    UIInputEvent event{kInputTyped, character, x, y};
    RouteToTarget(event);
}

void UIElement::DispatchInput() {
    if (m_parent)
        return;
    // A root built before the shell made its devices finds them now.
    if (!m_touch || !m_keyboard || !m_typing) {
        InputDevicePool* devices = InputDevicePool::Instance();
        m_touch = m_touch ? m_touch : devices->Find("touch");
        m_keyboard = m_keyboard ? m_keyboard : devices->Find("keyboard");
        m_typing = m_typing ? m_typing : devices->Find("typing");
    }
    auto* touch = dynamic_cast<TouchDevice*>(m_touch);
    // Without a touch device, key and typed events carry (0, 0).
    UITouchSample now{0, 0, TOUCH_NONE, false};
    if (touch) {
        now = FirstTouch(touch->m_state, touch->m_cancelled[0]);
        // The earlier sample never counts as cancelled; only the current end can be one.
        DispatchTouch(now, FirstTouch(touch->m_prevState, false));
    }
    if (auto* keyboard = dynamic_cast<KeyboardDevice*>(m_keyboard))
        DispatchKeys(keyboard->m_state, keyboard->m_prevState, keyboard->GetNumButtons(), now.x, now.y);
    if (auto* typing = dynamic_cast<TypingDevice*>(m_typing))
        DispatchTyped(typing->m_button, now.x, now.y);
}
