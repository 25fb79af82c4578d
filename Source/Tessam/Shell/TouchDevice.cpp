// The "touch" input device.
#include "Tessam/Shell/TouchDevice.h"

#include <cstring>

TouchDevice::TouchDevice() : IInputDevice("touch") {
    memset(&m_state, 0, sizeof m_state);
    memset(&m_prevState, 0, sizeof m_prevState);
}

i32 TouchDevice::GetAxis(i32 index) {
    constexpr i32 kWords = kTouchSlots * 2;
    // Words past 9 read rawaxis from its start: index 13 gives 13 % 10 = 3, which is
    // rawaxis[1][1], slot 1's y.
    const i32* words = index < kWords ? &m_state.axis[0][0] : &m_state.rawaxis[0][0];
    return words[index % kWords];
}

void TouchDevice::Reset() {
    memset(&m_state, 0, sizeof m_state);
}
