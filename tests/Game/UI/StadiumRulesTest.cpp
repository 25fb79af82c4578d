// The stadium crowd's hop clock on fixed steps.
#include "Game/UI/Stadium.h"

#include <gtest/gtest.h>

namespace {

TEST(StadiumRules, CrowdClockWrapsByTwoAndHopsWhileItsWholePartIsOne) {
    struct Case {
        f32 clock, speed, dt;
        f32 want;
        bool hopping;
    } cases[] = {
        {1.9f, 1.5f, 0.1f, 0.05f, false}, {0.5f, 1.5f, 0.1f, 0.65f, false},  {0.95f, 1.0f, 0.1f, 1.05f, true},
        {1.5f, 2.0f, 0.2f, 1.9f, true},   {1.99f, 1.25f, 0.0f, 1.99f, true},
    };
    for (const Case& c : cases) {
        CrowdMember m;
        SpriteAnimation cell(nullptr);
        cell.width = 32;
        cell.height = 43;
        m.cell = cell;
        m.clock = c.clock;
        m.speed = c.speed;
        Stadium::StepCrowdMember(m, c.dt);
        EXPECT_NEAR(m.clock, c.want, 1e-5f) << c.clock;
        EXPECT_EQ(Stadium::IsHopping(m), c.hopping) << c.clock;
        // A hopping member shows its cell 2 pixels shorter, cut at the top.
        EXPECT_EQ(m.sprite.GetAnimation().height, c.hopping ? 41 : 43) << c.clock;
        EXPECT_EQ(m.sprite.GetSize()[1], c.hopping ? 41.0f : 43.0f) << c.clock;
    }
}

}  // namespace
