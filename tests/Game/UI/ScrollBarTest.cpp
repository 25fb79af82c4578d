// The scroll bar's thumb: nothing when the content fits, the thumb's place along the track, and
// the shorter thumb while the content is overscrolled, never below 128 units.
#include "Game/UI/ScrollBar.h"

#include <gtest/gtest.h>

namespace {

// The expected thumb follows length = 400 x 400 / content span, floored at 128, and top = 100 +
// (position / (span - 400)) x (400 - length). For example, span 1200 at position 400 gives length
// 133.3 and fraction 0.5. Overscroll widens the span by how far the position is outside 0 to span
// - 400, so 350 in 700 counts as 750.
TEST(ScrollBar, ThumbShowsTheVisiblePartOfTheContent) {
    struct Case {
        const char* what;
        f32 lo, hi, position;
        bool drawn;
        f32 top, length;
    } cases[] = {
        // The track is 400 long at y = 100.
        {"content fits", 0, 400, 0, false, 0, 0},
        {"content shorter", 0, 300, 0, false, 0, 0},
        {"at the start", 0, 1600, 0, true, 100, 128},
        {"half way", 0, 1200, 400, true, 100 + 0.5f * (400 - 400.0f / 3.0f), 400.0f / 3.0f},
        {"at the end", 0, 1200, 800, true, 100 + 400 - 400.0f / 3.0f, 400.0f / 3.0f},
        {"not overscrolled", 0, 700, 300, true, 100 + 400 - 400.0f * 400 / 700, 400.0f * 400 / 700},
        {"overscrolled past the end", 0, 700, 350, true, 100 + 400 - 400.0f * 400 / 750, 400.0f * 400 / 750},
        {"overscrolled before the start", 0, 700, -100, true, 100, 400.0f * 400 / 800},
        {"far overscroll stops at 128", 0, 700, -5000, true, 100, 128},
        {"range not from 0", 200, 1400, 600, true, 100 + 0.5f * (400 - 400.0f / 3.0f), 400.0f / 3.0f},
    };
    for (const Case& c : cases) {
        // Each case gets a new bar, so no range or position carries over from the case before.
        ScrollBar bar;
        bar.SetRect(10, 100, 20, 400);
        bar.SetRange(c.lo, c.hi);
        bar.SetPosition(c.position);
        // The -1 presets show whether a drawn thumb failed to write its outputs.
        f32 top = -1, length = -1;
        // ASSERT ends the whole test on a mismatch, so later cases are skipped.
        ASSERT_EQ(bar.GetThumb(top, length), c.drawn) << c.what;
        if (!c.drawn)
            continue;
        EXPECT_NEAR(top, c.top, 1e-3f) << c.what;
        EXPECT_NEAR(length, c.length, 1e-3f) << c.what;
    }
}

// The track is 100 long, below the 128 minimum thumb, so no thumb is drawn even though 1000 of
// content overflows it.
TEST(ScrollBar, TrackShorterThanTheSmallestThumbDrawsNothing) {
    ScrollBar bar;
    bar.SetRect(0, 0, 20, 100);
    bar.SetRange(0, 1000);
    f32 top, length;
    EXPECT_FALSE(bar.GetThumb(top, length));
}

// Each 0.1 s step closes 60% of the remaining gap to 1: 0.6, then 0.6 + 0.4 x 0.6 = 0.84.
TEST(ScrollBar, ThumbFadesIn) {
    ScrollBar bar;
    EXPECT_EQ(bar.GetFade(), 0.0f);
    bar.Update(0.1f);
    EXPECT_NEAR(bar.GetFade(), 0.6f, 1e-6f);
    bar.Update(0.1f);
    EXPECT_NEAR(bar.GetFade(), 0.84f, 1e-6f);
    for (int i = 0; i < 100; ++i)
        bar.Update(0.1f);
    EXPECT_NEAR(bar.GetFade(), 1.0f, 1e-4f);
}

}  // namespace
