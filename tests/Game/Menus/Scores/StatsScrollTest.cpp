// Scroll physics of the statistics and friends lists: drag, rubber band, fling, spring-back.
#include "Game/Menus/StatsScroll.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr f32 kStep = 0.0125f;
constexpr f32 kView = 450.0f;
constexpr f32 kTop = 0.0f;

// A drag that starts at y = 100 with the list at offset.
void GrabAt(StatsScroll& s, f32 offset) {
    s.JumpTo(offset);
    ASSERT_TRUE(s.Touch(true, false, 100, kTop, kView));
}

// One finger movement of dy from y = 100, then one tick.
void DragTick(StatsScroll& s, f32 dy, f32 range) {
    s.Touch(true, true, 100 + dy, kTop, kView);
    s.Tick(kStep, range, kView);
}

void Release(StatsScroll& s) {
    EXPECT_FALSE(s.Touch(false, true, 0, kTop, kView));
}

void Settle(StatsScroll& s, f32 range, f32 seconds) {
    for (f32 t = 0; t < seconds; t += kStep)
        s.Tick(kStep, range, kView);
}

TEST(StatsScroll, DragStartsOnlyOnANewTouchInsideTheView) {
    struct Case {
        bool wasDown;
        f32 y;
        bool drags;
    } cases[] = {
        {false, 100, true},   {true, 100, false},     // a touch already held does not start a drag
        {false, kTop, false}, {false, kView, false},  // the edges are outside
        {false, -5, false},   {false, 600, false},
    };
    for (const Case& c : cases) {
        StatsScroll s;
        EXPECT_EQ(s.Touch(true, c.wasDown, c.y, kTop, kView), c.drags) << c.y << " " << c.wasDown;
        EXPECT_EQ(s.IsDragging(), c.drags);
        Release(s);
        EXPECT_FALSE(s.IsDragging());
    }
}

TEST(StatsScroll, TheFingerMovesTheListFullyInsideAndATenthAHundredUnitsBeyond) {
    const f32 range = 1000;  // offsets -1000 .. 0 lie inside
    struct Case {
        f32 start, dy, expected;
    } cases[] = {
        {-500, -30, -530},    // inside: follows the finger
        {0, 40, 40},          // from the top edge the move applies fully
        {10, 40, 50},         // 10 units beyond: factor 1
        {100, 40, 104},       // 100 units beyond: a tenth
        {-1100, -40, -1104},  // likewise beyond the bottom
        {440, 4000, 450},     // never more than one view height beyond
        {-1440, -4000, -1450},
    };
    for (const Case& c : cases) {
        StatsScroll s;
        GrabAt(s, c.start);
        DragTick(s, c.dy, range);
        EXPECT_NEAR(s.GetTarget(), c.expected, 1e-3f) << c.start << " " << c.dy;
        EXPECT_NEAR(s.GetShown(), c.expected, 1e-3f);  // dragging shows the target at once
    }
}

TEST(StatsScroll, AFlickCarriesTheListOnByTwentyFourTimesTheLastMoveThenSettles) {
    const f32 range = 2000;
    StatsScroll s;
    GrabAt(s, -500);
    DragTick(s, -10, range);
    ASSERT_NEAR(s.GetShown(), -510, 1e-3f);
    EXPECT_NEAR(s.GetFling(), -10, 1e-6f);
    Release(s);
    s.Tick(kStep, range, kView);
    // Once: target -510 - 240, no spring inside the range; the shown offset follows at rate 4.
    EXPECT_NEAR(s.GetTarget(), -750, 1e-3f);
    EXPECT_EQ(s.GetFling(), 0);
    EXPECT_NEAR(s.GetShown(), -510 + 4 * kStep * (-750 + 510), 1e-3f);
    Settle(s, range, 4);
    EXPECT_NEAR(s.GetTarget(), -750, 1e-3f);  // not flung a second time
    EXPECT_NEAR(s.GetShown(), -750, 1.0f);
}

TEST(StatsScroll, BeyondAnEndTheListSpringsBackOnRelease) {
    struct Case {
        f32 range, start, home;
    } cases[] = {
        {1000, 300, 0},
        {1000, -1300, -1000},
        {0, 200, 0},  // content shorter than the view: only rubber-bands and returns to 0
        {0, -200, 0},
    };
    for (const Case& c : cases) {
        StatsScroll s;
        GrabAt(s, c.start);
        DragTick(s, 0, c.range);
        Release(s);
        s.Tick(kStep, c.range, kView);
        // The target moves back at rate 8 and the shown offset, outside, follows at rate 6.
        f32 target = c.start + (c.home - c.start) * 8 * kStep;
        EXPECT_NEAR(s.GetTarget(), target, 1e-2f) << c.start;
        EXPECT_NEAR(s.GetShown(), c.start + 6 * kStep * (target - c.start), 1e-2f);
        Settle(s, c.range, 5);
        EXPECT_NEAR(s.GetShown(), c.home, 0.5f) << c.start;
    }
}

TEST(StatsScroll, RubberFactorTable) {
    struct Case {
        f32 target, range, f;
    } cases[] = {{0, 100, 1}, {-100, 100, 1}, {5, 100, 1}, {20, 100, 0.5f}, {-300, 100, 0.05f}, {1, 0, 1}};
    for (const Case& c : cases)
        EXPECT_NEAR(StatsScroll::RubberFactor(c.target, c.range), c.f, 1e-6f) << c.target;
}

}  // namespace
