// When the frame loop's next frame is due, on a clock of the test's: frames that come early
// (a swap that returns at once) are held to the display's rate without drifting; frames that a
// waiting swap already paces, or that come late, are not held; and however long the game ran
// before, the next turn is never due much more than a period ahead, so a pause waits no longer.
#include "Shell/FramePacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct Paced {
    const char* what;
    i32 reportedHz;   // what the system says (0: nothing)
    f64 workSeconds;  // a frame's own time
    f64 swapPeriod;   // the swap waits for the next tick of this period (0: returns at once)
    f64 expectHz;     // the rate the frames come at
    bool expectLoopHeld;
};

// Plays `frames` turns, each drawing a frame (its work, then the swap) and then waiting as the
// pacing says; returns the frames' rate and the farthest the next turn was ever due ahead.
struct Played {
    f64 hz = 0, farthestAhead = 0;
};
Played Play(FramePacing& pacing, const Paced& r, int frames, f64 start = 0) {
    f64 now = start;
    pacing.Start(now);
    Played p;
    for (int i = 0; i < frames; i++) {
        now += r.workSeconds;
        if (r.swapPeriod > 0)
            now = std::ceil(now / r.swapPeriod - 1e-9) * r.swapPeriod;
        const f64 due = pacing.TurnEnded(now, true);
        p.farthestAhead = std::max(p.farthestAhead, due - now);
        now = std::max(now, due) + 0.0002;  // a sleep wakes a little late
    }
    p.hz = frames / (now - start);
    return p;
}

TEST(FramePacing, FramesKeepToTheDisplaysRate) {
    const Paced runs[] = {
        {"no vsync, a fast frame", 60, 0.0005, 0, 60, true},
        {"no vsync, nothing reported: 60", 0, 0.0005, 0, 60, true},
        {"no vsync, a 144 Hz display", 144, 0.0005, 0, 144, true},
        {"no vsync, a frame of most of a period", 60, 0.015, 0, 60, true},
        {"vsync at 60", 60, 0.004, 1.0 / 60, 60, false},
        {"vsync at 144", 144, 0.002, 1.0 / 144, 144, false},
        {"a display slightly slower than it says", 60, 0.004, 1.0 / 59.94, 59.94, false},
        {"frames slower than the display", 60, 0.030, 0, 1 / 0.0302, false},
    };
    for (const Paced& r : runs) {
        SCOPED_TRACE(r.what);
        FramePacing pacing(r.reportedHz);
        const Played p = Play(pacing, r, 6000);
        EXPECT_NEAR(p.hz, r.expectHz, r.expectHz * 0.005);
        EXPECT_LE(p.farthestAhead, 1.2 * pacing.Period());
        EXPECT_EQ(pacing.LoopHeld(), r.expectLoopHeld)
            << pacing.HeldFrames() << " held, " << pacing.LateFrames() << " late of " << pacing.DrawnFrames();
    }
}

// After any run, a paused turn is due within a period, and a stall (the machine busy for a
// second) is not made up for with a burst of frames.
TEST(FramePacing, NoLeadBuildsUpAndNoBurstFollowsAStall) {
    FramePacing pacing(60);
    Play(pacing, {"", 60, 0.0001, 0, 60, true}, 60 * 60, 1000);
    f64 now = 1000 + 60.0 + 0.5;
    for (int i = 0; i < 100; i++) {
        const f64 due = pacing.TurnEnded(now, false);
        ASSERT_LE(due - now, pacing.Period() + 1e-9);
        now = std::max(now, due);
    }
    now += 1.0;  // a stall
    int atOnce = 0;
    for (int i = 0; i < 10; i++) {
        now += 0.0001;
        const f64 due = pacing.TurnEnded(now, true);
        atOnce += due <= now;
        now = std::max(now, due);
    }
    EXPECT_LE(atOnce, 2) << "frames drawn back to back after a stall";
}

}  // namespace
