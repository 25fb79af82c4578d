// The effect pool: depths from the spawn order, update of active elements only, and the
// back-to-front draw order with ties kept in pool order.
#include "Game/Effects/EffectList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int>* gDrawn = nullptr;

class Probe : public Effect {
public:
    void Update(f32 dt) override { updated += dt; }
    void PostUpdate() override { ++posted; }
    // Relies on gDrawn pointing at the fixture's vector, so Draw is only called between SetUp and
    // TearDown.
    void Draw(Renderer*) override { gDrawn->push_back(id); }
    int id = 0;
    f32 updated = 0.0f;
    int posted = 0;
};

class EffectListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Four probes with ids equal to their indices, so each expected draw order below names
        // pool slots directly.
        list.Spawn(4);
        for (i32 i = 0; i < list.GetCount(); ++i)
            list[i].id = i;
        gDrawn = &drawn;
    }
    void TearDown() override { gDrawn = nullptr; }

    EffectList<Probe> list;
    std::vector<int> drawn;
};

TEST_F(EffectListTest, SpawnGivesEachElementItsIndexAsDepthAndLeavesItIdle) {
    // Spawn appends to the four from SetUp, so the count becomes 6 and the new elements take
    // depths 4 and 5.
    list.Spawn(2);
    ASSERT_EQ(list.GetCount(), 6);
    for (i32 i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(list[i].GetDepth(), static_cast<f32>(i));
        EXPECT_FALSE(list[i].IsActive());
    }
    // Elements never move: a pointer taken before spawning more stays valid.
    Probe* first = &list[0];
    // A large spawn after taking the pointer checks that growing the pool leaves earlier elements
    // at their address.
    list.Spawn(100);
    EXPECT_EQ(first, &list[0]);
}

TEST_F(EffectListTest, DrawsActiveElementsBackToFrontKeepingTiesInPoolOrder) {
    // Larger depth draws first, and equal depths keep pool order. In the first case, ids 1 and 2
    // (depth 5) come before id 0 (depth 2), and id 3 is skipped as inactive. In the fourth case,
    // id 3 (depth 9) comes first, then id 0 (depth 3), then id 2 (depth -1).
    struct Case {
        std::vector<f32> depths;
        std::vector<bool> active;
        std::vector<int> want;
    } cases[] = {
        {{2, 5, 5, 0}, {true, true, true, false}, {1, 2, 0}},
        {{1, 1, 1, 1}, {true, true, true, true}, {0, 1, 2, 3}},
        {{0, 1, 2, 3}, {true, true, true, true}, {3, 2, 1, 0}},
        {{3, 9, -1, 9}, {true, false, true, true}, {3, 0, 2}},
        {{1, 2, 3, 4}, {false, false, false, false}, {}},
    };
    for (const Case& c : cases) {
        // Each case rewrites all four elements, so nothing carries over from the previous case.
        for (i32 i = 0; i < 4; ++i) {
            list[i].SetDepth(c.depths[i]);
            list[i].SetActive(c.active[i]);
        }
        drawn.clear();
        list.Draw(nullptr);
        EXPECT_EQ(drawn, c.want);
        // The draw list holds only the active elements, so its size matches the expected ids, and
        // it is zero in the all-inactive case.
        EXPECT_EQ(list.GetDrawList().GetCount(), static_cast<i32>(c.want.size()));
    }
}

TEST_F(EffectListTest, UpdatesAndPostUpdatesOnlyActiveElements) {
    list[1].SetActive(true);
    list[3].SetActive(true);
    list.Update(0.5f);
    list.PostUpdate();
    for (i32 i = 0; i < 4; ++i) {
        bool on = i == 1 || i == 3;
        // Exact float equality holds because each active probe adds 0.5 once to 0.
        EXPECT_EQ(list[i].updated, on ? 0.5f : 0.0f) << i;
        EXPECT_EQ(list[i].posted, on ? 1 : 0) << i;
    }
}

TEST_F(EffectListTest, FindIdleReturnsTheFirstInactiveOrNothing) {
    list[0].SetActive(true);
    EXPECT_EQ(list.FindIdle(), &list[1]);
    for (i32 i = 0; i < 4; ++i)
        list[i].SetActive(true);
    EXPECT_EQ(list.FindIdle(), nullptr);
    // After Clear the pool is empty, and FindIdle on an empty pool gives nullptr.
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.FindIdle(), nullptr);
}

}  // namespace
