// Tests of the input-device registry: devices register and are found by name.
#include "Tessam/InputDevicePool.h"

#include <gtest/gtest.h>

namespace {

class FakeDevice : public IInputDevice {
public:
    explicit FakeDevice(const char* name) : IInputDevice(name) {}
    i32 GetNumAxes() override { return 0; }
    i32 GetNumButtons() override { return 0; }
    i32 GetAxis(i32) override { return 0; }
    u32 GetButton(i32) override { return 0; }
    void Update() override {}
    void Reset() override {}
};

TEST(InputDevicePool, DevicesRegisterByNameForTheirLifetime) {
    InputDevicePool* pool = InputDevicePool::Instance();
    const i32 before = pool->GetCount();
    {
        FakeDevice mouse("mouse"), keyboard("keyboard"), typing("typing"), touch("touch");
        EXPECT_EQ(pool->GetCount(), before + 4);
        EXPECT_EQ(pool->Find("TOUCH"), &touch);
        EXPECT_EQ(pool->Find("Mouse"), &mouse);
        EXPECT_EQ(pool->Find("typing"), &typing);
        EXPECT_EQ(pool->Find("joystick"), nullptr);
        EXPECT_EQ(pool->Find(""), nullptr);
        EXPECT_EQ(pool->Find(nullptr), nullptr);

        pool->Register(&keyboard);  // twice: still one entry
        EXPECT_EQ(pool->GetCount(), before + 4);
        pool->Unregister(&keyboard);
        EXPECT_EQ(pool->Find("keyboard"), nullptr);
        pool->Unregister(&keyboard);  // not registered: ignored
        EXPECT_EQ(pool->GetCount(), before + 3);

        {
            FakeDevice second("touch");  // same name: the first registered wins
            EXPECT_EQ(pool->Find("touch"), &touch);
        }
        EXPECT_EQ(pool->Find("touch"), &touch);
    }
    EXPECT_EQ(pool->GetCount(), before);
    EXPECT_EQ(pool->Find("touch"), nullptr);

    // A destroyed device is gone even when another with its name came later.
    auto* first = new FakeDevice("pad");
    FakeDevice later("pad");
    EXPECT_EQ(pool->Find("pad"), first);
    delete first;
    EXPECT_EQ(pool->Find("pad"), &later);
}

}  // namespace
