// Easing curves at their key points and the three-channel tween.
#include "Game/Effects/Parametric.h"
#include "Game/Effects/Tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(Parametric, EvaluatesSampledCurvesAtKeyPoints) {
    struct Case {
        std::vector<f32> samples;
        f32 t;
        f32 want;
    } cases[] = {
        {{0.0f, 1.0f}, 0.0f, 0.0f},
        {{0.0f, 1.0f}, 0.3f, 0.3f},
        {{0.0f, 1.0f}, 1.0f, 1.0f},
        {{0.0f, 0.5f, 1.0f}, 0.75f, 0.75f},
        {{0.0f, 0.8f, 1.0f}, 0.25f, 0.4f},  // inside the first segment
        {{0.0f, 0.8f, 1.0f}, 0.75f, 0.9f},  // inside the last segment
        {{0.0f, 0.8f, 1.0f}, 1.0f, 1.0f},   // the end uses the last segment, not one past it
        {{0.2f, 0.4f, 0.6f, 1.0f}, 0.0f, 0.2f},
        {{0.0f, 1.0f}, -0.5f, -0.5f},  // before the first sample: t comes back unchanged
        {{0.5f}, 0.7f, 0.7f},          // one sample is no curve
    };
    for (const Case& c : cases) {
        Parametric p;
        p.SetSamples(c.samples.data(), static_cast<i32>(c.samples.size()));
        EXPECT_NEAR(p.Evaluate(c.t), c.want, 1e-6f)
            << "t " << c.t << " of " << c.samples.size() << " samples";
    }
}

// A curve with no samples set evaluates as the identity.
TEST(Parametric, NewCurveIsLinear) {
    Parametric p;
    for (f32 t = 0.0f; t <= 1.0f; t += 0.125f)
        EXPECT_FLOAT_EQ(p.Evaluate(t), t);
}

// Each step closes rate × step = 8 × 0.0125 = 0.1 of the gap left to 1: 0, then 0.1, then 0.1 +
// 0.9 × 0.1 = 0.19.
TEST(Parametric, ExponentialStartsWithTheRateAndEndsAtOne) {
    Parametric p;
    p.MakeExponential(8.0f, 0.0125f);
    const Array<f32>& s = p.GetSamples();
    ASSERT_GT(s.GetCount(), 10);
    EXPECT_FLOAT_EQ(s[0], 0.0f);
    EXPECT_NEAR(s[1], 0.1f, 1e-6f);
    EXPECT_NEAR(s[2], 0.19f, 1e-6f);
    EXPECT_EQ(s[s.GetCount() - 1], 1.0f);
    // The approach stops at the first value within 0.0001 of 1, which the final 1 replaces.
    f32 last = s[s.GetCount() - 2];
    // The sample before the final 1 is still more than 0.0001 from 1, and one more step from it
    // lands within 0.0001.
    EXPECT_GT(std::fabs(1.0f - last), 0.0001f);
    EXPECT_LE(std::fabs(1.0f - (last + (1.0f - last) * 8.0f * 0.0125f)), 0.0001f);
    for (i32 i = 1; i < s.GetCount(); ++i)
        EXPECT_GE(s[i], s[i - 1]);
}

// Each spring is stiffness k, starting speed and damping c, sampled every 0.0125 s.
TEST(Parametric, SpringsOfTheGameSettleOnOne) {
    struct Case {
        f32 k, speed0, c;
    } springs[] = {{32, 0, 3}, {128, 0, 8}, {200, 1, 10}, {96, 1, 4}, {160, 0, 10}, {180, 12, 18}};
    for (const Case& c : springs) {
        Parametric p;
        p.MakeSpring(c.k, c.speed0, c.c, 0.0125f);
        const Array<f32>& s = p.GetSamples();
        ASSERT_GT(s.GetCount(), 2);
        EXPECT_FLOAT_EQ(s[0], 0.0f);
        EXPECT_EQ(s[s.GetCount() - 1], 1.0f);
        // The second sample is one step of the spring from rest at 0.
        f32 a = c.k - c.c * c.speed0;
        // The acceleration at rest at 0 is k × (1 − 0) − c × speed. For k = 32, speed 0: 32 ×
        // 0.0125² / 2 = 0.0025.
        EXPECT_NEAR(s[1], c.speed0 * 0.0125f + a * 0.0125f * 0.0125f / 2.0f, 1e-6f) << "k " << c.k;
        // An underdamped spring passes 1 on its way.
        f32 peak = 0.0f;
        for (i32 i = 0; i < s.GetCount(); ++i)
            peak = std::max(peak, s[i]);
        // The underdamped condition is c² < 4k. Every spring listed meets it (for example 9 <
        // 128), so each must overshoot 1.
        if (c.c * c.c < 4.0f * c.k) {
            EXPECT_GT(peak, 1.0f) << "k " << c.k << " c " << c.c;
        }
    }
}

// Rate 0 never approaches 1 and stiffness 0 never moves, yet both curves still end on a final 1,
// so sampling ends.
TEST(Parametric, CurvesThatNeverSettleStillEnd) {
    Parametric p;
    p.MakeExponential(0.0f, 0.0125f);
    EXPECT_EQ(p.GetSamples()[p.GetSamples().GetCount() - 1], 1.0f);
    p.MakeSpring(0.0f, 0.0f, 0.0f, 0.0125f);
    EXPECT_EQ(p.GetSamples()[p.GetSamples().GetCount() - 1], 1.0f);
}

// Duration 2 and delay 1 move the channel from clock 1 to clock 3. At clock 2.5, u = (2.5 − 1) / 2
// = 0.75, so x = 10 + 40 × 0.75 = 40.
TEST(Tween, ChannelHoldsFromBeforeItsDelayAndToAfterItsDuration) {
    Tween tween;
    Parametric linear;
    tween.SetPosition(Vector3(10, 20, 30), Vector3(50, -20, 30), linear, 2.0f, 1.0f);
    struct Case {
        f32 clock;
        Vector3 want;
    } cases[] = {
        {-5.0f, {10, 20, 30}}, {0.0f, {10, 20, 30}},  {1.0f, {10, 20, 30}},  {2.0f, {30, 0, 30}},
        {2.5f, {40, -10, 30}}, {3.0f, {50, -20, 30}}, {9.0f, {50, -20, 30}},
    };
    for (const Case& c : cases) {
        tween.SetClock(c.clock);
        Transform t = tween.GetTransform();
        EXPECT_NEAR(t.e41, c.want.x, 1e-4f) << "clock " << c.clock;
        EXPECT_NEAR(t.e42, c.want.y, 1e-4f) << "clock " << c.clock;
        EXPECT_NEAR(t.e43, c.want.z, 1e-4f) << "clock " << c.clock;
    }
}

TEST(Tween, NewTweenIsIdentityAndResetForgetsChannels) {
    Tween tween;
    Transform t = tween.GetTransform();
    Transform id = Transform::Identity();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(t.Data()[i], id.Data()[i]);
    Parametric linear;
    tween.SetScale(Vector3(2, 2, 2), Vector3(3, 3, 3), linear, 1.0f, 0.0f);
    tween.SetClock(0.5f);
    // Halfway through the 1 s scale from 2 to 3.
    EXPECT_FLOAT_EQ(tween.GetTransform().e11, 2.5f);
    tween.Reset();
    EXPECT_EQ(tween.GetClock(), 0.0f);
    EXPECT_FLOAT_EQ(tween.GetTransform().e11, 1.0f);
}

// Rotation, scale and position are constant, so the clock does not matter. TransformNormal leaves
// out translation, leaving only the turned and scaled axes. Only magnitudes are checked, so the
// direction of the turn is not fixed by this test.
TEST(Tween, TransformRotatesThenScalesAxesThenTranslates) {
    Tween tween;
    Parametric linear;
    const f32 quarter = 1.5707964f;
    tween.SetRotation(Vector3(0, 0, quarter), Vector3(0, 0, quarter), linear, 1.0f, 0.0f);
    tween.SetScale(Vector3(2, 3, 1), Vector3(2, 3, 1), linear, 1.0f, 0.0f);
    tween.SetPosition(Vector3(5, 6, 7), Vector3(5, 6, 7), linear, 1.0f, 0.0f);
    Transform t = tween.GetTransform();
    // The x axis turned a quarter about z and doubled; the y axis turned and tripled.
    Vector3 x(1, 0, 0), y(0, 1, 0);
    Transform::TransformNormal(t, x);
    Transform::TransformNormal(t, y);
    EXPECT_NEAR(x.Length(), 2.0f, 1e-5f);
    EXPECT_NEAR(y.Length(), 3.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(x.y), 2.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(y.x), 3.0f, 1e-5f);
    EXPECT_NEAR(x.Dot(y), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(t.e41, 5.0f);
    EXPECT_FLOAT_EQ(t.e42, 6.0f);
    EXPECT_FLOAT_EQ(t.e43, 7.0f);
}

TEST(Tween, EasingCurveShapesTheChannelAndCopiesCarryIt) {
    Parametric spring;
    spring.MakeSpring(32.0f, 0.0f, 3.0f, 0.0125f);
    Tween a;
    a.SetScale(Vector3(1.2f, 1.2f, 1), Vector3(1, 1, 1), spring, 1.5f, 0.0f);
    Tween b;
    b = a;
    for (f32 clock : {0.0f, 0.1f, 0.4f, 1.5f}) {
        a.SetClock(clock);
        b.SetClock(clock);
        // The curve is evaluated at the clock's fraction of the 1.5 s duration, clamped at 1, and
        // the channel mixes from 1.2 towards 1 by that value.
        f32 v = spring.Evaluate(std::min(clock / 1.5f, 1.0f));
        EXPECT_NEAR(a.GetTransform().e11, 1.2f + (1.0f - 1.2f) * v, 1e-5f) << clock;
        EXPECT_FLOAT_EQ(b.GetTransform().e11, a.GetTransform().e11);
    }
    // Times-only setters keep the path.
    a.SetScaleTimes(3.0f, 1.0f);
    // With duration 3 and delay 1, clock 1 is the channel's start, so it shows its from value,
    // 1.2.
    a.SetClock(1.0f);
    EXPECT_NEAR(a.GetTransform().e11, 1.2f, 1e-6f);
}

// The points lie at z = 0, 1 and 3, a path of length 3. Half of the path is length 1.5: 0.5 into
// the second segment, z = 1.5. Going by point index instead would give z = 1.
TEST(Tween, RotationPathFollowsItsLength) {
    Path path;
    path.AddPoint(0, 0, 0);
    path.AddPoint(0, 0, 1);
    path.AddPoint(0, 0, 3);
    Parametric linear;
    Tween tween;
    tween.SetRotationPath(path, linear, 1.0f, 0.0f);
    tween.SetClock(0.5f);
    EXPECT_NEAR(tween.GetChannel(Tween::kRotation).z, 1.5f, 1e-5f);
}

}  // namespace
