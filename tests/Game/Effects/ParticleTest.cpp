// Particles: start delay and life, the seven key tracks, motion with drag, and what the sprite
// is given when drawn.
#include "Game/Effects/Particle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fixed tick of 1/80 s. RunDrawable's tick counts and the expected counts below are derived from
// it.
constexpr f32 kStep = 0.0125f;

// Steps the particle for seconds (fixed ticks), counting the ticks it was drawable.
int RunDrawable(Particle& p, f32 seconds) {
    int drawable = 0;
    // Rounding rather than truncating keeps the tick count exact when the quotient lands just
    // below a whole number. For example, 0.6 s gives 48 ticks.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) {
        p.Update(kStep);
        p.PostUpdate();
        // A tick counts only when the particle is active and past its delay, which is the state
        // Draw acts on.
        if (p.IsActive() && !p.IsWaiting())
            ++drawable;
    }
    return drawable;
}

TEST(Particle, WaitsForItsDelayThenLivesItsLife) {
    Particle p;
    p.Init(nullptr);
    p.Start(0.5f, 0.2f);
    EXPECT_TRUE(p.IsActive());
    EXPECT_TRUE(p.IsWaiting());
    // 0.2 s waiting (16 ticks), then 0.5 s (40 ticks, the last one ends it).
    EXPECT_EQ(RunDrawable(p, 0.2f - kStep), 0);
    // The 48 ticks outlast the 0.5 s life, so the particle ends inside this run. The range of 39
    // to 41 allows one tick either side of 40, depending on where the delay and the life end
    // within a tick.
    int alive = RunDrawable(p, 0.6f);
    EXPECT_GE(alive, 39);
    EXPECT_LE(alive, 41);
    EXPECT_FALSE(p.IsActive());
}

TEST(Particle, ZeroLifeDiesAtItsFirstUpdate) {
    Particle p;
    p.Init(nullptr);
    // Zero life with zero delay, so the very first Update has already used up the whole life.
    p.Start(0.0f, 0.0f);
    p.Update(kStep);
    EXPECT_FALSE(p.IsActive());
    // An inactive particle ignores updates.
    f32 age = p.m_age;
    p.Update(kStep);
    // The age is unchanged, so Update returns before advancing anything on an inactive particle.
    EXPECT_EQ(p.m_age, age);
}

TEST(Particle, KeyTracksInterpolateHoldAndExtrapolate) {
    struct Case {
        f32 age;
        f32 want;
    } cases[] = {
        {0.0f, 0.0f},  // before the first key: the first key's value (keys start at 0.1)
        {0.1f, 0.0f},  {0.2f, 0.5f}, {0.3f, 1.0f},
        {0.5f, 0.75f}, {0.7f, 0.5f}, {0.9f, 0.25f},  // beyond the last key at 0.7: the last pair extrapolates
    };
    for (const Case& c : cases) {
        Particle p;
        p.Init(nullptr);
        // A 1 s life makes age and fraction of life equal, so the key times mean the same either
        // way.
        p.Start(1.0f, 0.0f);
        p.AddAlphaKey(0.1f, 0.0f);
        p.AddAlphaKey(0.3f, 1.0f);
        p.AddAlphaKey(0.7f, 0.5f);
        // A value no key yields, so any case where the track failed to write alpha would show.
        p.m_alpha = -7.0f;
        // Starting from age 0, one Update of c.age sets the age directly. At 0.5, halfway from 0.3
        // (1.0) to 0.7 (0.5), alpha is 0.75. At 0.9, the last pair's slope of -1.25 per second
        // carried 0.2 past 0.7 gives 0.25.
        p.Update(c.age);
        EXPECT_NEAR(p.m_alpha, c.want, 1e-5f) << "age " << c.age;
    }
}

TEST(Particle, EmptyTracksLeaveTheirFieldsAndFilledTracksWriteThem) {
    Particle p;
    p.Init(nullptr);
    // A 2 s life with one Update of 1 s puts every track at its halfway point.
    p.Start(2.0f, 0.0f);
    p.m_alpha = 0.25f;
    p.m_frame = 3.0f;
    const f32 small[2] = {0.5f, 1.0f}, big[2] = {1.5f, 3.0f};
    p.AddScaleKey(0.0f, small);
    p.AddScaleKey(1.0f, big);
    p.AddColorKey(0.0f, 0x000000);
    // Halfway to 0xFF8000 gives red 255/255 times 0.5 and green 128/255 times 0.5, as channels
    // scaled to 0 to 1.
    p.AddColorKey(1.0f, 0xFF8000);
    p.AddPosKey(0.0f, Vector3(0, 0, 0));
    p.AddPosKey(1.0f, Vector3(100, -50, 10));
    p.AddRotKey(0.0f, Vector3(0, 0, 0));
    p.AddRotKey(1.0f, Vector3(0, 0, 2));
    p.Update(1.0f);  // t = 0.5
    // No alpha or frame keys were added, so these fields keep the values set by hand.
    EXPECT_FLOAT_EQ(p.m_alpha, 0.25f);
    EXPECT_FLOAT_EQ(p.m_frame, 3.0f);
    EXPECT_NEAR(p.m_scale[0], 1.0f, 1e-6f);
    EXPECT_NEAR(p.m_scale[1], 2.0f, 1e-6f);
    EXPECT_NEAR(p.m_color.x, 0.5f, 1e-6f);
    EXPECT_NEAR(p.m_color.y, 0.5f * 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(p.m_color.z, 0.0f, 1e-6f);
    EXPECT_NEAR(p.m_pos.x, 50.0f, 1e-4f);
    EXPECT_NEAR(p.m_pos.y, -25.0f, 1e-4f);
    EXPECT_NEAR(p.m_rot.z, 1.0f, 1e-6f);
    // ClearKeys empties every track; Start keeps them.
    p.Start(2.0f, 0.0f);
    // The restart kept the two scale keys.
    EXPECT_EQ(p.m_scaleKeys.GetCount(), 2);
    p.ClearKeys();
    EXPECT_EQ(
        p.m_scaleKeys.GetCount() + p.m_colorKeys.GetCount() + p.m_posKeys.GetCount() + p.m_rotKeys.GetCount(),
        0);
}

TEST(Particle, EasingCurveReshapesTheTrackTime) {
    Particle p;
    p.Init(nullptr);
    p.Start(1.0f, 0.0f);
    p.AddPosKey(0.0f, Vector3(0, 0, 0));
    p.AddPosKey(1.0f, Vector3(100, 0, 0));
    const f32 eased[3] = {0.0f, 0.9f, 1.0f};
    // With three samples, track time 0.25 lies halfway between samples 0 and 0.9, giving 0.45 and
    // so x = 45.
    p.m_posCurve.SetSamples(eased, 3);
    p.Update(0.25f);
    EXPECT_NEAR(p.m_pos.x, 45.0f, 1e-3f);
}

TEST(Particle, MovesWithVelocityAccelerationAndDrag) {
    Particle p;
    p.Init(nullptr);
    p.Start(10.0f, 0.0f);
    p.m_vel = Vector3(10, 0, 0);
    p.m_acc = Vector3(0, 20, 0);
    p.m_drag = 0.5f;
    p.Update(0.1f);
    // a = acc - drag vel = (-5, 20, 0); pos = vel dt + a dt^2 / 2; vel += a dt
    EXPECT_NEAR(p.m_pos.x, 1.0f - 0.025f, 1e-5f);
    // From rest in y, 0.5 times 20 times 0.1 squared gives 0.1.
    EXPECT_NEAR(p.m_pos.y, 0.1f, 1e-5f);
    EXPECT_NEAR(p.m_vel.x, 9.5f, 1e-5f);
    EXPECT_NEAR(p.m_vel.y, 2.0f, 1e-5f);
}

TEST(Particle, DrawGivesTheSpriteItsPlaceAlphaScaleFrameAndColour) {
    Particle p;
    p.Init(nullptr);
    p.Start(1.0f, 0.0f);
    // The update takes the particle past its zero delay. The fields are set afterwards, so no
    // track overwrites them before Draw.
    p.Update(0.1f);
    p.m_pos = Vector3(10, 20, 0);
    p.m_rot = Vector3(0, 0, 1.5707964f);
    p.m_alpha = 0.5f;
    p.m_alphaScale = 0.5f;
    p.m_scale[0] = 2.0f;
    p.m_scale[1] = 3.0f;
    p.m_frame = 2.7f;
    p.m_color = Vector3(1.0f, 0.5f, 0.0f);
    // The parent's x translation of 100 adds to pos.x of 10, giving the 110 expected in e41.
    p.m_parent = Transform::Translation(100, 0, 0);
    p.Draw(nullptr);
    const Sprite& s = p.GetSprite();
    EXPECT_NEAR(s.GetTransform().e41, 110.0f, 1e-4f);
    EXPECT_NEAR(s.GetTransform().e42, 20.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(s.GetTransform().e12), 1.0f, 1e-5f);  // turned a quarter about z
    // Alpha 0.5 times alphaScale 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(s.GetAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(s.GetScale()[0], 2.0f);
    EXPECT_FLOAT_EQ(s.GetScale()[1], 3.0f);
    // Frame 2.7 becomes 2, dropping the fraction.
    EXPECT_EQ(s.GetFrame(), 2);
    // Green 0.5 becomes 0x7F (127.5 truncated) and red 1.0 becomes 0xFF. The mask drops the top
    // byte.
    EXPECT_EQ(s.GetColor() & 0xFFFFFF, 0xFF7F00u);
    EXPECT_EQ(s.GetShader(), 1);
    EXPECT_FLOAT_EQ(s.GetAnchor()[0], 0.5f);
}

TEST(Particle, WaitingOrInactiveParticleLeavesTheSpriteAlone) {
    Particle p;
    p.Init(nullptr);
    p.Start(1.0f, 0.5f);
    p.m_pos = Vector3(10, 20, 0);
    // At 0.1 s the particle is still inside its 0.5 s delay.
    p.Update(0.1f);
    p.Draw(nullptr);
    // The sprite's x stays 0 rather than the particle's 10, so Draw did not place it.
    EXPECT_EQ(p.GetSprite().GetTransform().e41, 0.0f);
}

}  // namespace
