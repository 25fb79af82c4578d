// The four input devices: their state after construction, what an input step and
// a reset do to it, the touch device's axis words, and their life in the registry.
#include "Tessam/InputDevicePool.h"
#include "Tessam/Shell/KeyboardDevice.h"
#include "Tessam/Shell/MouseDevice.h"
#include "Tessam/Shell/TouchDevice.h"
#include "Tessam/Shell/TypingDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Constructing a device puts it in the pool, so Find by its name returns that same object. Each
// row pins the axis and button counts the device reports.
TEST(InputDevices, ConstructedStateAndCounts) {
    MouseDevice mouse;
    KeyboardDevice keyboard;
    TypingDevice typing;
    TouchDevice touch;
    struct Row {
        IInputDevice* device;
        const char* name;
        i32 axes, buttons;
    };
    const Row rows[] = {{&mouse, "mouse", 3, 3},
                        {&keyboard, "keyboard", 0, 255},
                        {&typing, "typing", 0, 1},
                        {&touch, "touch", 2, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(r.device->GetName(), r.name);
        EXPECT_EQ(r.device->GetNumAxes(), r.axes);
        EXPECT_EQ(r.device->GetNumButtons(), r.buttons);
        EXPECT_EQ(InputDevicePool::Instance()->Find(r.name), r.device);
    }
    // The typing device reports -1 for "no character", whatever index is asked.
    EXPECT_EQ(typing.GetButton(0), static_cast<u32>(-1));
    EXPECT_EQ(typing.GetButton(7), static_cast<u32>(-1));  // whatever the index
    for (i32 key = 0; key < 256; key++)
        ASSERT_EQ(keyboard.GetButton(key), 0u) << key;
    for (i32 i = 0; i < 3; i++) {
        EXPECT_EQ(mouse.GetButton(i), 0u);
        EXPECT_EQ(mouse.GetAxis(i), 0);
    }
    // The touch device has 20 axis words. A freshly made one reads 0 in every one of them.
    for (i32 word = 0; word < 20; word++)
        ASSERT_EQ(touch.GetAxis(word), 0) << word;
}

// Each slot's x and y sit side by side, with raw axes offset by 10. For example, slot 3's raw y is
// word 10 + 3*2 + 1 = 17.
TEST(InputDevices, TouchAxisWordsAreAxisThenRawAxisSlotBySlot) {
    TouchDevice touch;
    for (i32 slot = 0; slot < kTouchSlots; slot++) {
        touch.m_state.axis[slot][0] = 100 + slot;
        touch.m_state.axis[slot][1] = 200 + slot;
        touch.m_state.rawaxis[slot][0] = 300 + slot;
        touch.m_state.rawaxis[slot][1] = 400 + slot;
    }
    for (i32 slot = 0; slot < kTouchSlots; slot++) {
        EXPECT_EQ(touch.GetAxis(slot * 2), 100 + slot);
        EXPECT_EQ(touch.GetAxis(slot * 2 + 1), 200 + slot);
        EXPECT_EQ(touch.GetAxis(10 + slot * 2), 300 + slot);
        EXPECT_EQ(touch.GetAxis(10 + slot * 2 + 1), 400 + slot);
    }
    // Setting positions leaves the touch device's buttons at 0.
    EXPECT_EQ(touch.GetButton(0), 0u);
}

TEST(InputDevices, UpdateKeepsThePreviousStateAndResetClearsTheCurrent) {
    MouseDevice mouse;
    mouse.m_state.axis[0] = 5;
    mouse.m_state.button[0] = 1;
    mouse.m_state.timeStamp = 2.5;
    // Update copies the whole current state, timestamp included, into the previous state. Reset
    // then clears only the current one.
    mouse.Update();
    EXPECT_EQ(mouse.m_prevState.axis[0], 5);
    EXPECT_EQ(mouse.m_prevState.button[0], 1);
    EXPECT_DOUBLE_EQ(mouse.m_prevState.timeStamp, 2.5);
    mouse.Reset();
    EXPECT_EQ(mouse.GetAxis(0), 0);
    EXPECT_EQ(mouse.GetButton(0), 0u);
    EXPECT_EQ(mouse.m_prevState.axis[0], 5);  // only the current state

    KeyboardDevice keyboard;
    // Key 255 lies beyond the 255 buttons the keyboard reports (0 to 254), yet Update still copies
    // it.
    keyboard.m_state[255] = 1;
    keyboard.m_state[13] = 1;
    keyboard.Update();
    EXPECT_EQ(keyboard.m_prevState[255], 1);  // all 256 key bytes, not only the 255 buttons
    EXPECT_EQ(keyboard.m_prevState[13], 1);
    keyboard.Reset();
    EXPECT_EQ(keyboard.m_state[255], 0);
    EXPECT_EQ(keyboard.m_prevState[255], 1);

    TouchDevice touch;
    // Slot 4's raw y is word 10 + 4*2 + 1 = 19. Reading GetAxis(19) after Reset checks that Reset
    // cleared the raw axes as well as the motion.
    touch.m_state.motion[4] = TOUCH_BEGAN;
    touch.m_state.rawaxis[4][1] = 9;
    touch.Update();
    EXPECT_EQ(touch.m_prevState.motion[4], TOUCH_BEGAN);
    EXPECT_EQ(touch.m_prevState.rawaxis[4][1], 9);
    touch.Reset();
    EXPECT_EQ(touch.m_state.motion[4], TOUCH_NONE);
    EXPECT_EQ(touch.GetAxis(19), 0);
}

TEST(InputDevices, TypingStepClearsTheLastCharacterEvenWhenNothingWasTyped) {
    TypingDevice typing;
    typing.m_button = 'q';
    EXPECT_EQ(typing.GetButton(0), static_cast<u32>('q'));
    // Each Update sets the character back to -1, so a typed character lasts one step. A second
    // Update with nothing typed keeps it at -1.
    typing.Update();
    EXPECT_EQ(typing.GetButton(0), static_cast<u32>(-1));
    typing.Update();
    EXPECT_EQ(typing.GetButton(0), static_cast<u32>(-1));
    typing.m_button = 13;
    typing.Reset();
    EXPECT_EQ(typing.GetButton(0), static_cast<u32>(-1));
}

TEST(InputDevices, ADestroyedDeviceLeavesTheRegistry) {
    InputDevicePool* pool = InputDevicePool::Instance();
    const i32 before = pool->GetCount();
    // The pool's count grows by one for each device made, and drops back as each is destroyed.
    auto touch = std::make_unique<TouchDevice>();
    auto mouse = std::make_unique<MouseDevice>();
    EXPECT_EQ(pool->GetCount(), before + 2);
    EXPECT_EQ(pool->Find("TOUCH"), touch.get());  // names match whatever the case
    touch.reset();
    EXPECT_EQ(pool->Find("touch"), nullptr);
    EXPECT_EQ(pool->Find("mouse"), mouse.get());
    mouse.reset();
    EXPECT_EQ(pool->GetCount(), before);
}

}  // namespace
