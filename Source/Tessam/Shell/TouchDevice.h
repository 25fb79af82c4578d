// The "touch" input device: five touch slots written by the view. Axis words 0-9
// are the x, y pairs of `axis` slot by slot, words 10-19 those of `rawaxis`.
#pragma once

#include "Tessam/InputDevice.h"

enum TouchMotion : u8 {
    TOUCH_NONE = 0,  // ended, cancelled or never used
    TOUCH_TAP = 1,   // the delayed single tap
    TOUCH_MOVED = 3,
    TOUCH_BEGAN = 4,
};

constexpr i32 kTouchSlots = 5;

struct TouchState {
    i32 axis[kTouchSlots][2];
    i32 rawaxis[kTouchSlots][2];  // written with axis, same values
    u8 motion[kTouchSlots];
};

class TouchDevice : public IInputDevice {
public:
    TouchDevice();

    i32 GetNumAxes() override { return 2; }
    i32 GetNumButtons() override { return 3; }
    // index below 20: the words of axis, then of rawaxis.
    i32 GetAxis(i32 index) override;
    u32 GetButton(i32) override { return 0; }
    void Update() override { m_prevState = m_state; }
    void Reset() override;

    TouchState m_state;
    TouchState m_prevState;
    // Per slot: the touch's end was a cancel (the platform took it), not a lift; a press that ends
    // so must not click. Cleared when a touch begins in the slot.
    bool m_cancelled[kTouchSlots] = {};
};
