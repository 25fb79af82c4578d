// The "keyboard" input device.
#include "Tessam/Shell/KeyboardDevice.h"

#include <cstring>

KeyboardDevice::KeyboardDevice() : IInputDevice("keyboard") {
    memset(m_state, 0, sizeof m_state);
    memset(m_prevState, 0, sizeof m_prevState);
}

void KeyboardDevice::Update() {
    // Keeps this frame's keys in m_prevState; comparing the two later shows presses and releases.
    memcpy(m_prevState, m_state, sizeof m_state);
}

void KeyboardDevice::Reset() {
    // Clears only current keys; m_prevState keeps the last Update's copy.
    memset(m_state, 0, sizeof m_state);
}
