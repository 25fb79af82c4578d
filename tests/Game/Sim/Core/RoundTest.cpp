// Whole rounds of the skater simulated from scripted taps on the fixed step, without a window:
// no taps, an autoplayer scoring Perfect taps, early and late taps, the buffered take-off tap,
// the take-off tap in the air, the switch, the late landing, the coins paid, and a golden hash
// of the recorded poses.
#include "Game/Sim/CashPile.h"
#include "Game/Sim/Ramp.h"
#include "SimFixture.h"

#include <vector>

namespace {

// Taps at the first tick of the Perfect part of the window at the jump's last whole turn.
bool PerfectTapDue(const Skater3& s) {
    if (s.state != kStateAirborne)
        return false;
    SpinFrame q = s.GetSpinFrame();
    return q.quarter == 0 && q.turns == s.targetTurns && 1.0f - q.fraction < 0.35f;
}

class RoundTest : public SimTest {
protected:
    // Plays Perfect taps until the given number of landings, calling after(n) after landing n.
    template <typename F>
    void AutoPlay(i32 landings, F after) {
        while (skater.ramps < landings && skater.move < kMoveFallen) {
            i32 before = skater.ramps;
            if (PerfectTapDue(skater)) {
                skater.NextMove();
                glowAtLastTap = skater.glowTime;
            }
            Tick();
            if (skater.ramps > before)
                after(skater.ramps);
            ASSERT_LT(ticks, 40000) << "the round does not progress";
        }
    }
    void AutoPlay(i32 landings) {
        AutoPlay(landings, [](i32) {});
    }
    // Ticks until the skater has left the lip (true) within the limit.
    bool TickUntilTakeOff() {
        return TickUntil([&] { return skater.state == kStateAirborne; });
    }
    bool TickUntilFallen() {
        return TickUntil([&] { return skater.move >= kMoveFallen; }, 4000);
    }

    // The same round again from its start (same seed), up to the given tick.
    void Replay(i32 untilTick) {
        SetUpSimWorld(0, false);
        skater.Init(nullptr);
        ticks = 0;
        while (ticks < untilTick)
            Tick();
    }

    f32 glowAtLastTap = 0.0f;
};

TEST_F(RoundTest, NoTapsMakesOneJumpThenAFallWithTheFallSounds) {
    ASSERT_TRUE(TickUntilTakeOff());
    EXPECT_EQ(1, skater.targetTurns);
    // The apex lies jumpHeight above the lip.
    f32 highest = skater.pos.y;
    while (skater.pos.y < gRamp.leftLip.y && skater.move < kMoveFallen) {
        Tick();
        highest = std::min(highest, skater.pos.y);
    }
    EXPECT_NEAR(gRamp.leftLip.y - 250.0f, highest, 6.0f);
    EXPECT_EQ(kMoveFallen, skater.move);
    EXPECT_EQ(0, skater.ramps);
    EXPECT_EQ(0, Round().score);
    EXPECT_EQ(0, Round().rampCount);
    EXPECT_EQ(0.0f, ShakeClock);
    EXPECT_GE(skater.boardState, 1);  // the board flew off
    EXPECT_EQ(0, skater.cashPile.CountInState(kCoinInPlay));
    EXPECT_EQ(1, SoundCount(SkaterSound::kBadTapMale)) << SoundList();
    EXPECT_EQ(1, SoundCount(SkaterSound::kFall)) << SoundList();
    EXPECT_GE(SoundCount(SkaterSound::kClatter), 1) << SoundList();

    // Recording goes on for 1.5 s after the fall, then stops.
    i32 index = gFrameIndex;
    for (i32 i = 0; i < 200; ++i)
        Tick();
    i32 recorded = (gFrameIndex - index + kFrameRingSize) % kFrameRingSize;
    EXPECT_GE(recorded, 118);
    EXPECT_LE(recorded, 120);
    index = gFrameIndex;
    for (i32 i = 0; i < 50; ++i)
        Tick();
    EXPECT_EQ(index, gFrameIndex);
}

TEST_F(RoundTest, AutoplayerScoresPerfectLandingsAsTheRulesGive) {
    // Perfect landing tricks: 3 + 17 m / 10 points with m the landings before the tap (at most
    // 10), plus the chain (at most 10) from the fifth Perfect in a row on.
    const i32 expectedScore[12] = {3, 7, 13, 21, 35, 52, 72, 94, 119, 147, 177, 207};
    const f32 heights[9] = {250, 275, 300, 350, 400, 500, 400, 550, 650};
    // Streak-trail time set by each Perfect tap: (1 + s^2 / 5)(0.25 + m / 40) with s the chain
    // (at most 5) and m the landings before the tap, in floating point.
    const f32 glowAtTap[6] = {0.3f, 0.495f, 0.84f, 1.365f, 2.1f, 2.25f};
    std::vector<i32> scores;
    std::vector<f32> gravityAfter;
    i32 flipsAfterNine = -1;
    AutoPlay(20, [&](i32 landed) {
        if (landed <= 6) {
            EXPECT_NEAR(glowAtTap[landed - 1], glowAtLastTap, 1e-5f) << "tap " << landed;
        }
        scores.push_back(Round().score);
        gravityAfter.push_back(skater.gravity);
        EXPECT_EQ(heights[landed < 8 ? landed : 8], skater.jumpHeight) << "landing " << landed;
        EXPECT_EQ(3, LandingQuality);
        EXPECT_EQ(0, skater.switchStance);
        if (landed == 9)
            flipsAfterNine = Round().flips;
    });
    ASSERT_EQ(20u, scores.size());
    for (i32 i = 0; i < 12; ++i)
        EXPECT_EQ(expectedScore[i], scores[i]) << "after landing " << i + 1;
    // Gravity: 550 up to the 7th landing, then 100 more a landing up to 1250.
    for (i32 landed : {1, 6, 7})
        EXPECT_EQ(550.0f, gravityAfter[landed - 1]) << "landing " << landed;
    EXPECT_EQ(650.0f, gravityAfter[7]);
    EXPECT_EQ(1250.0f, gravityAfter[13]);
    EXPECT_EQ(1250.0f, gravityAfter[19]);
    // Turns by jump: 1, 1, 1, 2, 2, 3, 3, 4, 4.
    EXPECT_EQ(21, flipsAfterNine);
    EXPECT_EQ(20, Round().perfectCount);
    EXPECT_EQ(20, Round().perfectChain);
    EXPECT_EQ(20, Round().rampCount);
    EXPECT_GE(Round().maxFlips, 4);
    EXPECT_EQ(20, skater.streak);
    EXPECT_EQ(20, skater.tricks[kTrickLanding].count);
    EXPECT_EQ(20, SoundCount(SkaterSound::kPerfect));
    EXPECT_EQ(0, SoundCount(SkaterSound::kBadTapMale));

    // The round ends at the first jump without a tap; the coins collected were paid, 5 each.
    ASSERT_TRUE(TickUntilFallen());
    EXPECT_EQ(20, skater.ramps);
    EXPECT_GT(Round().coins, 0);
    EXPECT_EQ(5 * SoundCount(CashPile::kCollectSound), Round().coins);
}

TEST_F(RoundTest, EarlyAndLateTapsBailWithTheirMessages) {
    struct Case {
        const char* what;
        i32 skin;
        bool (*due)(const Skater3&);
        const wchar_t* text;
        u32 voice;
    };
    const Case cases[] = {
        {"before the first turn", 0,
         [](const Skater3& s) { return s.stateTime > 0.1f && s.GetSpinFrame().turns == 0; }, L"Too soon",
         SkaterSound::kBadTapMale},
        {"in the quarter before a whole turn", 0,
         [](const Skater3& s) { return s.GetSpinFrame().quarter == 3; }, L"Too soon",
         SkaterSound::kBadTapMale},
        {"past the whole turn", 1,
         [](const Skater3& s) {
             SpinFrame q = s.GetSpinFrame();
             return q.turns >= 1 && q.quarter == 1;
         },
         L"Too late", SkaterSound::kBadTapFemale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpSimWorld(c.skin, false);
        skater.Init(nullptr);
        ASSERT_TRUE(TickUntilTakeOff());
        ASSERT_TRUE(TickUntil([&] { return c.due(skater); }));
        Vector3 vel = skater.vel;
        skater.NextMove();
        EXPECT_EQ(kMoveBail, skater.move);
        EXPECT_EQ(kStateCommitted, skater.state);
        EXPECT_EQ(std::wstring(c.text), TrickTextOf(skater));
        EXPECT_EQ(1, skater.boardState);
        EXPECT_NEAR(vel.x * 1.2f, skater.boardVel.x, 1e-3f);
        EXPECT_EQ(0, Round().score);
        ASSERT_TRUE(TickUntilFallen());
        // The voice played at the bad tap only, not again at the fall.
        EXPECT_EQ(1, SoundCount(c.voice)) << SoundList();
        EXPECT_EQ(1, SoundCount(SkaterSound::kFall));
    }
}

TEST_F(RoundTest, TapJustBeforeTheLipIsReplayedAsATakeOffTap) {
    ASSERT_TRUE(TickUntilTakeOff());
    const i32 takeOffTick = ticks;
    struct Case {
        i32 ticksEarly;
        bool buffered;
    };
    for (const Case& c : {Case{4, true}, Case{7, false}}) {
        SCOPED_TRACE(testing::Message() << "tap " << c.ticksEarly << " ticks before the take-off");
        Replay(takeOffTick - c.ticksEarly);
        ASSERT_EQ(kStateRiding, skater.state);
        skater.NextMove();
        EXPECT_EQ(kTrickPending, skater.tricks[kTrickTakeOff].state);
        EXPECT_EQ(kTrickPending, skater.tricks[kTrickSwitch].state);
        ASSERT_TRUE(TickUntil([&] { return skater.stateTime < 0.05f && skater.state != kStateRiding; }));
        ASSERT_EQ(takeOffTick, ticks);
        // The records are cleared at the take-off; only their counts stay.
        for (const TrickRecord& r : skater.tricks)
            EXPECT_EQ(kTrickIdle, r.state);
        if (!c.buffered) {
            EXPECT_EQ(kStateAirborne, skater.state);
            EXPECT_EQ(0, Round().score);
            continue;
        }
        EXPECT_EQ(kStateCommitted, skater.state);
        EXPECT_EQ(kMoveLandingPose, skater.move);
        EXPECT_EQ(5, Round().score);  // 5 + 25 m / 10 with m = 0
        EXPECT_EQ(1, skater.tricks[kTrickTakeOff].count);
        EXPECT_EQ(3, LandingQuality);
        // A further tap in this jump only arms the late-landing bonus.
        Tick();
        skater.NextMove();
        EXPECT_EQ(kMoveLandingPose, skater.move);
        EXPECT_EQ(kTrickPending, skater.tricks[kTrickLateLanding].state);
        ASSERT_TRUE(TickUntil([&] { return skater.ramps == 1 || skater.move >= kMoveFallen; }));
        EXPECT_EQ(1, skater.ramps);
        EXPECT_EQ(5, Round().score);
    }
}

TEST_F(RoundTest, TakeOffTapInTheAirScoresAndAnyFurtherTapBails) {
    ASSERT_TRUE(TickUntilTakeOff());
    Tick();  // 0.0125 s after leaving the lip
    skater.NextMove();
    EXPECT_EQ(kMoveLandingPose, skater.move);
    EXPECT_EQ(kTrickDone, skater.tricks[kTrickTakeOff].state);
    EXPECT_EQ(5, Round().score);
    EXPECT_NEAR(gRamp.leftLip.y - 64.0f, skater.pos.y, 1e-3f);
    EXPECT_NEAR(0.8f, skater.leanTime, 1e-6f);
    for (i32 i = 0; i < 20; ++i)
        Tick();
    skater.NextMove();
    EXPECT_EQ(kMoveBail, skater.move);
    ASSERT_TRUE(TickUntilFallen());
    EXPECT_EQ(5, Round().score);
    EXPECT_EQ(0, skater.ramps);
}

TEST_F(RoundTest, SwitchAfterATapJustBeforeCrossingTheCentre) {
    f32 startX = skater.pos.x;
    ASSERT_TRUE(TickUntil([&] { return (skater.pos.x < 0.0f) != (startX < 0.0f); }));
    const i32 crossTick = ticks;
    struct Case {
        i32 ticksEarly;
        bool switched;
    };
    for (const Case& c : {Case{4, true}, Case{16, false}}) {
        SCOPED_TRACE(testing::Message() << "tap " << c.ticksEarly << " ticks before the centre");
        Replay(crossTick - c.ticksEarly);
        skater.NextMove();
        u8 facing = skater.facing;
        for (i32 i = 0; i < c.ticksEarly; ++i)
            Tick();
        ASSERT_GE(skater.pos.x, 0.0f);
        EXPECT_EQ(c.switched ? 1 : 0, skater.switchStance);
        EXPECT_EQ(c.switched ? 1 : 0, skater.tricks[kTrickSwitch].count);
        EXPECT_EQ(c.switched ? 1 : 0, Round().score);  // 1 + 9 m / 10 with m = 0
        if (c.switched) {
            EXPECT_NE(facing, skater.facing);
        }
        // In switch the next landing trick earns half as much again: 3 + 1; the landing
        // ends the stance.
        AutoPlay(1);
        EXPECT_EQ(c.switched ? 5 : 3, Round().score);
        EXPECT_EQ(0, skater.switchStance);
    }
}

TEST_F(RoundTest, TapJustBeforeTouchingDownEarnsTheLateLandingBonus) {
    AutoPlay(1);
    const i32 landingTick = ticks;
    struct Case {
        i32 ticksEarly;
        i32 score;
    };
    // 3 for the Perfect, then 2 + 8 m / 10 with m = 1 for the late tap.
    for (const Case& c : {Case{4, 5}, Case{14, 3}}) {
        SCOPED_TRACE(testing::Message() << "second tap " << c.ticksEarly << " ticks before landing");
        Replay(0);
        bool tapped = false;
        while (skater.ramps == 0 && skater.move < kMoveFallen) {
            if (!tapped && PerfectTapDue(skater)) {
                skater.NextMove();
                tapped = true;
            }
            if (ticks == landingTick - c.ticksEarly) {
                skater.NextMove();
                EXPECT_EQ(kTrickPending, skater.tricks[kTrickLateLanding].state);
            }
            Tick();
        }
        EXPECT_EQ(landingTick, ticks);
        EXPECT_EQ(1, skater.ramps);
        EXPECT_EQ(c.score, Round().score);
        EXPECT_EQ(c.score == 5 ? kMoveLateTap : kMoveLanded, skater.move);
        EXPECT_EQ(c.score == 5 ? 1 : 0, skater.tricks[kTrickLateLanding].count);
    }
}

TEST_F(RoundTest, TapGradesInTheWindowAtAWholeTurn) {
    struct Case {
        const char* what;
        f32 low, high;  // the tap comes at the first tick with low < fraction <= high
        const wchar_t* text;
        i32 quality;
        i32 points;  // m = 0: Decent 1, Good 2, Perfect 3
        u32 sound;
        i32 coinsAfterTap;
    };
    const Case cases[] = {
        {"early in the window", 0.0f, 0.4f, L"Decent", 1, 1, SkaterSound::kGood, 0},
        {"middle of the window", 0.4f, 0.65f, L"Good", 2, 2, SkaterSound::kGood, 0},
        {"late in the window", 0.65f, 1.0f, L"Perfect", 3, 3, SkaterSound::kPerfect, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay(0);
        SlowMotionState = 1;
        ASSERT_TRUE(TickUntilTakeOff());
        ASSERT_TRUE(TickUntil([&] {
            SpinFrame q = skater.GetSpinFrame();
            return q.quarter == 0 && q.turns == 1 && q.fraction > c.low && q.fraction <= c.high;
        }));
        i32 coinsBefore = skater.cashPile.CountInState(kCoinInPlay);
        skater.NextMove();
        EXPECT_EQ(kMoveLandingPose, skater.move);
        EXPECT_EQ(std::wstring(c.text), TrickTextOf(skater));
        EXPECT_EQ(c.quality, LandingQuality);
        EXPECT_EQ(c.points, Round().score);
        EXPECT_EQ(c.points, skater.tricks[kTrickLanding].points);
        EXPECT_EQ(1, SoundCount(c.sound));
        EXPECT_EQ(c.quality == 3 ? 1 : 0, Round().perfectCount);
        EXPECT_EQ(c.quality == 3 ? 1 : 0, skater.streak);
        EXPECT_EQ(2, SlowMotionState);  // a good tap ends the slow motion
        EXPECT_EQ(c.coinsAfterTap, skater.cashPile.CountInState(kCoinInPlay) - coinsBefore);
        ASSERT_TRUE(TickUntil([&] { return skater.ramps == 1 || skater.move >= kMoveFallen; }));
        EXPECT_EQ(1, skater.ramps);
        EXPECT_EQ(1, Round().flips);
        EXPECT_EQ(1, Round().passesByFlips[1]);
    }
}

TEST_F(RoundTest, SingleTurnOnAJumpSetUpForMoreIsAQuickTrick) {
    AutoPlay(3);
    ASSERT_EQ(13, Round().score);
    ASSERT_TRUE(TickUntilTakeOff());
    ASSERT_EQ(2, skater.targetTurns);
    ASSERT_TRUE(TickUntil([&] {
        SpinFrame q = skater.GetSpinFrame();
        return q.quarter == 0 && q.turns == 1 && 1.0f - q.fraction < 0.35f;
    }));
    skater.NextMove();
    // Perfect quick trick at m = 3: 5 + 35 x 3 / 10; no chain points for it.
    EXPECT_EQ(15, skater.tricks[kTrickBonus].points);
    EXPECT_EQ(1, skater.tricks[kTrickBonus].count);
    EXPECT_EQ(28, Round().score);
    EXPECT_EQ(4, skater.streak);
    ASSERT_TRUE(TickUntil([&] { return skater.ramps == 4 || skater.move >= kMoveFallen; }));
    EXPECT_EQ(4, skater.ramps);
    EXPECT_EQ(1 + 1 + 1 + 1, Round().flips);
    EXPECT_EQ(4, Round().passesByFlips[1]);
}

// Which bonuses a quick trick and a take-off tap get: the quick trick takes half again in switch
// but never the chain's points; the take-off tap takes neither, whatever the chain and stance.
TEST_F(RoundTest, QuickAndTakeOffTricksTakeOnlyTheBonusesTheyAreDue) {
    enum Tap { kQuick, kTakeOff };
    const struct {
        const char* what;
        i32 landings;  // Perfect landings before (the chain then holds as many)
        bool inSwitch;
        Tap tap;
        i32 record, points;
    } cases[] = {
        // m = 3: 5 + 35 x 3 / 10 = 15, half again in switch.
        {"quick trick in switch", 3, true, kQuick, kTrickBonus, 22},
        // m = 5: 5 + 35 x 5 / 10 = 22; the chain of 6 adds nothing to it.
        {"quick trick at a chain of 6", 5, false, kQuick, kTrickBonus, 22},
        {"quick trick at a chain of 6 in switch", 5, true, kQuick, kTrickBonus, 33},
        // m = 5: 5 + 25 x 5 / 10 = 17, with neither the chain nor the stance.
        {"take-off tap at a chain of 6 in switch", 5, true, kTakeOff, kTrickTakeOff, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Replay(0);
        AutoPlay(c.landings);
        ASSERT_EQ(c.landings, skater.ramps);
        ASSERT_EQ(c.landings, skater.streak);
        if (c.inSwitch) {
            // A tap on the ramp just before the centre (the crossing 0.05 s ahead) switches.
            const bool right = skater.pos.x > 0.0f;
            ASSERT_TRUE(TickUntil([&] { return (skater.pos.x + 0.05f * skater.vel.x > 0.0f) != right; }));
            skater.NextMove();
            ASSERT_TRUE(TickUntil([&] { return (skater.pos.x > 0.0f) != right; }));
            ASSERT_EQ(1, skater.switchStance);
        }
        ASSERT_TRUE(TickUntilTakeOff());
        ASSERT_EQ(c.inSwitch ? 1 : 0, skater.switchStance) << "the stance lasts until the landing";
        if (c.tap == kQuick) {
            ASSERT_GE(skater.targetTurns, 2);
            ASSERT_TRUE(TickUntil([&] {
                SpinFrame q = skater.GetSpinFrame();
                return q.quarter == 0 && q.turns == 1 && 1.0f - q.fraction < 0.35f;
            }));
        } else {
            Tick();  // 0.0125 s after leaving the lip
        }
        const i32 scoreBefore = Round().score;
        const i32 pointsBefore = skater.tricks[c.record].points;
        skater.NextMove();
        EXPECT_EQ(c.landings + 1, skater.streak) << "a Perfect";
        EXPECT_EQ(c.points, Round().score - scoreBefore);
        EXPECT_EQ(c.points, skater.tricks[c.record].points - pointsBefore);
        EXPECT_EQ(1, skater.tricks[c.record].count);
    }
}

TEST_F(RoundTest, TutorialHoldsTheFirstJumpInTheWindowUntilTheTap) {
    SetUpSimWorld(0, true);
    skater.Init(nullptr);
    ASSERT_TRUE(skater.tutorial);
    // Taps outside the window are ignored while the tutorial runs: not even the ramp bonuses arm.
    Tick();
    skater.NextMove();
    EXPECT_EQ(kTrickIdle, skater.tricks[kTrickTakeOff].state);
    ASSERT_TRUE(TickUntilTakeOff());
    ASSERT_TRUE(TickUntil([&] { return skater.tapAllowed != 0; }));
    ASSERT_TRUE(TickUntil([&] { return skater.GetSpinFrame().fraction > 0.5f; }));
    Tick();
    Vector3 held = skater.pos;
    f32 spin = skater.spin;
    std::vector<i32> handFrames;
    for (i32 i = 0; i < 160; ++i) {  // two seconds
        Tick();
        if (i % 40 == 0)
            handFrames.push_back(skater.handFrame);
    }
    EXPECT_EQ(held, skater.pos);
    EXPECT_EQ(spin, skater.spin);
    EXPECT_EQ(1, skater.tapAllowed);
    EXPECT_EQ((std::vector<i32>{handFrames[0], 1 - handFrames[0], handFrames[0], 1 - handFrames[0]}),
              handFrames);
    skater.NextMove();
    EXPECT_EQ(kMoveLandingPose, skater.move);
    EXPECT_GE(LandingQuality, 2);
    ASSERT_TRUE(TickUntil([&] { return skater.ramps == 1 || skater.move >= kMoveFallen; }));
    EXPECT_EQ(1, skater.ramps);
}

// FNV-1a, 64 bits.
struct Hash {
    u64 value = 0xCBF29CE484222325ull;
    void Add(const void* data, size_t n) {
        const u8* p = static_cast<const u8*>(data);
        for (size_t i = 0; i < n; ++i) {
            value ^= p[i];
            value *= 0x100000001B3ull;
        }
    }
    void Add(const Transform& t) { Add(t.Data(), 16 * sizeof(f32)); }
    void Add(const Vector3& v) { Add(&v.x, 3 * sizeof(f32)); }
    void Add(i32 v) { Add(&v, sizeof(v)); }
};

TEST_F(RoundTest, RecordedPosesOfAScriptedRoundHashTheSameInEveryBuild) {
    // Perfect taps, except an early Good tap on the third jump and a tap on the ramp before the
    // fifth; no tap on the ninth jump ends the round.
    Hash hash;
    i32 last = gFrameIndex;
    bool rampTapDone = false;
    while (skater.move < kMoveFallen || skater.moveTime < 2.0f) {
        if (skater.ramps == 2 && skater.state == kStateAirborne) {
            SpinFrame q = skater.GetSpinFrame();
            if (q.quarter == 0 && q.turns == skater.targetTurns)
                skater.NextMove();
        } else if (skater.ramps == 4 && !rampTapDone && skater.state == kStateRiding &&
                   skater.pos.x > 60.0f) {
            skater.NextMove();
            rampTapDone = true;
        } else if (skater.ramps < 8 && PerfectTapDue(skater)) {
            skater.NextMove();
        }
        Tick();
        ASSERT_LT(ticks, 40000);
        for (; last != gFrameIndex; last = (last + 1) % kFrameRingSize) {
            const RecordedFrame& f = gFrameRing[last];
            hash.Add(f.transform);
            hash.Add(f.pos);
            hash.Add(f.frame);
            hash.Add(static_cast<i32>(f.facing));
            hash.Add(f.boardTransform);
            hash.Add(f.boardState);
        }
    }
    hash.Add(Round().score);
    hash.Add(Round().coins);
    EXPECT_EQ(8, skater.ramps);
    EXPECT_EQ(0x367C3C3F9B73402Bull, hash.value) << "ticks " << ticks << " score " << Round().score;
}

}  // namespace
