// Tests of the skater's secondary motions: the loose board (launch, flight, landing and rolling
// on the ramp, clatter, knocking the fallen skater down), the streak trail's anchors and
// particles, and the sparks thrown while grinding low on the ramp. Fixed step, no window.
#include "Services/Sound.h"
#include "SimFixture.h"
#include "Tessam/ValueFunctions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pi as a float, used for the expected board spins, the spark and trail angles, and the limits of
// the spin loop.
constexpr f32 kPi = 3.14159265358979323846f;

// Empties the pool, spawns kParticleListSize particles and initialises each with no resource, so
// the tests that count active particles start from a fresh pool.
void ReadyParticles(EffectList<Particle>& list) {
    list.Clear();
    list.Spawn(kParticleListSize);
    for (Particle& p : list.GetElements())
        p.Init(nullptr);
}

// Counts the particles whose IsActive is true. After ReadyParticles this is the number of
// particles the code under test has started.
i32 ActiveCount(EffectList<Particle>& list) {
    i32 n = 0;
    for (Particle& p : list.GetElements())
        n += p.IsActive() ? 1 : 0;
    return n;
}

// A skater set up by hand in the skater tests' world (the ramp of a 1024-unit screen: lips at
// y 150, bottom at 336): the trail anchors and both particle pools; no resources needed.
class SecondaryMotionTest : public testing::Test {
protected:
    void SetUp() override { SetUpWithSkin(0); }

    // The trail is emptied before it is refilled with kTrailRecords default records. Without that,
    // tests that call SetUp again inside a case loop would make the trail grow each time. The
    // board and move are reset last so that every case starts with no loose board and a riding
    // skater.
    void SetUpWithSkin(i32 skin) {
        SetUpSimWorld(skin, false);
        sk.trail.RemoveAll();
        for (i32 i = 0; i < kTrailRecords; ++i)
            sk.trail.AddDefault();
        ReadyParticles(sk.streaks);
        ReadyParticles(sk.sparks);
        sk.boardState = 0;
        sk.move = kMoveRide;
    }

    // The skater fallen low on the ramp's left side, facing as given.
    void FallenAt(f32 x, u8 facing) {
        // At y 320 the skater lies between the lips (150) and the bottom (336), low enough for the
        // knockdown checks. The velocity is zeroed so that only what UpdateBoard does shows up.
        sk.move = kMoveFallen;
        sk.facing = facing;
        sk.pos = Vector3(x, 320.0f, 0.0f);
        sk.vel = Vector3(0.0f, 0.0f, 0.0f);
    }

    // The skater under test is the fixture's own instance, not the sim world's skater.
    Skater3 sk;
};

TEST_F(SecondaryMotionTest, ABadTapThrowsTheBoardSpinningAwayFromTheSkater) {
    struct Case {
        u8 facing;
        f32 spin;  // the expected board spin
    };
    // Facing 1 must give a spin of +3π/2 and facing 0 the opposite. The other expected values are
    // the same for both cases.
    const Case cases[] = {{1, 3.0f * kPi / 2.0f}, {0, -3.0f * kPi / 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << int(c.facing));
        // The board state goes back to 0 in each case, since a board that is already loose is not
        // launched again.
        sk.boardState = 0;
        sk.facing = c.facing;
        sk.transform = RotationZ(0.3f, Vector3(120.0f, 60.0f, 0.0f));
        sk.pos = Vector3(118.0f, 64.0f, 0.0f);
        sk.vel = Vector3(50.0f, -300.0f, 0.0f);
        sk.normal = Vector3(0.0f, 1.0f, 0.0f);
        sk.angle = 0.2f;
        sk.spin = 1.0f;
        sk.LaunchBoardFromTap();
        EXPECT_EQ(1, sk.boardState);
        // Worked numbers: the tap launch scales the skater's velocity (50, -300) by 1.2 to (60,
        // -360). It sets boardAngle to angle + spin = 0.2 + 1.0 = 1.2, the same sum the fall
        // launch uses.
        EXPECT_FLOAT_EQ(c.spin, sk.boardSpin);
        EXPECT_FLOAT_EQ(60.0f, sk.boardVel.x);
        EXPECT_FLOAT_EQ(-360.0f, sk.boardVel.y);
        EXPECT_EQ(Vector3(120.0f, 60.0f, 0.0f), sk.boardPos);  // the pose's translation, not pos
        EXPECT_FLOAT_EQ(1.2f, sk.boardAngle);
        EXPECT_EQ(sk.normal, sk.boardNormal);
        // All 16 matrix entries must equal a Z rotation by boardAngle about boardPos.
        const Transform expected = RotationZ(1.2f, sk.boardPos);
        for (i32 i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(expected.Data()[i], sk.boardTransform.Data()[i]);

        // A fall while the board is already loose does not launch it again.
        const Vector3 vel = sk.boardVel;
        // The skater's velocity is changed so that a second launch would show up in boardVel.
        sk.vel = Vector3(1.0f, 2.0f, 0.0f);
        sk.LaunchBoardFromFall();
        EXPECT_EQ(vel, sk.boardVel);
        EXPECT_FLOAT_EQ(c.spin, sk.boardSpin);
    }
}

// A fall hands the board the skater's position, velocity and normal unchanged, with no spin. The
// board angle is still angle + spin: 0.5 + 0.25 = 0.75.
TEST_F(SecondaryMotionTest, AFallLetsTheBoardGoWithTheSkatersMotion) {
    sk.pos = Vector3(-100.0f, 200.0f, 0.0f);
    sk.vel = Vector3(-250.0f, 80.0f, 0.0f);
    sk.normal = Vector3(0.6f, -0.8f, 0.0f);
    sk.angle = 0.5f;
    sk.spin = 0.25f;
    sk.LaunchBoardFromFall();
    EXPECT_EQ(1, sk.boardState);
    EXPECT_EQ(sk.pos, sk.boardPos);
    EXPECT_EQ(sk.vel, sk.boardVel);
    EXPECT_EQ(sk.normal, sk.boardNormal);
    EXPECT_EQ(0.0f, sk.boardSpin);
    EXPECT_FLOAT_EQ(0.75f, sk.boardAngle);
}

TEST_F(SecondaryMotionTest, AFlyingBoardSpinsWithinAHalfTurnLandsRollsAndClatters) {
    sk.facing = 1;
    sk.transform = RotationZ(0.0f, Vector3(-150.0f, 40.0f, 0.0f));
    sk.vel = Vector3(100.0f, -200.0f, 0.0f);
    sk.LaunchBoardFromTap();
    f32 t = 0.0f;
    // The 5-second bound turns a board that never lands into a failed assertion instead of an
    // endless loop. Despite the 3π/2 spin, the angle must stay wrapped into [-π, π] on every step.
    while (sk.boardState == 1 && t < 5.0f) {
        sk.UpdateBoard(kStep);
        t += kStep;
        ASSERT_LE(sk.boardAngle, kPi);
        ASSERT_GE(sk.boardAngle, -kPi);
    }
    ASSERT_EQ(2, sk.boardState) << "the board landed on the ramp";
    // Landing plays the clatter exactly once.
    EXPECT_EQ(1, SoundCount(SkaterSound::kClatter));
    // Like the skater's, the board's normal points into the ramp (down at the bottom), so that
    // atan2(n.x, n.y) is the angle at which it lies flat.
    EXPECT_GT(sk.boardNormal.y, 0.0f);
    EXPECT_NEAR(1.0f, sk.boardNormal.Length(), 1e-3f);

    // It rolls on the ramp, never faster than the limit allows, and turns to lie flat on it.
    f32 fastest = 0.0f;
    // The skater keeps riding here, so the board cannot knock it down. The board must stay in
    // state 2 and within a unit of the lip and bottom heights for all 400 steps.
    for (i32 i = 0; i < 400; ++i) {
        sk.UpdateBoard(kStep);
        fastest = std::max(fastest, sk.boardVel.Length());
        ASSERT_GE(sk.boardPos.y, gRamp.leftLip.y - 1.0f);
        ASSERT_LE(sk.boardPos.y, gRamp.bottom.y + 1.0f);
        ASSERT_EQ(2, sk.boardState);
    }
    EXPECT_LT(fastest, 800.0f);
    // After rolling, the board angle must match the angle at which it lies flat on the ramp,
    // within 0.05.
    const f32 flat = std::atan2(sk.boardNormal.x, sk.boardNormal.y);
    EXPECT_NEAR(flat, sk.boardAngle, 0.05f);
    // The transform's translation row follows boardPos exactly.
    EXPECT_EQ(sk.boardPos.x, sk.boardTransform.e41);
    EXPECT_EQ(sk.boardPos.y, sk.boardTransform.e42);
}

TEST_F(SecondaryMotionTest, ABoardRollingIntoTheFallenSkaterKnocksItDown) {
    struct Case {
        const char* what;
        u8 facing;
        f32 boardX;     // the board's x, the skater lies at x = -20
        f32 boardVelX;  // on the flat bottom the normal is (0, 1): the tangential speed is f vx
        i32 boardState;
        i32 move;
        f32 skaterY;
        bool hit;
    };
    // The skater lies at x -20. The hit case at -80 (60 units off) and the miss at -108 (88 units
    // off) bound the reach. A board at rest still hits. A skater at y 182 counts as too near the
    // lip.
    const Case cases[] = {
        // Facing +x: f = -1, the board must lie on the skater's -x side and not move away (-x).
        {"facing +x, board behind and rolling in", 1, -80.0f, 50.0f, 2, kMoveFallen, 320.0f, true},
        {"facing +x, board moving away", 1, -80.0f, -50.0f, 2, kMoveFallen, 320.0f, false},
        {"facing +x, board at rest next to it", 1, -80.0f, 0.0f, 2, kMoveFallen, 320.0f, true},
        {"facing +x, board 88 units away", 1, -108.0f, 50.0f, 2, kMoveFallen, 320.0f, false},
        {"facing -x, board on the +x side rolling in", 0, 40.0f, -50.0f, 2, kMoveFallen, 320.0f, true},
        {"facing -x, board on the -x side moving +x", 0, -80.0f, 50.0f, 2, kMoveFallen, 320.0f, false},
        {"still riding", 1, -80.0f, 50.0f, 2, kMoveRide, 320.0f, false},
        {"skater too near the lip", 1, -80.0f, 50.0f, 2, kMoveFallen, 150.0f + 32.0f, false},
        {"board still flying", 1, -80.0f, 50.0f, 1, kMoveFallen, 320.0f, false},
    };
    for (i32 skin : {0, 1})  // a male and a female skater: their own voices
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", skin " << skin);
            // Each case rebuilds the world and pools. The delayed-sound count is read afterwards,
            // so the check on it is relative to this point.
            SetUpWithSkin(skin);
            const i32 delayedBefore = Sound::GetDelayedCount();
            FallenAt(-20.0f, c.facing);
            sk.pos.y = c.skaterY;
            // The skater's velocity and frame clock are made nonzero so that the zeroing done by a
            // hit can be seen.
            sk.vel = Vector3(3.0f, 0.0f, 0.0f);
            sk.move = c.move;
            sk.frameClock = 2.5f;
            sk.boardState = c.boardState;
            // The board is put 4 units above the bottom, lying flat (normal (0, 1)), and rolling
            // only along x.
            sk.boardPos = Vector3(c.boardX, gRamp.bottom.y - 4.0f, 0.0f);
            sk.boardVel = Vector3(c.boardVelX, 0.0f, 0.0f);
            sk.boardNormal = Vector3(0.0f, 1.0f, 0.0f);
            sk.UpdateBoard(kStep);
            if (c.hit) {
                // The sign convention here is -1 for facing +x, the reverse of the sparks test.
                const f32 f = c.facing ? -1.0f : 1.0f;
                EXPECT_EQ(3, sk.boardState);
                // Worked number: facing +x gives f = -1, so the skater is pushed to -20 + 7 = -13.
                // Facing -x gives -27.
                EXPECT_EQ(-20.0f - 7.0f * f, sk.pos.x);
                EXPECT_EQ(Vector3(), sk.vel);
                EXPECT_EQ(kMoveKnockedDown, sk.move);
                EXPECT_EQ(0.0f, sk.frameClock);
                EXPECT_EQ(1, SoundCount(SkaterSound::kBoardHit));
                ASSERT_EQ(delayedBefore + 1, Sound::GetDelayedCount());
                // Exactly one delayed sound is added. It is the hit voice for the skin's sex, due
                // 0.14 s later.
                const DelayedSoundEvent& voice = Sound::GetDelayed(delayedBefore);
                EXPECT_EQ(SkaterSkinIsFemale() ? SkaterSound::kHitVoiceFemale : SkaterSound::kHitVoiceMale,
                          voice.eventId);
                EXPECT_FLOAT_EQ(0.14f, voice.delay);
                // A stopped board moves no more.
                const Vector3 at = sk.boardPos;
                // In state 3 the board stays put on later updates.
                sk.UpdateBoard(kStep);
                EXPECT_EQ(at, sk.boardPos);
            } else {
                EXPECT_NE(3, sk.boardState);
                EXPECT_EQ(c.move, sk.move);
                EXPECT_EQ(0, SoundCount(SkaterSound::kBoardHit));
                EXPECT_EQ(delayedBefore, Sound::GetDelayedCount());
            }
        }
}

TEST_F(SecondaryMotionTest, TheTrailLaysAnAnchorATickOnlyWhileGlowing) {
    sk.transform = RotationZ(0.0f, Vector3(-50.0f, 200.0f, 0.0f));
    sk.glowTime = 0.0f;
    // With no glow time, ten ticks lay no anchors and start no particles.
    for (i32 i = 0; i < 10; ++i)
        sk.UpdateStreakTrail(kStep);
    for (const TrailRecord& r : sk.trail)
        EXPECT_EQ(0, r.state);
    EXPECT_EQ(0, ActiveCount(sk.streaks));

    sk.glowTime = 1.0f;
    sk.UpdateStreakTrail(kStep);  // the first anchor has no predecessor: no particles yet
    EXPECT_EQ(1, sk.trail[0].state);
    EXPECT_EQ(0, ActiveCount(sk.streaks));
    for (i32 i = 1; i < 20; ++i)
        sk.UpdateStreakTrail(kStep);
    // Record states are 0 or 1 here, so their sum is the number of anchors laid.
    i32 used = 0;
    for (const TrailRecord& r : sk.trail)
        used += r.state;
    // Twenty glowing ticks lay 20 anchors. At streak 0 each anchor after the first adds one
    // particle, giving 19.
    EXPECT_EQ(20, used);
    EXPECT_EQ(19, ActiveCount(sk.streaks));  // streak 0: one particle per new anchor

    // Ticks shorter than the anchor spacing lay an anchor every other tick.
    sk.FreeTrail();
    for (const TrailRecord& r : sk.trail) {
        EXPECT_EQ(0, r.state);
        EXPECT_EQ(0.0f, r.age);
    }
    // Ten ticks of 0.006 lay 5 anchors, one every other tick.
    for (i32 i = 0; i < 10; ++i)
        sk.UpdateStreakTrail(0.006f);
    used = 0;
    for (const TrailRecord& r : sk.trail)
        used += r.state;
    EXPECT_EQ(5, used);

    // When every anchor is taken the trail waits for a tap to free them.
    sk.FreeTrail();
    // Once all kTrailRecords anchors are taken, the extra 10 ticks lay nothing more.
    for (i32 i = 0; i < kTrailRecords + 10; ++i)
        sk.UpdateStreakTrail(kStep);
    used = 0;
    for (const TrailRecord& r : sk.trail)
        used += r.state;
    EXPECT_EQ(kTrailRecords, used);
}

TEST_F(SecondaryMotionTest, LongerChainsStringMoreAndBiggerStreaksBetweenAnchors) {
    struct Case {
        i32 streak;
        i32 slowMotion;
        i32 perAnchor;
        f32 intensity;
    };
    // Streaks 0–4 raise the intensity by 0.0375 a level from 0.7 to 0.85. Streak 5 and above use
    // 1.0 with 3 particles per anchor. Slow motion matches the top level even at streak 0.
    const Case cases[] = {
        {0, 0, 1, 0.7f},  {1, 0, 1, 0.7375f}, {2, 0, 1, 0.775f}, {3, 0, 2, 0.8125f},
        {4, 0, 2, 0.85f}, {5, 0, 3, 1.0f},    {9, 0, 3, 1.0f},   {0, 1, 3, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "streak " << c.streak << " slow motion " << c.slowMotion);
        SetUp();
        SlowMotionState = c.slowMotion;
        sk.streak = c.streak;
        // In slow motion the glow time is 0, so anchors come from slow motion alone.
        sk.glowTime = c.slowMotion ? 0.0f : 0.5f;
        const Vector3 from(-100.0f, 200.0f, 0.0f), to(-60.0f, 180.0f, 0.0f);
        sk.transform = RotationZ(0.0f, from);
        sk.UpdateStreakTrail(kStep);
        sk.transform = RotationZ(0.0f, to);
        // The game RNG is copied before the second update so that its hue draws can be replayed in
        // the same order.
        RNGTwister game = gGameRNG;
        sk.UpdateStreakTrail(kStep);
        // The first update only laid the starting anchor, so every active particle comes from the
        // second anchor.
        ASSERT_EQ(c.perAnchor, ActiveCount(sk.streaks));
        for (i32 k = 1; k <= c.perAnchor; ++k) {
            Particle& p = sk.streaks[k - 1];
            // Particle k sits at fraction u = k / perAnchor of the way from the old anchor to the
            // new one. For 2 per anchor, u is 0.5 and 1. Worked number: at streak 3 with u 1 the
            // size is 0.8125 × 1.4 = 1.1375.
            const f32 u = static_cast<f32>(k) / static_cast<f32>(c.perAnchor);
            const Vector3 line = from * (1.0f - u) + to * u;
            EXPECT_LE(std::fabs(p.m_pos.x - line.x), 12.0f);
            EXPECT_LE(std::fabs(p.m_pos.y - line.y), 12.0f);
            EXPECT_FLOAT_EQ(0.6f, p.m_life);
            EXPECT_FLOAT_EQ(-(1.0f - u) * kStep, p.m_age);  // later along the line starts sooner
            ASSERT_EQ(3, p.m_scaleKeys.GetCount());
            EXPECT_FLOAT_EQ(c.intensity * (1.0f + 0.4f * u), p.m_scaleKeys[0].value.x);
            EXPECT_EQ(p.m_scaleKeys[0].value.x, p.m_scaleKeys[1].value.x);
            EXPECT_EQ(0.8f, p.m_scaleKeys[1].time);
            EXPECT_EQ(0.0f, p.m_scaleKeys[2].value.x);
            ASSERT_EQ(3, p.m_alphaKeys.GetCount());
            EXPECT_EQ(0.0f, p.m_alphaKeys[0].value);
            EXPECT_EQ(1.0f, p.m_alphaKeys[1].value);
            ASSERT_EQ(1, p.m_colorKeys.GetCount());
            const Vector3 colour = p.m_colorKeys[0].value;
            if (c.slowMotion) {
                // Hues 100-130: green with a little red or blue.
                EXPECT_EQ(1.0f, colour.y);
                EXPECT_LE(colour.x, 0.34f);
                EXPECT_LE(colour.z, 0.17f);
            } else {
                // The hue is replayed as (glowTime − 0.01u) × 1080 plus a random 0–20, then
                // wrapped below 360. With glowTime 0.5 and u 1: 529.2 + r − 360 = 169.2 + r.
                f32 hue = (sk.glowTime - 0.01f * u) * 3.0f * 360.0f + 20.0f * game.NextFloat();
                while (hue > 360.0f)
                    hue -= 360.0f;
                const u32 rgb = HsvToArgb(hue, 1.0f, 1.0f);
                // The expected colour comes from the ARGB word: bits 16–23 are red, bits 8–15
                // green and the low byte blue, each divided by 255.
                EXPECT_NEAR(static_cast<f32>((rgb >> 16) & 0xFF) / 255.0f, colour.x, 1e-6f);
                EXPECT_NEAR(static_cast<f32>((rgb >> 8) & 0xFF) / 255.0f, colour.y, 1e-6f);
                EXPECT_NEAR(static_cast<f32>(rgb & 0xFF) / 255.0f, colour.z, 1e-6f);
            }
        }
        if (c.slowMotion) {
            EXPECT_EQ(game.GetCount(), gGameRNG.GetCount()) << "slow motion draws its hue from gFastRNG";
        }
    }
}

TEST_F(SecondaryMotionTest, GrindingLowOnTheRampThrowsThreeHundredTwentySparksASecond) {
    struct Case {
        const char* what;
        i32 move;
        f32 y;
        i32 ticks;
        i32 sparks;
    };
    const Case cases[] = {
        {"a tenth of a second low on the ramp", kMoveLateTap, 260.0f, 8, 32},
        {"a fifth of a second", kMoveLateTap, 260.0f, 16, 64},
        {"one tick", kMoveLateTap, 260.0f, 1, 4},
        {"too near the lip", kMoveLateTap, 150.0f + 48.0f, 8, 0},
        {"riding", kMoveRide, 260.0f, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        sk.move = c.move;
        sk.pos = Vector3(-40.0f, c.y, 0.0f);
        sk.sparkTime = 0.0f;
        for (i32 i = 0; i < c.ticks; ++i) {
            sk.UpdateSparks(kStep);
            // Whole spark intervals of 1/320 s are spent on each tick, and only the remainder
            // stays in sparkTime.
            EXPECT_LT(sk.sparkTime, 1.0f / 320.0f + 1e-6f) << "only the remainder carries over";
        }
        EXPECT_EQ(c.sparks, ActiveCount(sk.sparks));
    }
    // Leaving the grind resets the clock.
    sk.move = kMoveLateTap;
    sk.pos = Vector3(0.0f, 260.0f, 0.0f);
    // A 0.001 tick is shorter than 1/320 = 0.003125, so it leaves time in sparkTime.
    sk.UpdateSparks(0.001f);
    EXPECT_GT(sk.sparkTime, 0.0f);
    sk.move = kMoveClimb;
    // Switching to the climb move resets sparkTime to zero.
    sk.UpdateSparks(kStep);
    EXPECT_EQ(0.0f, sk.sparkTime);
}

TEST_F(SecondaryMotionTest, SparksLeaveTheBoardTipForwardAndUp) {
    struct Case {
        u8 facing;
        f32 spinAngle;
    };
    const Case cases[] = {{1, 0.0f}, {0, 0.0f}, {1, kPi / 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << int(c.facing) << " angle " << c.spinAngle);
        SetUp();
        const f32 f = c.facing ? 1.0f : -1.0f;
        sk.move = kMoveLateTap;
        sk.facing = c.facing;
        sk.pos = Vector3(-40.0f, 260.0f, 0.0f);
        sk.sparkTransform = RotationZ(c.spinAngle, Vector3(-40.0f, 250.0f, 0.0f));
        sk.sparkTime = 0.0f;
        sk.UpdateSparks(kStep);
        ASSERT_EQ(4, ActiveCount(sk.sparks));
        // The expected spark origin is 20 units ahead along the facing, in the spark transform's
        // frame, moved to world space.
        Vector3 tip(20.0f * f, 0.0f, 0.0f);
        Transform::TransformCoord(sk.sparkTransform, tip);
        for (i32 k = 0; k < 4; ++k) {
            Particle& p = sk.sparks[k];
            // The four sparks of one tick start a quarter tick apart. Spark k starts at age -k ×
            // kStep / 4.
            EXPECT_FLOAT_EQ(-static_cast<f32>(k) * kStep / 4.0f, p.m_age);
            EXPECT_FLOAT_EQ(0.5f, p.m_life);
            EXPECT_LE(std::fabs(p.m_pos.x - tip.x), 2.0f);
            EXPECT_LE(std::fabs(p.m_pos.y - tip.y), 2.0f);
            const f32 speed = p.m_vel.Length();
            EXPECT_GE(speed, 100.0f - 1e-3f);
            EXPECT_LE(speed, 600.0f + 1e-3f);
            // Back in the spin frame the direction is f (cos a, -sin a) with a = 0.2 pi f +- 0.314.
            Vector3 local = p.m_vel;
            // The velocity is rotated back by the spin angle so that the launch direction can be
            // checked in the board's own frame.
            Transform back = RotationZ(-c.spinAngle, Vector3());
            Transform::TransformNormal(back, local);
            // Negating y makes upward positive, and multiplying by f mirrors facing -x onto facing
            // +x.
            const f32 a = std::atan2(-local.y * f, local.x * f);
            EXPECT_NEAR(0.2f * kPi * f, a, 0.314f + 1e-4f);
            EXPECT_EQ(Vector3(0.0f, 100.0f, 0.0f), p.m_acc);
            EXPECT_EQ(1.0f, p.m_drag);
            ASSERT_EQ(1, p.m_colorKeys.GetCount());
            const Vector3 colour = p.m_colorKeys[0].value;
            EXPECT_EQ(1.0f, colour.x);
            // The colour limits are written as byte values over 255.
            EXPECT_GE(colour.y, static_cast<f32>(0x71) / 255.0f - 1e-6f);
            EXPECT_LE(colour.y, static_cast<f32>(0xE6) / 255.0f + 1e-6f);
            EXPECT_NEAR(static_cast<f32>(0x13) / 255.0f, colour.z, 1e-6f);
            const f32 size = p.m_scaleKeys[0].value.x;
            EXPECT_GE(size, 0.7f);
            EXPECT_LE(size, 1.4f);
        }
    }
}

TEST_F(SecondaryMotionTest, SparksTurnAlongTheirMotionAndStretchWithSpeed) {
    struct Case {
        Vector3 vel;
        f32 angle;
        f32 stretch;
    };
    const Case cases[] = {
        {Vector3(400.0f, 0.0f, 0.0f), 0.0f, 1.0f},
        {Vector3(800.0f, 0.0f, 0.0f), 0.0f, 1.0f},
        {Vector3(0.0f, 50.0f, 0.0f), -kPi / 2.0f, 0.5625f},  // straight down the screen
        {Vector3(0.0f, -10.0f, 0.0f), kPi / 2.0f, 0.5125f},
        {Vector3(-100.0f, -100.0f, 0.0f), 3.0f * kPi / 4.0f, 0.5f + 0.5f * std::sqrt(20000.0f) / 400.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vel " << c.vel.x << "," << c.vel.y);
        Particle& p = sk.sparks[0];
        // The particle is restarted in each case, then its velocity and equal scales of 2 are set
        // by hand.
        p.Start(0.5f, 0.0f);
        p.m_vel = c.vel;
        p.m_scale[0] = 2.0f;
        p.m_scale[1] = 2.0f;
        sk.OrientSparks();
        // Worked numbers: the rotation is atan2(-vy, vx), so (0, 50) gives -π/2 and (-100, -100)
        // gives 3π/4. The x scale is stretched by 0.5 + 0.5 × speed / 400, capped at 1: speed 50
        // gives 0.5625, and 400 or 800 give 1. The y scale is left alone.
        EXPECT_NEAR(c.angle, p.m_rot.z, 1e-5f);
        EXPECT_NEAR(2.0f * c.stretch, p.m_scale[0], 1e-5f);
        EXPECT_EQ(2.0f, p.m_scale[1]);
    }
}

// The whole skater: with no tap it falls at its first landing; the board it loses lands and
// rolls on the ramp, and the replay records where it is.
class SkaterRoundTest : public SimTest {};

TEST_F(SkaterRoundTest, AfterAFallTheBoardRollsOnTheRampAndIsRecorded) {
    // With no tap the skater must fall within 4000 ticks, leaving the board loose and no coins in
    // play.
    ASSERT_TRUE(TickUntil([&] { return skater.move >= kMoveFallen; }, 4000));
    EXPECT_GE(skater.boardState, 1);
    EXPECT_EQ(0, skater.cashPile.CountInState(kCoinInPlay));
    ASSERT_TRUE(TickUntil([&] { return skater.boardState >= 2; }, 400)) << "the board came down on the ramp";
    EXPECT_GE(SoundCount(SkaterSound::kClatter), 1);
    // For 240 ticks the board must stay loose, within 4 units of the right lip's x on either side
    // and of the bottom. Its transform must follow its position.
    for (i32 i = 0; i < 240; ++i) {
        Tick();
        ASSERT_GE(skater.boardState, 2);
        ASSERT_LE(std::fabs(skater.boardPos.x), gRamp.rightLip.x + 4.0f);
        ASSERT_LE(skater.boardPos.y, gRamp.bottom.y + 4.0f);
        ASSERT_EQ(skater.boardPos.x, skater.boardTransform.e41);
        ASSERT_EQ(skater.boardPos.y, skater.boardTransform.e42);
    }
    // A board that reached state 3 must have knocked the skater down.
    if (skater.boardState == 3) {
        EXPECT_EQ(kMoveKnockedDown, skater.move);
    }
    // The last recorded frame (1.5 s after the fall) shows the board loose.
    const RecordedFrame& last = gFrameRing[(gFrameIndex + kFrameRingSize - 1) % kFrameRingSize];
    EXPECT_GE(last.boardState, 1);
}

}  // namespace
