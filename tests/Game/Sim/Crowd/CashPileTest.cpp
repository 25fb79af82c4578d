// Tests of the cash pile: coins spawn into five columns, drop in and bounce on the ground line,
// are collected by the passing skater (paid into the round record, with the coin sound), float up
// and free themselves. Runs on the fixed step, without a window.
#include "Game/Sim/CashPile.h"

#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "SimFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

const Vector3 kBase(0.0f, 400.0f, 0.0f);

class CashPileTest : public testing::Test {
protected:
    void SetUp() override {
        SetUpSimWorld(0, false);
        pile.Init(nullptr, kBase);
    }

    void Run(f32 seconds) {
        for (i32 n = static_cast<i32>(std::lround(seconds / kStep)); n > 0; --n)
            pile.Update(kStep);
    }

    static i32 RoundCoins() { return SaveState::Instance()->GetRoundData()->coins; }

    CashPile pile;
};

TEST_F(CashPileTest, FiveCoinsTakeFiveColumnsInShuffledOrderThenTheOrderRepeats) {
    for (u32 seed : {1u, 77u, 4096u, 0xC0FFEEu}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        gGameRNG.Seed(seed);
        pile.Init(nullptr, kBase);
        ASSERT_EQ(CashPile::kCoinCount, pile.coinList.GetCount());
        for (i32 i = 0; i < 11; ++i)
            pile.Spawn(5, 0.0f);
        std::set<f32> columns;
        for (i32 i = 0; i < 5; ++i)
            columns.insert(pile.coinList[i].home.x);
        EXPECT_EQ((std::set<f32>{-80.0f, -40.0f, 0.0f, 40.0f, 80.0f}), columns);
        for (i32 i = 5; i < 11; ++i)
            EXPECT_EQ(pile.coinList[i - 5].home.x, pile.coinList[i].home.x) << "coin " << i;
        for (i32 i = 0; i < 11; ++i) {
            const Coin& c = pile.coinList[i];
            EXPECT_GE(c.home.y, kBase.y - 8.0f);
            EXPECT_LT(c.home.y, kBase.y + 8.0f);
            EXPECT_EQ(c.home.y - 128.0f, c.pos.y);  // drops in from 128 units above
            EXPECT_EQ(c.home.x, c.sprite.GetPosition().x);
            EXPECT_EQ(kCoinInPlay, c.state);
        }
    }
}

TEST_F(CashPileTest, SameSeedGivesTheSameSpots) {
    auto spots = [this](u32 seed) {
        gGameRNG.Seed(seed);
        pile.Init(nullptr, kBase);
        std::vector<std::pair<f32, f32>> out;
        for (i32 i = 0; i < 8; ++i) {
            pile.Spawn(5, 0.0f);
            out.emplace_back(pile.coinList[i].home.x, pile.coinList[i].home.y);
        }
        return out;
    };
    EXPECT_EQ(spots(9), spots(9));
    EXPECT_NE(spots(9), spots(10));
}

TEST_F(CashPileTest, AtMostSixtyFourCoinsAndAFreedCoinIsReused) {
    for (i32 i = 0; i < CashPile::kCoinCount; ++i)
        pile.Spawn(i + 1, 0.0f);
    EXPECT_EQ(CashPile::kCoinCount, pile.CountInState(kCoinInPlay));
    const Vector3 firstHome = pile.coinList[0].home;
    pile.Spawn(1000, 0.0f);  // the 65th is not spawned and disturbs nobody
    EXPECT_EQ(CashPile::kCoinCount, pile.CountInState(kCoinInPlay));
    EXPECT_EQ(1, pile.coinList[0].value);
    EXPECT_EQ(firstHome, pile.coinList[0].home);
    for (const Coin& c : pile.coinList)
        EXPECT_NE(1000, c.value);

    // Everything lies right of x = -1000: all collected, and later freed.
    pile.Collect(-1000.0f, -1.0f);
    EXPECT_EQ(CashPile::kCoinCount, pile.CountInState(kCoinCollected));
    Run(2.0f);
    EXPECT_EQ(CashPile::kCoinCount, pile.CountInState(kCoinFree));
    pile.Spawn(1000, 0.0f);
    EXPECT_EQ(1000, pile.coinList[0].value);
    EXPECT_EQ(1, pile.CountInState(kCoinInPlay));
}

TEST_F(CashPileTest, DropsInHitsTheGroundAfterAboutFourTenthsAndBouncesAtThreeTenths) {
    pile.Spawn(5, 0.0f);
    Coin& c = pile.coinList[0];
    f32 t = 0.0f;
    i32 ticks = 0;
    f32 lastY = c.pos.y;
    while (c.vel.y >= 0.0f && ticks < 200) {
        pile.Update(kStep);
        ++ticks;
        t += kStep;
        ASSERT_GE(c.pos.y, lastY) << "a falling coin only goes down";
        lastY = c.pos.y;
    }
    // sqrt(2 x 128 / 1600) = 0.4 s, the bounce on the tick that passes it.
    EXPECT_EQ(c.home, c.pos);
    EXPECT_GE(t, 0.4f - 1e-4f);
    EXPECT_LE(t, 0.4f + kStep + 1e-4f);
    const f32 landing = CashPile::kGravity * kStep * static_cast<f32>(ticks);
    EXPECT_NEAR(-0.3f * landing, c.vel.y, 1e-3f);
    EXPECT_EQ(0.0f, c.vel.x);

    // Each later landing is slower; the bounces die out and the coin sits on its resting point.
    f32 highest = 0.0f;
    for (i32 i = 0; i < 80; ++i) {
        pile.Update(kStep);
        highest = std::max(highest, c.home.y - c.pos.y);
    }
    const f32 firstBounceHeight = (0.3f * landing) * (0.3f * landing) / (2.0f * CashPile::kGravity);
    EXPECT_GT(highest, 0.5f * firstBounceHeight);
    EXPECT_LE(highest, firstBounceHeight + 1.0f);
    Run(1.0f);
    for (i32 i = 0; i < 10; ++i) {
        pile.Update(kStep);
        EXPECT_EQ(c.home, c.pos);
        EXPECT_LT(std::fabs(c.vel.y), 0.3f * CashPile::kGravity * kStep);
    }
    EXPECT_EQ(kCoinInPlay, c.state);
}

TEST_F(CashPileTest, ALandingSlowerThanTheRestSpeedStopsTheCoin) {
    pile.Spawn(5, 0.0f);
    Coin& c = pile.coinList[0];
    c.pos = c.home;
    c.vel = Vector3(0.0f, 0.0f, 0.0f);
    pile.Update(0.001f);  // lands at 1.6 units a second
    EXPECT_EQ(c.home, c.pos);
    EXPECT_EQ(Vector3(), c.vel);
    c.vel = Vector3(3.0f, 10.0f, 0.0f);
    pile.Update(0.001f);  // lands at 11.6: bounces, every component scaled
    EXPECT_NEAR(-0.9f, c.vel.x, 1e-5f);
    EXPECT_NEAR(-0.3f * 11.6f, c.vel.y, 1e-4f);
}

TEST_F(CashPileTest, ADelayedCoinWaitsInTheAirButCanBeCollected) {
    pile.Spawn(5, 0.1f);
    pile.Spawn(7, 0.1f);
    Coin& c = pile.coinList[0];
    const Vector3 start = c.pos;
    for (i32 i = 0; i < 7; ++i) {
        pile.Update(kStep);
        EXPECT_EQ(start, c.pos) << "tick " << i;
        EXPECT_LT(c.timer, 0.0f);
    }
    pile.Update(kStep);
    pile.Update(kStep);
    EXPECT_GT(c.pos.y, start.y);  // falling once the delay is over

    // A coin still waiting for its delay is collected all the same.
    Coin& d = pile.coinList[1];
    d.timer = -1.0f;
    pile.Collect(1000.0f, 1.0f);
    EXPECT_EQ(kCoinCollected, c.state);
    EXPECT_EQ(kCoinCollected, d.state);
    EXPECT_EQ(12, RoundCoins());
}

TEST_F(CashPileTest, CollectsTheCoinsThatTheSkaterHasPassed) {
    struct Case {
        f32 x, dir;
        std::set<f32> collected;
    };
    const Case cases[] = {
        {10.0f, -1.0f, {40.0f, 80.0f}},  // moving left: coins right of the skater
        {10.0f, 1.0f, {-80.0f, -40.0f, 0.0f}},
        {40.0f, 1.0f, {-80.0f, -40.0f, 0.0f}},  // a coin right under the skater is not passed yet
        {40.0f, -1.0f, {80.0f}},
        {10.0f, 0.0f, {}},
        {-200.0f, -1.0f, {-80.0f, -40.0f, 0.0f, 40.0f, 80.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "x " << k.x << " dir " << k.dir);
        SetUp();
        const i32 values[5] = {5, 10, 1000, 5, 10};
        for (i32 v : values)
            pile.Spawn(v, 0.0f);
        EXPECT_STREQ(L"1,000", pile.coinList[2].label.GetText().GetBuffer());  // the value, grouped
        EXPECT_STREQ(L"5", pile.coinList[3].label.GetText().GetBuffer());
        pile.Collect(k.x, k.dir);
        i32 paid = 0;
        std::set<f32> got;
        for (i32 i = 0; i < 5; ++i) {
            const Coin& c = pile.coinList[i];
            if (c.state == kCoinCollected) {
                got.insert(c.home.x);
                paid += values[i];
                EXPECT_EQ(0.75f, c.label.GetScale());
            } else {
                EXPECT_EQ(kCoinInPlay, c.state);
                EXPECT_EQ(0.5f, c.label.GetScale());
            }
        }
        EXPECT_EQ(k.collected, got);
        EXPECT_EQ(paid, RoundCoins());
        EXPECT_EQ(static_cast<i32>(k.collected.size()), SoundCount(CashPile::kCollectSound));
        // A collected coin is paid only once.
        pile.Collect(k.x, k.dir);
        EXPECT_EQ(paid, RoundCoins());
    }
}

TEST_F(CashPileTest, ACollectedCoinFloatsUpSixtyFourUnitsAndFreesItself) {
    pile.Spawn(5, 0.0f);
    Run(1.5f);  // resting
    Coin& c = pile.coinList[0];
    ASSERT_EQ(c.home, c.pos);
    pile.Collect(c.home.x - 1.0f, -1.0f);
    ASSERT_EQ(kCoinCollected, c.state);
    f32 t = 0.0f;
    f32 lastY = c.pos.y;
    while (c.state == kCoinCollected && t < 5.0f) {
        pile.Update(kStep);
        t += kStep;
        if (c.state == kCoinCollected) {
            EXPECT_LT(c.pos.y, lastY);
            EXPECT_GT(c.pos.y, c.home.y - 64.0f);
        }
        lastY = c.pos.y;
    }
    EXPECT_EQ(kCoinFree, c.state);
    EXPECT_LT(c.pos.y - (c.home.y - 64.0f), 1.0f);
    EXPECT_GT(c.pos.y - (c.home.y - 64.0f), 0.0f);
    // The gap of 64 closes by 6 x step a tick until it is below 1: about 54 ticks.
    EXPECT_NEAR(54.0f * kStep, t, 2.0f * kStep);
    EXPECT_EQ(5, RoundCoins());
}

TEST_F(CashPileTest, AFallDropsEveryCoinAtOnce) {
    for (i32 i = 0; i < 10; ++i)
        pile.Spawn(5, 0.05f * static_cast<f32>(i));
    Run(0.3f);
    pile.Collect(-1000.0f, -1.0f);
    pile.Spawn(5, 0.0f);
    pile.DropAll();
    for (const Coin& c : pile.coinList) {
        EXPECT_EQ(kCoinFree, c.state);
        EXPECT_EQ(0, c.value);
    }
    const i32 paid = RoundCoins();
    pile.Collect(1000.0f, 1.0f);
    EXPECT_EQ(paid, RoundCoins());
}

}  // namespace
