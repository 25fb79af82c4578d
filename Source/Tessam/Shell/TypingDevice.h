// The "typing" input device: the code of the last typed character, -1 for none.
// An input step clears it.
#pragma once

#include "Tessam/InputDevice.h"

class TypingDevice : public IInputDevice {
public:
    TypingDevice() : IInputDevice("typing") {}

    i32 GetNumAxes() override { return 0; }
    i32 GetNumButtons() override { return 1; }
    i32 GetAxis(i32) override { return 0; }
    u32 GetButton(i32) override { return static_cast<u32>(m_button); }
    void Update() override { m_button = -1; }
    void Reset() override { m_button = -1; }

    i32 m_button = -1;
};
