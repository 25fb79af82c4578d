// The "mouse" input device.
#include "Tessam/Shell/MouseDevice.h"

#include <cstring>

MouseDevice::MouseDevice() : IInputDevice("mouse") {
    memset(&m_state, 0, sizeof m_state);
    memset(&m_prevState, 0, sizeof m_prevState);
}

void MouseDevice::Reset() {
    // Clears only the current state; m_prevState still holds what the last Update copied.
    memset(&m_state, 0, sizeof m_state);
}
