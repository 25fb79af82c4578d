// When the frame loop's next frame is due, on a clock of the test's: where the swap waits for the
// display (vertical sync), nothing is held and the frames follow the display's real beat, faster
// or slower than the rate the system reports, or another display's altogether; where the swap
// returns at once, frames that come early are held to the reported rate (a rate no display has
// counts as 60) without drifting; and however long the game ran before, the next turn is never
// due much more than a period ahead, so a pause waits no longer.
#include "Shell/FramePacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>

namespace {

// A loop of the game's over a simulated display: each frame's own work, then its swap (which
// draws for `swapSeconds`, and where the display has vertical sync returns at its next vblank),
// then a sleep until the pacing says, which wakes 0.1 ms late.
struct Display {
    const char* what;
    f64 realHz;      // the display's real rate; 0: no vertical sync, the swap returns at once
    i32 reportedHz;  // what the system tells (0: nothing)
    f64 workLow = 0.002, workHigh = 0.004;  // a frame's own time, evenly spread
    f64 swapLow = 0, swapHigh = 0;          // the swap's own drawing, evenly spread
    int loadingFrames = 0;                  // frames of 5 to 60 ms first (the game loading)
    f64 returnLate = 0;  // a waiting swap returns up to this long after the vblank (a busy machine)
    // One return in `lateEvery` comes up to `lateBy` after its vblank (the game woken late now and
    // then), and one frame in `stallEvery` takes 20 to 60 ms (0: never).
    int lateEvery = 0;
    f64 lateBy = 0;
    int stallEvery = 0;
    // Without vertical sync, a display server that takes this long with each frame after its swap
    // returned, while the next one is drawn: the next swap returns no sooner (0: none).
    f64 serverLow = 0, serverHigh = 0;
    // The machine busier and busier: by the run's end a waiting swap returns up to this long after
    // the vblank, rising evenly from returnLate (0: as returnLate throughout).
    f64 returnLateAtTheEnd = 0;
};

struct Played {
    u64 frames = 0;
    f64 seconds = 0;
    u64 missed = 0;  // vblanks at which nothing new was shown, although a frame could have been ready
    u64 held = 0;    // frames the loop held (after the loading)
    // The most frames in a second, from the second second on: until a swap that spends a while
    // drawing is judged, a dozen frames or so, its frames are not held.
    size_t mostInASecond = 0;
    f64 farthestAhead = 0;  // the farthest the next turn was ever due ahead, in periods
    std::string said;       // what --stats says of the pacing
    f64 period = 0;         // the period the frames kept to at the end
};

Played Play(const Display& d, f64 seconds) {
    std::mt19937 random(7);
    std::uniform_real_distribution<f64> work(d.workLow, d.workHigh), swap(d.swapLow, d.swapHigh),
        loading(0.005, 0.060), returnLate(0, d.returnLate), lateBy(0, d.lateBy), stall(0.020, 0.060),
        server(d.serverLow, d.serverHigh);
    f64 serverFree = 0;
    FramePacing pacing(d.reportedHz);
    Played p;
    f64 now = 0;
    pacing.Start(now);
    const f64 vblank = d.realHz > 0 ? 1 / d.realHz : 0;
    long long shown = -1;
    std::deque<f64> lastSecond;
    while (now < seconds) {
        const bool loadingFrame = p.frames < static_cast<u64>(d.loadingFrames);
        const bool stalled = d.stallEvery > 0 && random() % static_cast<u32>(d.stallEvery) == 0;
        const f64 began = now + (loadingFrame ? loading(random) : stalled ? stall(random) : work(random));
        f64 returned = began + (d.swapHigh > 0 ? swap(random) : 0);
        if (d.serverHigh > 0) {
            returned = std::max(returned, serverFree);
            serverFree = returned + server(random);
        }
        if (vblank > 0) {
            const long long at = static_cast<long long>(std::floor(returned / vblank + 1e-9)) + 1;
            returned = static_cast<f64>(at) * vblank + (d.returnLate > 0 ? returnLate(random) : 0);
            if (d.returnLateAtTheEnd > 0)
                returned += std::uniform_real_distribution<f64>(0, 1)(random) *
                            (d.returnLateAtTheEnd - d.returnLate) * std::min(1.0, now / seconds);
            if (d.lateEvery > 0 && random() % static_cast<u32>(d.lateEvery) == 0)
                returned += lateBy(random);
            // A frame of at most 4 ms could be ready for every vblank of a display up to 250 Hz.
            if (shown >= 0 && at - shown > 1 && !loadingFrame && !stalled)
                p.missed += static_cast<u64>(at - shown - 1);
            shown = at;
        }
        pacing.Presented(began, returned);
        const f64 due = pacing.TurnEnded(returned, true);
        p.frames++;
        lastSecond.push_back(returned);
        while (lastSecond.front() < returned - 1.0)
            lastSecond.pop_front();
        if (returned > 2.0)
            p.mostInASecond = std::max(p.mostInASecond, lastSecond.size());
        p.farthestAhead = std::max(p.farthestAhead, (due - returned) / pacing.Period());
        now = returned;
        if (due > now) {
            now = due + 0.0001;
            p.held += !loadingFrame;
        }
    }
    p.seconds = now;
    p.said = pacing.Describe();
    p.period = pacing.Period();
    return p;
}

constexpr f64 kTenMinutes = 600;

// With vertical sync: no vblank is missed where a frame could be ready for every one, nothing is
// held, the frames come at the display's real rate, and --stats says the swap paced them at it.
TEST(FramePacing, AWaitingSwapPacesTheFramesAtTheDisplaysRealRate) {
    const Display displays[] = {
        {"60.00 Hz, reported 60", 60.00, 60},
        {"60.02 Hz, reported 60", 60.02, 60},
        {"60.05 Hz, reported 60", 60.05, 60},
        {"144.05 Hz, reported 144", 144.05, 144},
        {"59.94 Hz, reported 59", 59.94, 59},
        {"144 Hz, reported 60 (the window moved there from a 60 Hz screen)", 144, 60},
        {"144 Hz, no rate reported", 144, 0},
        {"60 Hz, reported 144 (the window moved there from a 144 Hz screen)", 60, 144},
        {"144 Hz, reported 60, after 200 frames of loading", 144, 60, 0.002, 0.004, 0, 0, 200},
        {"120 Hz, reported 60, after 200 frames of loading", 120, 60, 0.002, 0.004, 0, 0, 200},
        {"60 Hz, the swap drawing for 1 to 3 ms first", 60, 60, 0.002, 0.004, 0.001, 0.003},
        {"144 Hz, reported 60, the swap returning up to 0.3 ms late", 144, 60, 0.002, 0.004, 0, 0, 0, 0.0003},
        {"60.05 Hz, reported 60, the swap returning up to 0.6 ms late", 60.05, 60, 0.002, 0.004, 0, 0, 0,
         0.0006},
    };
    for (const Display& d : displays) {
        SCOPED_TRACE(d.what);
        const Played p = Play(d, kTenMinutes);
        EXPECT_EQ(p.missed, 0u);
        EXPECT_EQ(p.held, 0u);
        if (d.loadingFrames == 0) {
            EXPECT_NEAR(static_cast<f64>(p.frames) / p.seconds, d.realHz, d.realHz * 0.0005);
        }
        char rate[64];
        snprintf(rate, sizeof rate, "at its %.2f Hz as measured", d.realHz);
        EXPECT_EQ(p.said.rfind("paced by the swap, which waits for the display, ", 0), 0u) << p.said;
        EXPECT_NE(p.said.find(rate), std::string::npos) << p.said;
    }
}

// A short run on a busy machine, as the game's first seconds: the display's rate is measured from
// the swap's returns within 0.05 % (60.05 Hz is not 60) although the game loads first, a return
// now and then comes milliseconds late, and a frame now and then stalls past a vblank or several.
TEST(FramePacing, AFewLateReturnsAndStallsDoNotMoveTheMeasuredRate) {
    const Display displays[] = {
        {"60 Hz, one return in 20 up to 4 ms late", 60, 60, 0.002, 0.004, 0, 0, 30, 0.0001, 20, 0.004},
        {"60 Hz, one return in 10 up to 4 ms late, one frame in 30 stalled", 60, 60, 0.002, 0.004, 0, 0, 30,
         0.0001, 10, 0.004, 30},
        {"60.05 Hz, one return in 10 up to 4 ms late, one frame in 30 stalled", 60.05, 60, 0.002, 0.004, 0, 0,
         30, 0.0001, 10, 0.004, 30},
        {"59.94 Hz, one return in 5 up to 2 ms late", 59.94, 60, 0.002, 0.004, 0, 0, 30, 0.0001, 5, 0.002},
        {"144 Hz, one return in 20 up to 1.5 ms late, one frame in 50 stalled", 144, 0, 0.002, 0.004, 0, 0,
         30, 0.0001, 20, 0.0015, 50},
        {"60 Hz, frames of a steady 1 ms, returns up to 0.4 ms late, one in 10 up to 4 ms, one frame in 30 "
         "stalled",
         60, 60, 0.001, 0.0011, 0, 0, 30, 0.0004, 10, 0.004, 30},
        {"144 Hz, frames of a steady 1 ms, one return in 8 up to 4 ms late, one frame in 30 stalled", 144, 0,
         0.001, 0.0011, 0, 0, 30, 0.0004, 8, 0.004, 30},
        {"60 Hz, one return in 10 up to 15 ms late (some pass for the next vblank's)", 60, 60, 0.002, 0.004,
         0, 0, 30, 0.0001, 10, 0.015},
        {"60 Hz, the machine busier and busier: returns up to 0.1 ms late at first, 3 ms at the end", 60, 60,
         0.002, 0.004, 0, 0, 30, 0.0001, 0, 0, 0, 0, 0, 0.003},
        {"144 Hz, the machine busier and busier: returns up to 0.1 ms late at first, 1.5 ms at the end", 144,
         0, 0.002, 0.004, 0, 0, 30, 0.0001, 0, 0, 0, 0, 0, 0.0015},
        {"60 Hz, frames of a steady 1 ms, one return in 5 up to 8 ms late, one frame in 30 stalled", 60, 60,
         0.001, 0.0011, 0, 0, 30, 0.0003, 5, 0.008, 30},
    };
    for (const Display& d : displays) {
        SCOPED_TRACE(d.what);
        for (f64 seconds : {5.0, 60.0}) {
            const Played p = Play(d, seconds);
            EXPECT_EQ(p.said.rfind("paced by the swap, which waits for the display, ", 0), 0u) << p.said;
            EXPECT_EQ(p.held, 0u) << seconds << " s";
            EXPECT_NEAR(1.0 / p.period, d.realHz, d.realHz * 0.0005) << seconds << " s: " << p.said;
        }
    }
}

// Without vertical sync: frames are held to the reported rate (60 where it makes no sense), no
// faster in any second, never due much more than a period ahead; a swap that spends a while
// drawing (software rendering) does not pass for one that waits.
TEST(FramePacing, WhereTheSwapReturnsAtOnceTheLoopHoldsTheFramesToTheReportedRate) {
    struct Case {
        Display display;
        f64 expectHz;
    };
    const Case cases[] = {
        {{"reported 60", 0, 60}, 60},
        {{"no rate reported", 0, 0}, 60},
        {{"1000 reported", 0, 1000}, 60},
        {{"1 reported", 0, 1}, 60},
        {{"144 reported", 0, 144}, 144},
        {{"the swap drawing for 5 ms", 0, 60, 0.002, 0.004, 0.005, 0.005}, 60},
        {{"the swap drawing for 1 to 9 ms", 0, 60, 0.002, 0.004, 0.001, 0.009}, 60},
        {{"the swap drawing for 4 to 12 ms, after loading", 0, 60, 0.002, 0.004, 0.004, 0.012, 200}, 60},
        {{"frames of 30 ms, slower than the display", 0, 60, 0.030, 0.030}, 1 / 0.0301},
        {{"frames of a steady 1 ms, the swap drawing for 1 ms, a server busy 5 to 9 ms with each", 0, 0,
          0.001, 0.0011, 0.001, 0.001, 30, 0, 0, 0, 0, 0.005, 0.009},
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.what);
        const Played p = Play(c.display, kTenMinutes);
        EXPECT_NEAR(static_cast<f64>(p.frames) / p.seconds, c.expectHz, c.expectHz * 0.01);
        EXPECT_LE(p.mostInASecond, static_cast<size_t>(c.expectHz * 1.05)) << p.said;
        EXPECT_LE(p.farthestAhead, 1.2);
        if (c.expectHz < 50) {
            EXPECT_EQ(p.said.rfind("behind the display", 0), 0u) << p.said;
            continue;
        }
        char rate[64];
        snprintf(rate, sizeof rate, "to the display's %.0f Hz", c.expectHz);
        EXPECT_EQ(p.said.rfind("held by the loop (the swap returned at once) ", 0), 0u) << p.said;
        EXPECT_NE(p.said.find(rate), std::string::npos) << p.said;
    }
}

// The window goes to another display: the rate is the new one's, and the swap is judged afresh.
TEST(FramePacing, AnotherDisplaysRateCountsOnceTheWindowMovesThere) {
    FramePacing pacing(60);
    f64 now = 0;
    pacing.Start(now);
    for (int i = 0; i < 600; i++)
        now = std::max(now + 0.003, pacing.TurnEnded(now + 0.003, true)) + 0.0001;
    EXPECT_NEAR(pacing.Hz(), 60, 1e-9);
    pacing.SetReportedHz(144);
    for (int i = 0; i < 600; i++)
        now = std::max(now + 0.003, pacing.TurnEnded(now + 0.003, true)) + 0.0001;
    EXPECT_NEAR(pacing.Hz(), 144, 1e-9);
    pacing.SetReportedHz(0);
    EXPECT_NEAR(pacing.Hz(), 60, 1e-9);
}

// After any run, a paused turn is due within a period, and a stall (the machine busy for a
// second) is not made up for with a burst of frames.
TEST(FramePacing, NoLeadBuildsUpAndNoBurstFollowsAStall) {
    for (f64 realHz : {0.0, 60.0}) {
        SCOPED_TRACE(realHz > 0 ? "vertical sync" : "no vertical sync");
        FramePacing pacing(60);
        f64 now = 1000;
        pacing.Start(now);
        for (int i = 0; i < 60 * 60; i++) {
            const f64 began = now + 0.0001;
            const f64 returned = realHz > 0 ? std::ceil(began * realHz) / realHz : began;
            pacing.Presented(began, returned);
            now = std::max(returned, pacing.TurnEnded(returned, true)) + 0.0001;
        }
        now += 0.5;
        for (int i = 0; i < 100; i++) {
            const f64 due = pacing.TurnEnded(now, false);
            ASSERT_LE(due - now, pacing.Period() + 1e-9);
            now = std::max(now, due);
        }
        pacing.Restart(now);
        now += 1.0;  // a stall
        int atOnce = 0;
        for (int i = 0; i < 10; i++) {
            const f64 began = now + 0.0001;
            const f64 returned = realHz > 0 ? std::ceil(began * realHz) / realHz : began;
            pacing.Presented(began, returned);
            const f64 due = pacing.TurnEnded(returned, true);
            atOnce += realHz <= 0 && due <= returned;
            now = std::max(returned, due);
        }
        EXPECT_LE(atOnce, 2) << "frames drawn back to back after a stall";
    }
}

}  // namespace
