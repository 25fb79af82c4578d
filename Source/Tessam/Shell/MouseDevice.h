// The "mouse" input device: the pointer, fed by whichever touch the view wrote
// last (position, first button down while a touch is down, the event's time).
#pragma once

#include "Tessam/InputDevice.h"

struct MouseState {
    i32 axis[3];    // x, y; the third stays 0
    u8 button[3];   // the first is 1 while a touch is down
    f64 timeStamp;  // seconds, the touch event's
};

class MouseDevice : public IInputDevice {
public:
    MouseDevice();

    i32 GetNumAxes() override { return 3; }
    i32 GetNumButtons() override { return 3; }
    i32 GetAxis(i32 index) override { return m_state.axis[index]; }
    u32 GetButton(i32 index) override { return m_state.button[index]; }
    void Update() override { m_prevState = m_state; }
    void Reset() override;

    MouseState m_state;
    MouseState m_prevState;

private:
    // Nothing in the game writes or reads these; they stay 0.
    i32 m_idCursor = 0;
    i32 m_deltaX = 0;
    i32 m_deltaY = 0;
    i32 m_deltaWheel = 0;
    f32 m_cursorDepth = 0;
    bool m_bCursorSet = false;
};
