// Tests of the skater's pieces: the per-round initialisation (frame ring, move sequence), the
// base tap, the pose frames, the spin frame and the point tables.
#include "Game/Sim/Ramp.h"
#include "SimFixture.h"

#include <cmath>

namespace {

constexpr f32 kPi = 3.14159265358979323846f;

TEST(SkaterInit, ClearsTheFrameRingAndBuildsTheMoveSequence) {
    for (u32 seed : {1u, 7u, 1234u, 0xBEEFu}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        SetUpSimWorld(0, false);
        // A previous round left the ring full of poses and the write index elsewhere.
        ClearFrameRing();
        for (RecordedFrame& f : gFrameRing) {
            f.pos = Vector3(99.0f, 99.0f, 0.0f);
            f.boardState = 2;
        }
        gFrameIndex = 321;
        gGameRNG.Seed(seed);
        Skater plain;
        plain.Init(nullptr);
        ASSERT_EQ(kFrameRingSize, gFrameRing.GetCount());
        EXPECT_EQ(0, gFrameIndex);
        for (const RecordedFrame& f : gFrameRing) {
            EXPECT_EQ(Vector3(), f.pos);
            EXPECT_EQ(0, f.boardState);
        }

        // Eight rounds, each a ride followed by the first 1 to 5 of 1, 2, 3, 1, 2.
        const i32 pattern[5] = {1, 2, 3, 1, 2};
        i32 rounds = 0;
        for (i32 i = 0; i < plain.sequence.GetCount();) {
            ASSERT_EQ(kMoveRide, plain.sequence[i]) << "at " << i;
            ++rounds;
            ++i;
            i32 k = 0;
            while (i < plain.sequence.GetCount() && plain.sequence[i] != kMoveRide) {
                ASSERT_LT(k, 5);
                EXPECT_EQ(pattern[k], plain.sequence[i]);
                ++k;
                ++i;
            }
            EXPECT_GE(k, 1);
        }
        EXPECT_EQ(8, rounds);
        EXPECT_GE(plain.sequence.GetCount(), 16);
        EXPECT_LE(plain.sequence.GetCount(), 48);
        EXPECT_EQ(gRamp.leftLip + Vector3(4.0f, 0.0f, 0.0f), plain.pos);
        EXPECT_TRUE(plain.IsActive());
    }
}

TEST(SkaterInit, Skater3StartsAFreshRoundRecordingItsFirstPose) {
    SetUpSimWorld(0, true);
    Skater3 skater;
    skater.Init(nullptr);
    EXPECT_EQ(1, gFrameIndex);
    EXPECT_EQ(skater.pos, gFrameRing[0].pos);
    EXPECT_EQ(Vector3(), gFrameRing[1].pos);
    EXPECT_TRUE(skater.tutorial);
    EXPECT_EQ(kTrailRecords, skater.trail.GetCount());
    EXPECT_EQ(kParticleListSize, skater.streaks.GetCount());
    EXPECT_EQ(kParticleListSize, skater.sparks.GetCount());
    for (i32 k = 0; k < kTrickCount; ++k)
        EXPECT_EQ(k >= kTrickTakeOff ? kTrickWindowSeconds : 0.0f, skater.tricks[k].window) << "record " << k;
    EXPECT_EQ(550.0f, skater.gravity);
    EXPECT_EQ(250.0f, skater.jumpHeight);
    EXPECT_EQ(1, SoundCount(SkaterSound::kLanding));
}

TEST(SkaterBaseTap, PaysCoinsInTheAirByTheSkinAndIgnoresAFallenSkater) {
    struct Case {
        i32 skin;
        i32 value;
    };
    for (const Case& c : {Case{0, 5}, Case{1, 5}, Case{2, 10}}) {
        SCOPED_TRACE(testing::Message() << "skin " << c.skin);
        SetUpSimWorld(c.skin, false);
        Skater plain;
        plain.Init(nullptr);
        plain.pos = Vector3(0.0f, gRamp.leftLip.y - 50.0f, 0.0f);
        plain.state = kStateAirborne;
        plain.NextMove();
        EXPECT_EQ(kStateCommitted, plain.state);
        EXPECT_EQ(1, plain.sequenceIndex);
        ASSERT_EQ(1, plain.cashPile.CountInState(kCoinInPlay));
        EXPECT_EQ(c.value, plain.cashPile.coinList[0].value);

        for (i32 fallen : {kMoveFallen, kMoveKnockedDown}) {
            plain.move = fallen;
            plain.frameClock = 0.5f;
            plain.NextMove();
            EXPECT_EQ(fallen, plain.move);
            EXPECT_EQ(1, plain.sequenceIndex);
            EXPECT_EQ(0.5f, plain.frameClock);
            EXPECT_EQ(1, plain.cashPile.CountInState(kCoinInPlay));
        }
    }
}

TEST(SkaterBaseMotion, RidesDownTheWallAndFallsWhenItLandsOutOfTheRideMove) {
    SetUpSimWorld(0, false);
    Skater plain;
    plain.Init(nullptr);
    for (i32 i = 0; i < 40; ++i)
        plain.Update(kStep);
    EXPECT_GT(plain.pos.y, gRamp.leftLip.y + 20.0f);  // gravity pulls it down the left wall
    EXPECT_GT(plain.vel.y, 0.0f);
    EXPECT_EQ(kMoveRide, plain.move);
    plain.move = kMoveClimb;  // any move but riding on the ramp is a fall
    plain.Update(kStep);
    EXPECT_EQ(kMoveFallen, plain.move);
}

TEST(SkaterFrames, MoveTableFramesIncludingPingPongAndSwitchRiding) {
    SetUpSimWorld(0, false);
    Skater3 skater;
    skater.Init(nullptr);
    struct Case {
        i32 move;
        f32 clock;
        u8 switched;
        i32 frame;
    };
    const Case cases[] = {
        {kMoveBail, 0.0f, 0, 8},    {kMoveBail, 1.5f, 0, 9},         {kMoveBail, 2.0f, 0, 10},
        {kMoveBail, 3.0f, 0, 10},   {kMoveBail, 4.9f, 0, 9},         {kMoveBail, 5.0f, 0, 8},
        {kMoveRide, 1.0f, 0, 1},    {kMoveRide, 1.0f, 1, 2},         {kMoveLanded, 1.0f, 1, 7},
        {kMoveFallen, 1.0f, 0, 12}, {kMoveKnockedDown, 0.0f, 0, 13}, {kMoveLandingPose, 0.0f, 0, 5},
    };
    for (const Case& c : cases) {
        skater.move = c.move;
        skater.frameClock = c.clock;
        skater.switchStance = c.switched;
        skater.PostUpdate();
        EXPECT_EQ(c.frame, skater.skaterSprite.GetFrame()) << "move " << c.move << " clock " << c.clock;
    }
}

TEST(SkaterSpinFrame, QuarterTurnsAndFractionAroundWholeTurns) {
    SetUpSimWorld(0, false);
    Skater3 skater;
    skater.Init(nullptr);
    struct Case {
        f32 x;
        f32 dir;
        f32 turns;  // |spin| in turns
        SpinFrame expected;
    };
    // Left side spinning backward, or right side forward: the frame leads by 0.09 turns.
    // Right side spinning backward: it lags by 0.09 turns and the fraction is mirrored.
    const Case cases[] = {
        {-100.0f, -1.0f, 0.0f, {0, 0, 0.86f}}, {-100.0f, -1.0f, 0.91f, {0, 1, 0.5f}},
        {100.0f, 1.0f, 1.0f, {0, 1, 0.86f}},   {100.0f, 1.0f, 0.75f, {3, 0, 0.86f}},
        {100.0f, 1.0f, 1.25f, {1, 1, 0.86f}},  {-100.0f, -1.0f, 2.0f, {0, 2, 0.86f}},
        {100.0f, -1.0f, 1.0f, {0, 1, 0.86f}},  {100.0f, -1.0f, 1.09f, {0, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        skater.pos.x = c.x;
        skater.spinDir = c.dir;
        skater.spin = c.dir * c.turns * 2.0f * kPi;
        SpinFrame q = skater.GetSpinFrame();
        SCOPED_TRACE(testing::Message() << "x " << c.x << " dir " << c.dir << " turns " << c.turns);
        EXPECT_EQ(c.expected.quarter, q.quarter);
        EXPECT_EQ(c.expected.turns, q.turns);
        EXPECT_NEAR(c.expected.fraction, q.fraction, 1e-4f);
    }
}

TEST(SkaterPoints, TablesByRampsAndQuality) {
    struct Case {
        i32 ramps;
        i32 landing[3];
        i32 quick[3];
        i32 takeOff, switched, late;
    };
    const Case cases[] = {
        {0, {1, 2, 3}, {3, 4, 5}, 5, 1, 2},           {1, {1, 3, 4}, {4, 6, 8}, 7, 1, 2},
        {5, {5, 8, 11}, {11, 17, 22}, 17, 5, 6},      {10, {10, 15, 20}, {20, 30, 40}, 30, 10, 10},
        {25, {10, 15, 20}, {20, 30, 40}, 30, 10, 10}, {-3, {1, 2, 3}, {3, 4, 5}, 5, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ramps " << c.ramps);
        for (i32 q = 0; q < 3; ++q) {
            EXPECT_EQ(c.landing[q], Skater3::LandingPoints(c.ramps, q)) << "quality " << q;
            EXPECT_EQ(c.quick[q], Skater3::BonusPoints(1, c.ramps, q)) << "quality " << q;
            // The take-off, switch and late-landing bonuses do not depend on the quality.
            EXPECT_EQ(c.takeOff, Skater3::BonusPoints(2, c.ramps, q));
            EXPECT_EQ(c.switched, Skater3::BonusPoints(3, c.ramps, q));
            EXPECT_EQ(c.late, Skater3::BonusPoints(4, c.ramps, q));
        }
        EXPECT_EQ(0, Skater3::BonusPoints(0, c.ramps, 2));
        EXPECT_EQ(0, Skater3::BonusPoints(5, c.ramps, 2));
        EXPECT_EQ(0, Skater3::LandingPoints(c.ramps, 3));
    }
}

}  // namespace

// The body stands on the ramp: its up (the sprite's -y row) points into the bowl on the floor,
// the curves and both walls, and it turns the way the engine turns a transform about z.
TEST_F(SimTest, TheBodyStandsOnTheRampWithItsHeadIntoTheBowl) {
    for (f32 a : {0.0f, 0.7f, 1.5707964f, -1.5707964f, 2.5f}) {
        Transform engine = Transform::Identity();
        Transform::RotateAxis(engine, Vector3(0.0f, 0.0f, 1.0f), a);
        const Transform ours = RotationZ(a, Vector3());
        EXPECT_NEAR(ours.e11, engine.e11, 1e-5f) << a;
        EXPECT_NEAR(ours.e12, engine.e12, 1e-5f) << a;
        EXPECT_NEAR(ours.e21, engine.e21, 1e-5f) << a;
        EXPECT_NEAR(ours.e22, engine.e22, 1e-5f) << a;
    }
    i32 onWalls[2] = {0, 0};
    // Without taps it rides down the left wall and up the right one before its one jump.
    for (i32 i = 0; i < 600 && skater.move < kMoveBail; ++i) {
        Tick();
        if (Airborne() || (skater.move != kMoveRide && skater.move != kMoveClimb))
            continue;
        // The skater's normal points out of the bowl, into the ramp.
        const Vector3 up(-skater.transform.e21, -skater.transform.e22, 0.0f);
        EXPECT_GT(up.x * -skater.normal.x + up.y * -skater.normal.y, 0.9f)
            << "tick " << ticks << " at " << skater.pos.x << ", " << skater.pos.y;
        if (std::fabs(skater.normal.x) > 0.9f)
            ++onWalls[skater.normal.x > 0.0f ? 1 : 0];
    }
    EXPECT_GT(onWalls[0], 0);
    EXPECT_GT(onWalls[1], 0);
}
