// The burst: a copy of the skater's sprite anchored higher without moving, waiting out its delay,
// then growing from 1 to 2 times while it fades, inactive after 0.2 s.
#include "Game/Effects/Burst.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr f32 kStep = 0.0125f;

Sprite SkaterLike() {
    Sprite s;
    SpriteAnimation a(nullptr);
    a.width = 122;
    a.height = 108;
    s.SetAnimation(a);
    s.SetAnchor(0.5f, 1.0f);
    s.SetScale(-1.0f, 1.0f);
    Transform t = Transform::Identity();
    Transform::RotateAxis(t, Vector3(0, 0, 1), 0.5f);
    t.e41 = 100.0f;
    t.e42 = 200.0f;
    s.SetTransform(t);
    s.SetShader(1);
    s.SetColor(0xFF123456);
    return s;
}

// Where a local point of a sprite (in anchor units of its size) lands.
Vector3 Corner(const Sprite& s, f32 cx, f32 cy) {
    Vector3 p(s.GetSize()[0] * (cx - s.GetAnchor()[0]), s.GetSize()[1] * (cy - s.GetAnchor()[1]), 0.0f);
    Transform::TransformCoord(s.GetTransform(), p);
    return p;
}

TEST(Burst, StartMovesTheAnchorWithoutMovingThePicture) {
    Sprite skater = SkaterLike();
    skater.SetScale(1.0f, 1.0f);
    Burst b;
    b.Start(skater, 0.0f);
    const Sprite& s = b.GetSprite();
    EXPECT_FLOAT_EQ(s.GetAnchor()[0], 0.5f);
    EXPECT_FLOAT_EQ(s.GetAnchor()[1], 0.75f);
    for (f32 cy : {0.0f, 1.0f}) {
        Vector3 before = Corner(skater, 0.0f, cy), after = Corner(s, 0.0f, cy);
        EXPECT_NEAR(after.x, before.x, 1e-3f);
        EXPECT_NEAR(after.y, before.y, 1e-3f);
    }
    EXPECT_EQ(s.GetShader(), 8);
    EXPECT_EQ(s.GetColor(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(s.GetScale()[0], 1.0f);
    EXPECT_EQ(b.GetState(), Burst::kPlaying);
    EXPECT_TRUE(b.IsActive());
}

TEST(Burst, WaitsThenGrowsAndFadesOutWithinItsTime) {
    Burst b;
    b.Start(SkaterLike(), 0.1f);
    struct Sample {
        f32 at;  // seconds since Start
        f32 scale;
        f32 alpha;
    } samples[] = {
        {0.05f, 1.0f, 1.0f},                        // still waiting: untouched
        {0.15f, 2.0f - 0.421875f, 1.0f - 0.0625f},  // u = 0.25
        {0.2f, 2.0f - 0.125f, 0.75f},               // u = 0.5
        {0.25f, 2.0f - 0.015625f, 1.0f - 0.5625f},  // u = 0.75
    };
    f32 clock = 0.0f;
    for (const Sample& s : samples) {
        while (clock + kStep / 2 < s.at) {
            b.Update(kStep);
            clock += kStep;
        }
        EXPECT_NEAR(b.GetSprite().GetScale()[0], s.scale, 1e-3f) << "at " << s.at;
        EXPECT_NEAR(b.GetSprite().GetScale()[1], s.scale, 1e-3f) << "at " << s.at;
        EXPECT_NEAR(b.GetSprite().GetAlpha(), s.alpha, 1e-3f) << "at " << s.at;
        EXPECT_TRUE(b.IsActive());
    }
    while (clock + kStep / 2 < 0.3f) {
        b.Update(kStep);
        clock += kStep;
    }
    EXPECT_FALSE(b.IsActive());
    EXPECT_EQ(b.GetState(), Burst::kDone);
    EXPECT_EQ(b.GetTime(), 0.0f);
}

}  // namespace
