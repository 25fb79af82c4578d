// The loading icon: always four dots twice the radius in size, in their colour order, placed on
// the circle with a pulse running round it.
#include "Game/Effects/LoadingIcon.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(LoadingIcon, StartMakesFourDotsTwiceTheRadiusInSize) {
    LoadingIcon icon;
    icon.Init(nullptr);
    // Start is called twice on the same icon, so each size check shows the latest radius replaces
    // the earlier one.
    for (f32 radius : {6.0f, 20.0f}) {
        icon.Start(radius);
        ASSERT_EQ(icon.GetPipCount(), 4);
        // Colours are checked by pip index, so the order of the dots is fixed as well as their
        // set.
        const u32 colours[4] = {0xFFFF3CA2, 0xFFFCDF0D, 0xFF43A0FF, 0xFFBD2FF3};
        for (i32 i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(icon.GetPip(i).GetSize()[0], 2.0f * radius);
            EXPECT_FLOAT_EQ(icon.GetPip(i).GetSize()[1], 2.0f * radius);
            EXPECT_EQ(icon.GetPip(i).GetColor(), colours[i]);
            EXPECT_EQ(icon.GetPip(i).GetShader(), 8);
        }
        EXPECT_TRUE(icon.IsActive());
    }
}

TEST(LoadingIcon, DotsSitOnTheCircleAndPulseBetweenHalfAndFullSize) {
    LoadingIcon icon;
    icon.Init(nullptr);
    icon.Start(10.0f);
    icon.SetPosition(Vector3(100, 200, 5));
    f32 smallest = 2.0f, largest = 0.0f;
    // 400 ticks of 0.0125 s run 5 s of the icon's clock, a span in which the test expects the
    // pulse to reach both its smallest and largest scale.
    for (int t = 0; t < 400; ++t) {
        icon.Update(0.0125f);
        icon.PostUpdate();
        for (i32 i = 0; i < 4; ++i) {
            const Sprite& pip = icon.GetPip(i);
            Vector3 p = pip.GetPosition();
            // The distance from the set centre equals the radius of 10 on every tick, so the dots
            // move only along the circle and never off it.
            EXPECT_NEAR(std::hypot(p.x - 100.0f, p.y - 200.0f), 10.0f, 1e-3f);
            EXPECT_EQ(p.z, 5.0f);
            EXPECT_FLOAT_EQ(pip.GetAlpha(), 0.85f);
            smallest = std::min(smallest, pip.GetScale()[0]);
            largest = std::max(largest, pip.GetScale()[0]);
        }
    }
    EXPECT_NEAR(smallest, 0.5f, 0.01f);
    EXPECT_NEAR(largest, 1.0f, 0.01f);
    // The first dot sits an eighth turn below the x axis (y grows downwards).
    Vector3 first = icon.GetPip(0).GetPosition();
    EXPECT_NEAR(first.x, 100.0f + 10.0f * std::cos(-0.39269908f), 1e-3f);
    EXPECT_NEAR(first.y, 200.0f - 10.0f * std::sin(-0.39269908f), 1e-3f);
}

TEST(LoadingIcon, StoppedIconKeepsItsClock) {
    LoadingIcon icon;
    icon.Init(nullptr);
    icon.Start(10.0f);
    // One PostUpdate before Stop places the dots, giving a position and scale to compare against.
    icon.PostUpdate();
    Vector3 before = icon.GetPip(1).GetPosition();
    f32 scale = icon.GetPip(1).GetScale()[0];
    icon.Stop();
    for (int t = 0; t < 40; ++t) {
        icon.Update(0.0125f);
        icon.PostUpdate();
    }
    EXPECT_FALSE(icon.IsActive());
    // Forty ticks while stopped leave the dot's place and scale exactly as they were, so a stopped
    // icon neither advances nor redraws its pulse.
    EXPECT_EQ(icon.GetPip(1).GetPosition(), before);
    EXPECT_EQ(icon.GetPip(1).GetScale()[0], scale);
}

}  // namespace
