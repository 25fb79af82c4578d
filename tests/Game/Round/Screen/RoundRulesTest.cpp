// The round's rules without a screen: cheers and crowd growth by crowd size and landing, the
// crowd line lists, the shuffle, the end-of-round bookkeeping and the summary's statistics with
// its strict new-best rule; and the replay arithmetic (ring indices, the inset's loop, the
// capture square and its scaling).
#include "Game/Round/ReplayMath.h"
#include "Game/Round/RoundRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A scripted random source: floats and ranges come from lists, and every draw is counted.
class ScriptedRng : public IRNG {
public:
    // NextFloat hands these out in order, and vector::at throws once the list runs out, so an
    // unscripted float draw fails the test instead of returning a made-up value.
    std::vector<f32> floats;
    // Range adds each offset to lo in order, so a script of {2, 0} yields lo + 2 and then lo.
    std::vector<u32> ranges;  // offsets from lo
    size_t nextFloat = 0, nextRange = 0;
    // Next32, NextFloat and Range each add one. NextDouble, RangeFloat and RangeDouble go through
    // NextFloat, so they are counted exactly once too.
    i32 draws = 0;

    // The seeding and state calls do nothing and report zero, because the rules under test only
    // consume draws.
    void Seed(u32) override {}
    void SeedArray(const u32*, u32) override {}
    u32 GetKeyLength() override { return 0; }
    u32 GetSeed() override { return 0; }
    void GetKey(u32*) override {}
    u32 GetCount() override { return 0; }
    void Skip(u32) override {}
    u32 Next32() override {
        ++draws;
        return 0;
    }
    f32 NextFloat() override {
        ++draws;
        return floats.at(nextFloat++);
    }
    f64 NextDouble() override { return NextFloat(); }
    u32 Range(u32 lo, u32 hi) override {
        ++draws;
        u32 v = lo + ranges.at(nextRange++);
        // Checks that the scripted value never exceeds the hi the code asked for, so a bad script
        // shows up as a failure here rather than as a wrong shuffle.
        EXPECT_LE(v, hi);
        return v;
    }
    // Built on NextFloat, so a scripted 0.5 over [2, 6] gives 4 and costs one counted draw.
    f32 RangeFloat(f32 lo, f32 hi) override { return lo + (hi - lo) * NextFloat(); }
    f64 RangeDouble(f64 lo, f64 hi) override { return lo + (hi - lo) * NextDouble(); }
    void Reseed() override {}
};

}  // namespace

// The cases sit on each side of every step: 12 still gives the first pair and 13 the second, 24/25
// and 48/49 mark the next two, and 0 and 500 cover both ends.
TEST(RoundRules, CheersStepUpAfter12_24And48People) {
    struct Case {
        i32 people;
        u32 pass, fall;
    } cases[] = {
        {0, 0x04E699AD, 0xAB3B2348},  {6, 0x04E699AD, 0xAB3B2348},  {12, 0x04E699AD, 0xAB3B2348},
        {13, 0x7F415425, 0xB88585DE}, {24, 0x7F415425, 0xB88585DE}, {25, 0x8B2723C8, 0xD478E5B3},
        {48, 0x8B2723C8, 0xD478E5B3}, {49, 0x6FE9EC95, 0x41E480B0}, {500, 0x6FE9EC95, 0x41E480B0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PassCheerEvent(c.people), c.pass) << c.people;
        EXPECT_EQ(FallCheerEvent(c.people), c.fall) << c.people;
    }
}

// Quality below 3 gives 2 whatever the chain, even 9. Quality 3 gives 3 up to chain 4 and 5 from
// chain 5 on, so the chain only matters after a perfect landing.
TEST(RoundRules, CrowdGrowsMoreAfterPerfectLandingsAndLongChains) {
    struct Case {
        i32 quality, chain, growth;
    } cases[] = {{0, 0, 2}, {1, 9, 2}, {2, 9, 2}, {3, 0, 3}, {3, 4, 3}, {3, 5, 5}, {3, 12, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(CrowdGrowth(c.quality, c.chain), c.growth) << c.quality << " " << c.chain;
}

TEST(RoundRules, FirstPassOfTwoToFourFlipsAlwaysUsesItsListLaterOnesAQuarterOfTheTime) {
    for (i32 flips = 2; flips <= 4; ++flips) {
        RoundData round = RoundData::Defaults();
        // One pass so far with this flip count: the function returns list flips - 1 without
        // touching the generator.
        round.passesByFlips[flips] = 1;
        ScriptedRng rng;
        EXPECT_EQ(ChooseExclaimList(flips, round, rng), flips - 1);
        EXPECT_EQ(rng.draws, 0) << "the first pass needs no chance";

        round.passesByFlips[flips] = 2;
        // From the second pass on one float is drawn per call. 0.2499 picks the flip list and 0.25
        // falls back to list 0, so the quarter test is strictly below 0.25.
        rng.floats = {0.2499f, 0.25f};
        EXPECT_EQ(ChooseExclaimList(flips, round, rng), flips - 1);
        EXPECT_EQ(ChooseExclaimList(flips, round, rng), 0);
        EXPECT_EQ(rng.draws, 2);
    }
    // Flip counts outside 2 to 4 give list 0 and no draw, even on their first pass.
    for (i32 flips : {0, 1, 5, 7}) {
        RoundData round = RoundData::Defaults();
        round.passesByFlips[flips] = 1;
        ScriptedRng rng;
        EXPECT_EQ(ChooseExclaimList(flips, round, rng), 0) << flips;
        EXPECT_EQ(rng.draws, 0);
    }
}

TEST(RoundRules, ShuffleSwapsEveryPositionInOrderWithARandomOne) {
    // One pass over 4 with swap targets 2, 0, 3, 3: [0 1 2 3] -> [2 1 0 3] -> [1 2 0 3]
    // -> [1 2 3 0] -> [1 2 3 0].
    ScriptedRng rng;
    rng.ranges = {2, 0, 3, 3};
    // Starts empty; the traced swaps above show ShuffleIndices fills it with 0..3 before swapping.
    Array<i32> order;
    ShuffleIndices(order, 4, 1, rng);
    ASSERT_EQ(order.GetCount(), 4);
    EXPECT_EQ(std::vector<i32>(order.GetData(), order.GetData() + 4), (std::vector<i32>{1, 2, 3, 0}));

    // Seven passes of the real generator: a permutation, the same for the same seed.
    RNGTwister a, b;
    // Equal seeds must give equal orders; sorting the result then proves no index was lost or
    // duplicated over the seven passes.
    a.Seed(77);
    b.Seed(77);
    Array<i32> x, y;
    ShuffleIndices(x, 9, 7, a);
    ShuffleIndices(y, 9, 7, b);
    std::vector<i32> xs(x.GetData(), x.GetData() + 9), ys(y.GetData(), y.GetData() + 9);
    EXPECT_EQ(xs, ys);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<i32>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    ScriptedRng none;
    // A count of 0 empties x, though it held nine entries, and draws nothing whatever the pass
    // count.
    ShuffleIndices(x, 0, 7, none);
    EXPECT_EQ(x.GetCount(), 0);
    EXPECT_EQ(none.draws, 0);
}

TEST(RoundRules, EndOfRoundPaysTheCoinsAndKeepsTheLargerMaxima) {
    UserData user = UserData::Defaults();
    user.cash = 1000;
    user.roundCash = 300;
    StatData stat = StatData::Defaults();
    stat.roundsPlayed = 4;
    stat.mostFevers = 2;
    stat.bestQuick = 5;    // stays: this round made 3
    stat.bestInverts = 1;  // grows to 4
    stat.bestSlide = 0;    // grows to 2
    stat.bestGrind = 9;    // stays: this round made 9 too
    RoundData round = RoundData::Defaults();
    round.coins = 85;
    round.score = 321;
    RoundResults results;
    results.roundTime = 47.5f;
    results.feverCount = 3;
    // Going by the expectations, quick, inverts, slide and grind read entries 1 to 4. Entry 0 (11)
    // would beat each of those kept maxima, so none of them reads it.
    const i32 counts[kTrickCount] = {11, 3, 4, 2, 9};
    std::copy(counts, counts + kTrickCount, results.trickCounts);

    // Coins are added to both cash totals (1000 + 85 = 1085, 300 + 85 = 385). roundsPlayed goes up
    // by one, mostFevers takes the larger of 2 and 3, and roundTime becomes round.time. The score
    // is left for ApplyRoundStats.
    ApplyRoundResults(results, user, stat, round);
    EXPECT_EQ(user.cash, 1085);
    EXPECT_EQ(user.roundCash, 385);
    EXPECT_EQ(round.time, 47.5f);
    EXPECT_EQ(round.score, 321);
    EXPECT_EQ(stat.roundsPlayed, 5);
    EXPECT_EQ(stat.mostFevers, 3);
    EXPECT_EQ(stat.bestQuick, 5);
    EXPECT_EQ(stat.bestInverts, 4);
    EXPECT_EQ(stat.bestSlide, 2);
    EXPECT_EQ(stat.bestGrind, 9);
    EXPECT_EQ(stat.bestScore, 0) << "the best score is the summary's";
}

// Cash taken from the cloud may already be the largest count: a round's coins then leave it
// there instead of turning it negative.
TEST(RoundRules, PaidCoinsStopAtTheLargestCash) {
    // Each total saturates on its own. INT32_MAX - 10 plus 85 stops at INT32_MAX, and INT32_MAX -
    // 85 reaches it exactly. Meanwhile roundCash 7 becomes 92, and INT32_MAX - 50 also stops at
    // the top.
    const struct {
        i32 cash, roundCash, coins, cashAfter, roundCashAfter;
    } cases[] = {
        {INT32_MAX, INT32_MAX - 50, 85, INT32_MAX, INT32_MAX},
        {INT32_MAX - 10, 0, 85, INT32_MAX, 85},
        {INT32_MAX - 85, 7, 85, INT32_MAX, 92},
        {0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        UserData user = UserData::Defaults();
        user.cash = c.cash;
        user.roundCash = c.roundCash;
        StatData stat = StatData::Defaults();
        RoundData round = RoundData::Defaults();
        round.coins = c.coins;
        // Default results, so only the coins path is exercised; videoCash must stay 0 in every
        // case.
        ApplyRoundResults(RoundResults(), user, stat, round);
        EXPECT_EQ(user.cash, c.cashAfter) << c.cash << " + " << c.coins;
        EXPECT_EQ(user.roundCash, c.roundCashAfter) << c.roundCash << " + " << c.coins;
        EXPECT_EQ(user.videoCash, 0);
    }
}

// A tie (100 vs 100, or 0 vs 0) neither reports nor records a new best. lastScore is always
// overwritten, and topScore independently keeps the larger of 50 and the score.
TEST(RoundRules, OnlyAStrictlyHigherScoreIsANewBest) {
    struct Case {
        i32 best, score;
        bool newBest;
        i32 bestAfter;
    } cases[] = {{100, 99, false, 100},
                 {100, 100, false, 100},
                 {100, 101, true, 101},
                 {0, 0, false, 0},
                 {0, 1, true, 1}};
    for (const Case& c : cases) {
        StatData stat = StatData::Defaults();
        stat.bestScore = c.best;
        stat.topScore = 50;
        RoundData round = RoundData::Defaults();
        round.score = c.score;
        EXPECT_EQ(ApplyRoundStats(round, stat), c.newBest) << c.best << " vs " << c.score;
        EXPECT_EQ(stat.bestScore, c.bestAfter);
        EXPECT_EQ(stat.lastScore, c.score);
        EXPECT_EQ(stat.topScore, std::max(50, c.score));
    }
}

TEST(RoundRules, SummaryStatisticsKeepTheLargerOfEachMaximum) {
    StatData stat = StatData::Defaults();
    stat.bestRampCount = 10;
    stat.mostFlips = 3;
    stat.mostFlipsInPass = 4;
    stat.bestPerfectCount = 7;
    stat.bestPerfectChain = 2;
    stat.bestCash = 500;
    RoundData round = RoundData::Defaults();
    round.rampCount = 9;
    round.flips = 12;
    round.maxFlips = 3;
    round.perfectCount = 8;
    round.perfectChain = 2;
    round.coins = 40;
    // Only the strictly larger values replace: mostFlips 3 becomes 12 and bestPerfectCount 7
    // becomes 8. Ramp count 10 beats 9, flips per pass 4 beats 3, the tied chain stays 2, and
    // bestCash 500 beats 40 coins.
    ApplyRoundStats(round, stat);
    EXPECT_EQ(stat.bestRampCount, 10);
    EXPECT_EQ(stat.mostFlips, 12);
    EXPECT_EQ(stat.mostFlipsInPass, 4);
    EXPECT_EQ(stat.bestPerfectCount, 8);
    EXPECT_EQ(stat.bestPerfectChain, 2);
    EXPECT_EQ(stat.bestCash, 500);
}

// One record per 0.0125 s, floored (0.0124 gives 0 back, 0.0125 gives 1). The index is writeIndex
// - 1 - n wrapped into 0..399. For example, writeIndex 5 with 2.95 s means 236 back: 5 - 1 - 236 =
// -232, plus 400 = 168.
TEST(ReplayMath, SeeksCountWholeTicksBackFromTheLastRecord) {
    struct Case {
        i32 writeIndex;
        f32 t;
        i32 index;
    } cases[] = {
        {10, 0.0f, 9},     {10, 0.0125f, 8}, {10, 0.0124f, 9}, {0, 0.0f, 399},
        {0, 0.0125f, 398}, {5, 2.95f, 168},  {399, 0.0f, 398}, {236, 2.95f, 399},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RingIndexBack(c.writeIndex, SeekRecordsBack(c.t), 400), c.index)
            << c.writeIndex << " " << c.t;
    // The share's 60 seeks land exactly four records apart.
    for (i32 i = 0; i < 60; ++i)
        EXPECT_EQ(SeekRecordsBack(static_cast<f32>(59 - i) * 0.05f), 4 * (59 - i)) << i;
}

TEST(ReplayMath, InsetGrowsPlaysThreeSecondsHoldsHalfASecondAndLoops) {
    // The scale eases out over half a second as 1 - (1 - t / 0.5)². At t = 0.125 that is 1 -
    // 0.75², and it holds at 1 from 0.5 on.
    EXPECT_FLOAT_EQ(InsetScale(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(InsetScale(0.125f), 1.0f - 0.75f * 0.75f);
    EXPECT_FLOAT_EQ(InsetScale(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(InsetScale(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(InsetScale(3.0f), 1.0f);

    // 240 records is three seconds at 80 per second. After 0.5 s it counts down at 80 per second,
    // so at 2.0 s it is 240 - 1.5 × 80 = 120, reaching 0 at 3.5 s.
    EXPECT_EQ(InsetRecordsBack(0.2f), 240) << "starts 3 s back while it grows";
    EXPECT_EQ(InsetRecordsBack(0.5f), 240);
    EXPECT_EQ(InsetRecordsBack(2.0f), 120);
    EXPECT_EQ(InsetRecordsBack(3.5f), 0);
    EXPECT_EQ(InsetRecordsBack(3.75f), 0) << "the last frame is held";
    EXPECT_EQ(InsetRecordsBack(4.0f), 0);

    // The clock is kept up to and including 4.0 and then restarts at 0.5, so a loop skips the
    // growth phase and replays at full size.
    EXPECT_FLOAT_EQ(WrapInsetClock(3.9f), 3.9f);
    EXPECT_FLOAT_EQ(WrapInsetClock(4.0f), 4.0f);
    f32 wrapped = WrapInsetClock(4.01f);
    EXPECT_FLOAT_EQ(wrapped, 0.5f);
    EXPECT_EQ(InsetRecordsBack(wrapped), 240) << "after the loop it starts 3 s back again";
}

TEST(ReplayMath, CaptureSquareIsCentredAndAtMostAPortraitFramesWidth) {
    struct Case {
        i32 w, h, side, x0, y0;
    } cases[] = {
        {640, 1136, 639, 0, 248},   {640, 960, 540, 50, 210}, {768, 1024, 576, 96, 224},
        {1024, 768, 432, 296, 168}, {100, 100, 56, 22, 22},   {0, 0, 0, 0, 0},
    };
    // The side is floor(h × 9 / 16), the width of a 9:16 frame of that height; for example, 1136
    // gives 639 and 100 gives 56. The offsets are the floored halves of the leftovers: (1136 -
    // 639) / 2 gives 248.
    for (const Case& c : cases) {
        CaptureSquare s = GetCaptureSquare(c.w, c.h);
        EXPECT_EQ(s.side, c.side) << c.w << "x" << c.h;
        EXPECT_EQ(s.x0, c.x0);
        EXPECT_EQ(s.y0, c.y0);
    }
}

TEST(ReplayMath, NearestScalingSamplesTheFloorOfEachScaledPosition) {
    // A 5 x 5 source whose pixel (x, y) holds (x, y, x + 10 y), scaled to 4 x 4: step 1.25, so
    // outputs 0..3 sample sources 0, 1, 2, 3 (floor of 0, 1.25, 2.5, 3.75).
    const i32 side = 5, size = 4;
    std::vector<u8> src(side * side * 3);
    for (i32 y = 0; y < side; ++y)
        for (i32 x = 0; x < side; ++x) {
            u8* p = &src[(y * side + x) * 3];
            p[0] = static_cast<u8>(x);
            p[1] = static_cast<u8>(y);
            p[2] = static_cast<u8>(x + 10 * y);
        }
    // Prefilled with 0xEE, so any output pixel the scaler skips fails the checks below.
    std::vector<u8> out(size * size * 3, 0xEE);
    ScaleNearestRgb(src.data(), side, out.data(), size);
    const i32 expect[4] = {0, 1, 2, 3};
    for (i32 y = 0; y < size; ++y)
        for (i32 x = 0; x < size; ++x) {
            const u8* p = &out[(y * size + x) * 3];
            EXPECT_EQ(p[0], expect[x]);
            EXPECT_EQ(p[1], expect[y]);
            EXPECT_EQ(p[2], expect[x] + 10 * expect[y]);
        }
    // 639 -> 256: the last output column samples floor(255 * 639 / 256) = 636.
    std::vector<u8> wide(639 * 639 * 3);
    for (i32 x = 0; x < 639; ++x)
        wide[x * 3] = static_cast<u8>(x % 251);
    std::vector<u8> scaled(256 * 256 * 3);
    ScaleNearestRgb(wide.data(), 639, scaled.data(), 256);
    EXPECT_EQ(scaled[255 * 3], 636 % 251);
    // Column 128 samples 128 × 639 / 256 = 319 (floored), a middle point besides the edge.
    EXPECT_EQ(scaled[128 * 3], (128 * 639 / 256) % 251);
}
