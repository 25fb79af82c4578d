// The "keyboard" input device: one byte per key code, non-zero while down. Nothing
// on this platform presses its keys; the game still finds it by name.
#pragma once

#include "Tessam/InputDevice.h"

class KeyboardDevice : public IInputDevice {
public:
    KeyboardDevice();

    i32 GetNumAxes() override { return 0; }
    // 255 although the state holds 256 key bytes.
    i32 GetNumButtons() override { return 255; }
    i32 GetAxis(i32) override { return 0; }
    u32 GetButton(i32 index) override { return m_state[index]; }
    void Update() override;
    void Reset() override;

    i32 m_buttonDownCount = 0;
    u8 m_state[256];
    u8 m_prevState[256];
};
